// The check step in the real task loop: one line for each MP3 that passes,
// and a failed file for one that does not.
#include "task/VerifyStep.h"
#include "engine/EncoderLibrary.h"
#include "engine/Progress.h"
#include "platform/Files.h"
#include "task/TaskTexts.h"
#include "tests/support/Mp3Analysis.h"
#include "tests/task/TaskHarness.h"
#include "tests/verify/VerifyFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>

namespace tavora::testing {
namespace {

using engine::LOG_ERROR;
using engine::LOG_INFO;

// Fast harness options with the decoding check turned on; the harness's own runs leave it off.
task::TaskOptions Checked() {
    task::TaskOptions options = TaskHarness::Fast();
    options.verify = true;
    return options;
}

// Collects the log lines whose text begins with start; rfind from position 0 matches only a
// prefix.
std::vector<TaskHarness::LogLine> LinesStarting(const TaskHarness& h, const std::string& start) {
    std::vector<TaskHarness::LogLine> lines;
    for (const auto& line : h.log)
        if (line.text.rfind(start, 0) == 0)
            lines.push_back(line);
    return lines;
}

// One row of the table below: the source to generate, the settings to pick, and what the check's
// passing line must then say.
struct Kind {
    const char* name;
    OggSpec spec;
    uint32_t rate;  // chosen rate, 0 automatic
    int chosenKbps; // as chosen
    int usedKbps;   // what the MP3 can carry at its rate
    bool tags;
    const char* mode;
};

TEST(VerifyStep, EveryKindOfSourcePassesItsCheck) {
    // The rows cover MPEG-1, MPEG-2 and MPEG-2.5 rates, mono, six channels expected as stereo, and
    // tags. In "capped", 320 kbit/s is chosen at 16000 Hz, an MPEG-2 rate whose table ends at 160,
    // so the line reports 160. In "untagged", an 8000 Hz mono frame at 16 kbit/s has 72000 * 16 /
    // 8000 = 144 bytes, fewer than 13 bytes of header and side information plus the 156 of a LAME
    // tag.
    const Kind kinds[] = {
        {"stereo", {44100, 2, 2.0}, 0, 128, 128, false, "stereo"},
        {"mono", {44100, 1, 1.5}, 0, 64, 64, false, "mono"},
        {"surround", {48000, 6, 1.0}, 0, 192, 192, false, "stereo"},
        {"mpeg2", {22050, 2, 1.0}, 0, 64, 64, false, "stereo"},
        {"mpeg25", {11025, 1, 2.0}, 8000, 32, 32, false, "mono"},
        {"untagged", {8000, 1, 2.0}, 0, 16, 16, false, "mono"}, // no Info tag fits its frames
        {"capped", {44100, 2, 1.0}, 16000, 320, 160, false, "stereo"},
        {"tagged",
         {32000, 2, 1.0, 440.0, 0.5, 0.1f, {"TITLE=Tagged", "ARTIST=Someone"}},
         0,
         96,
         96,
         true,
         "stereo"},
    };
    TempFolder dir;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string source = dir / (std::string(kind.name) + ".ogg");
        ASSERT_TRUE(WriteOgg(source, kind.spec));
        TaskHarness h;
        g_settings().bitrateIndex = BitrateIndexOf(kind.chosenKbps);
        g_settings().frequencyIndex = FrequencyIndexOf(kind.rate);
        ASSERT_EQ(h.Build({source}, dir / "out/"), 1u);
        task::TaskOptions options = Checked();
        options.copyTags = kind.tags;
        h.Run(options);

        EXPECT_EQ(h.finishedCount, 1) << ::testing::PrintToString(h.Texts());
        EXPECT_EQ(h.JobLog().back().text, task::kStatusOkText);
        const std::string mp3 = dir / ("out/" + std::string(kind.name) + ".mp3");
        // InspectMp3 reads the file apart from CheckMp3, so the expected line is built from its
        // frame count and rate rather than from the check's own numbers.
        const Mp3Report independent = InspectMp3(mp3);
        ASSERT_TRUE(independent.ok) << independent.error;
        const double seconds = double(independent.frames) / double(independent.rate);
        const auto checked = LinesStarting(h, "Checked by decoding: ");
        ASSERT_EQ(checked.size(), 1u);
        EXPECT_EQ(checked[0].level, LOG_INFO);
        EXPECT_EQ(checked[0].text,
                  engine::FormatText(task::kCheckPassedFormat, seconds, kind.usedKbps,
                                     static_cast<unsigned>(independent.rate), kind.mode));
        // A tagged MP3's length is trimmed by the delay and padding it records, so it must match
        // within 10 ms; an untagged one still carries them, hence half a second.
        EXPECT_NEAR(seconds, kind.spec.seconds, independent.hasInfoFrame ? 0.01 : 0.5);
        // The check comes after the tag step and before the job's time.
        const auto texts = h.Texts();
        // at indexes both Texts() and log, which this relies on listing the same lines in order;
        // two lines after the check comes the OK status, and with tags the line just before it
        // starts with "Copied ".
        const auto at = std::find(texts.begin(), texts.end(), checked[0].text) - texts.begin();
        ASSERT_GE(h.log.size(), static_cast<size_t>(at) + 3);
        EXPECT_EQ(h.log[static_cast<size_t>(at) + 2].text, task::kStatusOkText);
        if (kind.tags) {
            EXPECT_EQ(h.log[static_cast<size_t>(at) - 1].text.rfind("Copied ", 0), 0u);
        }
    }
}

// A default run: the expected line uses 128 kbit/s, 44100 Hz and stereo, with the length printed
// to two decimals.
TEST(VerifyStep, TheExampleLineOfAFullLengthSong) {
    TempFolder dir;
    // 83.38 s at 44.1 kHz, the length of a short song.
    const std::string source = dir / "song.ogg";
    ASSERT_TRUE(WriteOgg(source, {44100, 2, 83.38}));
    TaskHarness h;
    ASSERT_EQ(h.Build({source}, dir / "out/"), 1u);
    h.Run(Checked());
    EXPECT_EQ(h.Count("Checked by decoding: 83.38 s of audio, 128 kbit/s CBR, 44100 Hz, stereo."),
              1)
        << ::testing::PrintToString(h.Texts());
}

TEST(VerifyStep, OffMeansNoCheckAndNoLine) {
    TempFolder dir;
    const std::string source = dir / "a.ogg";
    ASSERT_TRUE(WriteOgg(source, {44100, 2, 0.5}));
    TaskHarness h;
    ASSERT_EQ(h.Build({source}, dir / "out/"), 1u);
    h.Run(); // the harness's runs leave the check out
    EXPECT_TRUE(LinesStarting(h, "Checked by decoding").empty());
    EXPECT_EQ(h.finishedCount, 1);
}

// Three sources of 0.5, 1.5 and 2.5 s run in two lanes; only the 1.5 s one is mono, so exactly one
// line names it, and the batch still finishes once.
TEST(VerifyStep, EveryLaneChecksItsOwnFiles) {
    TempFolder dir;
    std::vector<std::string> sources;
    const char* names[] = {"s0.ogg", "s1.ogg", "s2.ogg"};
    for (int i = 0; i < 3; ++i) {
        sources.push_back(dir / names[i]);
        ASSERT_TRUE(WriteOgg(sources.back(), {44100, i == 1 ? 1 : 2, 0.5 + i}));
    }
    TaskHarness h;
    ASSERT_EQ(h.Build(sources, dir / "out/"), 3u);
    h.Run(Checked(), 2);
    EXPECT_EQ(h.finishedCount, 1);
    EXPECT_EQ(LinesStarting(h, "Checked by decoding: ").size(), 3u);
    EXPECT_EQ(h.Count("Checked by decoding: 1.50 s of audio, 128 kbit/s CBR, 44100 Hz, mono."), 1);
}

TEST(VerifyStep, AWriteTheEncoderLostSilentlyFailsTheJobAndKeepsTheFile) {
    TempFolder dir;
    const std::string a = dir / "a.ogg", b = dir / "b.ogg";
    ASSERT_TRUE(WriteOgg(a, {44100, 2, 3.0}));
    ASSERT_TRUE(WriteOgg(b, {44100, 2, 1.0}));
    StandInEncoder encoder;
    ASSERT_TRUE(encoder.Loaded()) << dlerror();
    encoder.Configure(5, 0, 10); // loses the output of one chunk
    TaskHarness h;
    ASSERT_EQ(h.Build({a, b}, dir / "out/"), 2u);
    task::TaskOptions options = Checked();
    options.continueAfterFailure = true; // as the command line runs
    h.Run(options);

    const auto failed = LinesStarting(h, task::kCheckFailedText);
    ASSERT_EQ(failed.size(), 1u) << ::testing::PrintToString(h.Texts());
    EXPECT_EQ(failed[0].level, LOG_ERROR);
    const Mp3Report lossy = InspectMp3(dir / "out/a.mp3");
    // The expected reason is rebuilt from InspectMp3's counts: the frame count the tag records
    // against the frames actually found.
    EXPECT_EQ(failed[0].text, std::string(task::kCheckFailedText) + "the Info tag records " +
                                  std::to_string(lossy.infoFrameCount) +
                                  " frames, but the file holds " +
                                  std::to_string(lossy.bitratesKbps.size()) + task::kCheckKeptText);
    EXPECT_LT(lossy.bitratesKbps.size(), lossy.infoFrameCount);
    EXPECT_EQ(h.Count(task::kStatusErrorText), 1);
    EXPECT_EQ(h.Count(task::kStatusOkText), 1) << "the next file goes on";
    EXPECT_EQ(h.finishedCount, 1) << "a batch that goes on reaches its end";
    EXPECT_EQ(h.Count(engine::FormatText(task::kSummaryFormat, 1, 0, 1)), 1);
    EXPECT_EQ(h.Count("Failed: " + a + ": " + failed[0].text), 1) << "named with its reason";
    EXPECT_TRUE(platform::FileExists(dir / "out/a.mp3")) << "kept";
    // The status follows the check's line directly.
    const auto texts = h.Texts();
    const auto at = std::find(texts.begin(), texts.end(), failed[0].text) - texts.begin();
    // No other line sits between the check's failure and the job's error status.
    EXPECT_EQ(texts.at(static_cast<size_t>(at) + 1), task::kStatusErrorText);
}

// Without continueAfterFailure the failed check ends the task, so the job-start text appears only
// once and b is never converted.
TEST(VerifyStep, TheStepStopsAWindowTaskAtAFailedCheck) {
    TempFolder dir;
    const std::string a = dir / "a.ogg", b = dir / "b.ogg";
    ASSERT_TRUE(WriteOgg(a, {44100, 2, 2.0}));
    ASSERT_TRUE(WriteOgg(b, {44100, 2, 1.0}));
    StandInEncoder encoder;
    ASSERT_TRUE(encoder.Loaded()) << dlerror();
    encoder.Configure(5, 0, 5);
    TaskHarness h;
    ASSERT_EQ(h.Build({a, b}, dir / "out/"), 2u);
    h.Run(Checked()); // the window's default: a failed file ends the task
    EXPECT_EQ(LinesStarting(h, task::kCheckFailedText).size(), 1u);
    EXPECT_EQ(h.Count(task::kStartJobText), 1);
    // The summary follows the job's status and names the check's reason.
    ASSERT_GE(h.log.size(), 3u);
    // The error status is third from the end, and the last line names a with the check's reason.
    EXPECT_EQ(h.log[h.log.size() - 3].text, task::kStatusErrorText);
    EXPECT_EQ(h.log.back().text,
              "Failed: " + a + ": " + LinesStarting(h, task::kCheckFailedText)[0].text);
}

} // namespace
} // namespace tavora::testing
