/*
 * Turns a chosen bit rate or sample rate into its index in the settings' tables, and converts one
 * generated Ogg source through the real task with the check left off. It returns the MP3's path
 * and the plan the check would hold it to: the job's target rate and channels, the settings' bit
 * rate and the source's amplitude as its peak.
 */
#include "tests/verify/VerifyFixture.h"

#include "tests/task/TaskHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace tavora::testing {

// Position of kbps in kBitrateTable; a value not in the table gives the table's size, because
// std::find then returns end.
int16_t BitrateIndexOf(int kbps) {
    const auto at = std::find(kBitrateTable.begin(), kBitrateTable.end(), kbps);
    return static_cast<int16_t>(at - kBitrateTable.begin());
}

int16_t FrequencyIndexOf(uint32_t rate) {
    const auto at = std::find(kFrequencyTable.begin(), kFrequencyTable.end(), rate);
    return static_cast<int16_t>(at - kFrequencyTable.begin());
}

ConvertedMp3 ConvertWithoutCheck(const TempFolder& dir, const std::string& name,
                                 const OggSpec& spec,
                                 const std::function<void(EncoderSettings&)>& settings) {
    const std::string source = dir / (name + ".ogg");
    EXPECT_TRUE(WriteOgg(source, spec));
    TaskHarness h;
    // The callback edits the global settings after the harness is made and before Build, so the
    // job is built with them.
    if (settings)
        settings(g_settings());
    EXPECT_EQ(h.Build({source}, dir / "out/"), 1u);
    task::TaskOptions options = TaskHarness::Fast();
    options.copyTags = true; // so that a source with tags gives an MP3 with an ID3v2 tag
    h.Run(options);
    EXPECT_EQ(h.finishedCount, 1);
    ConvertedMp3 converted;
    converted.path = dir / ("out/" + name + ".mp3");
    const engine::CConversionTask& job = h.state->tasks.at(0);
    // The plan from the source's figures, not from the engine's own arithmetic.
    converted.plan.rate = job.targetRate;
    converted.plan.channels = static_cast<int>(job.targetChannels);
    // Scales the source's frame count by target rate over source rate: 44100 frames at 44100 Hz
    // planned at 16000 Hz give 44100 * 16000 / 44100 = 16000 samples.
    converted.plan.samples = FramesOf(spec) * job.targetRate / spec.rate;
    converted.plan.bitrateKbps = g_settings().BitrateKbps();
    converted.plan.sourcePeak = static_cast<float>(spec.amplitude);
    return converted;
}

} // namespace tavora::testing
