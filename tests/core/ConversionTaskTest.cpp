/*
 * Checks the conversion job record and the shared progress counters with GoogleTest. A default job
 * is compared field by field, and a copy is shown to share no state with its source.
 * SamplesToSeconds is traced against a table of rates and channel counts. ConversionState's
 * AddEncoded and its two reset calls are checked for which of the per-file and overall counters
 * each one touches.
 */
#include "engine/ConversionTask.h"
#include "engine/ConversionState.h"

#include <gtest/gtest.h>

using tavora::engine::CConversionTask;
using tavora::engine::ConversionState;

TEST(ConversionTask, DefaultJobHasEmptyPathsAllBitsSetAndClearFlags) {
    CConversionTask job;
    EXPECT_TRUE(job.sourcePath.empty());
    EXPECT_TRUE(job.destPath.empty());
    EXPECT_EQ(job.sourceType, -1);
    EXPECT_EQ(job.targetType, -1);
    // All four rate and channel fields of a fresh job start with every bit set, not zero.
    EXPECT_EQ(job.sourceRate, 0xFFFFFFFFu);
    EXPECT_EQ(job.sourceChannels, 0xFFFFFFFFu);
    EXPECT_EQ(job.targetRate, 0xFFFFFFFFu);
    EXPECT_EQ(job.targetChannels, 0xFFFFFFFFu);
    EXPECT_EQ(job.sound, tavora::kSoundVoiceBand);
    // A fresh job reports none of the three stages as active.
    EXPECT_FALSE(job.Decoding());
    EXPECT_FALSE(job.Encoding());
    EXPECT_FALSE(job.Processing());
}

TEST(ConversionTask, CopyIsIndependentOfItsOrigin) {
    CConversionTask job;
    job.sourcePath = "/music/a.ogg";
    job.destPath = "/out/a.mp3";
    job.targetRate = 44100;
    job.totalSamples = 12345;
    job.sampleRatio = 0.5;
    job.sound = tavora::kSoundFullRange;
    job.decoding = 1;

    // The edits made to copy below must leave job untouched, which requires every member, strings
    // included, to be copied rather than shared.
    CConversionTask copy = job;
    EXPECT_EQ(copy.sourcePath, job.sourcePath);
    EXPECT_EQ(copy.totalSamples, 12345u);
    EXPECT_DOUBLE_EQ(copy.sampleRatio, 0.5);
    EXPECT_EQ(copy.sound, tavora::kSoundFullRange);
    EXPECT_TRUE(copy.Decoding());

    copy.sourcePath = "/elsewhere.ogg";
    copy.destPath.clear();
    copy.decoding = 0;
    copy.encoding = 1;
    EXPECT_EQ(job.sourcePath, "/music/a.ogg");
    EXPECT_EQ(job.destPath, "/out/a.mp3");
    EXPECT_TRUE(job.Decoding());
    EXPECT_FALSE(job.Encoding());

    std::vector<CConversionTask> jobs(3, job); // the window keeps jobs by value
    jobs[1].destPath = std::string(8, 'x');    // a literal trips a GCC 12 -Wrestrict false positive
    // Changing one vector element leaves the others as they were.
    EXPECT_EQ(jobs[0].destPath, "/out/a.mp3");
}

// Each case expects samples / (rate * channels): 88200 / (44100 * 2) = 1.0, 88200 / (22050 * 1) =
// 4.0 and 4000 / 8000 = 0.5, while zero samples give zero seconds.
TEST(ConversionTask, SamplesToSeconds) {
    struct Case {
        uint32_t rate, channels;
        uint64_t samples;
        float seconds;
    } cases[] = {
        {44100, 2, 88200, 1.0f},
        {22050, 1, 88200, 4.0f},
        {8000, 1, 4000, 0.5f},
        {48000, 2, 0, 0.0f},
    };
    for (const auto& c : cases) {
        CConversionTask job;
        // The source fields keep their defaults, so the expected values rest on the target rate
        // and channels alone.
        job.targetRate = c.rate;
        job.targetChannels = c.channels;
        EXPECT_FLOAT_EQ(job.SamplesToSeconds(c.samples), c.seconds) << c.rate << "/" << c.channels;
    }
}

TEST(ConversionState, CountersAddSamplesAndSecondsAndReset) {
    ConversionState state;
    CConversionTask job;
    job.targetRate = 44100;
    job.targetChannels = 2;
    // Adding 88200 and then 44100 samples at 44100 Hz stereo gives 132300 samples and 1.0 + 0.5 =
    // 1.5 seconds, both per file and overall.
    state.AddEncoded(job, 88200);
    state.AddEncoded(job, 44100);
    EXPECT_EQ(state.fileDone.load(), 132300u);
    EXPECT_EQ(state.overallDone.load(), 132300u);
    EXPECT_FLOAT_EQ(state.fileSeconds.load(), 1.5f);
    EXPECT_FLOAT_EQ(state.overallSeconds.load(), 1.5f);

    // ResetFileCounters clears only the per-file pair, and the overall sample count survives it.
    state.ResetFileCounters();
    EXPECT_EQ(state.fileDone.load(), 0u);
    EXPECT_FLOAT_EQ(state.fileSeconds.load(), 0.0f);
    EXPECT_EQ(state.overallDone.load(), 132300u);

    // ResetCounters clears the overall pair as well.
    state.ResetCounters();
    EXPECT_EQ(state.overallDone.load(), 0u);
    EXPECT_FLOAT_EQ(state.overallSeconds.load(), 0.0f);
}
