// Several lanes: the same files as one lane, one block of lines per job, and
// a failure, a cancel or a shared name confined to its own job.
#include "engine/Progress.h"
#include "platform/Files.h"
#include "settings/AudioType.h"
#include "task/LaneDriver.h"
#include "task/TaskStarter.h"
#include "task/TaskTexts.h"
#include "tests/support/Mp3Analysis.h"
#include "tests/support/OggFixture.h"
#include "tests/task/TaskHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>

using namespace tavora;
namespace fx = tavora::testing;
using engine::LOG_ERROR;
using fx::OggSpec;
using fx::TaskHarness;
using fx::TempFolder;
using fx::WriteSource;

namespace {

// Matches the separator line written before each job and before the totals.
const std::string kSeparator(task::kSeparatorLength, '-');

// One job's lines as JobBlocks cuts them, with the source and destination paths taken from their
// lines and the full text of the status line.
struct Block {
    std::vector<fx::TaskHarness::LogLine> lines;
    std::string source;
    std::string destination;
    std::string status;
};

// Cuts the log into one block per job: a separator, the start line, the
// source and destination lines, and everything up to the job's status line.
// Fails the test when a block holds another job's start or lacks a status.
std::vector<Block> JobBlocks(const TaskHarness& h) {
    std::vector<Block> blocks;
    bool open = false;
    for (size_t i = 0; i < h.log.size(); ++i) {
        const auto& line = h.log[i];
        if (!open) {
            // A block opens only on a separator directly followed by the start line; any other
            // line outside a block, such as the totals' separator, is skipped.
            if (line.text != kSeparator || i + 1 >= h.log.size() ||
                h.log[i + 1].text != task::kStartJobText)
                continue; // the totals' separator
            blocks.emplace_back();
            open = true;
        } else if (blocks.back().lines.size() > 1) {
            EXPECT_NE(line.text, task::kStartJobText) << "two jobs' lines mixed";
        }
        Block& block = blocks.back();
        block.lines.push_back(line);
        if (line.text.rfind("Source:  ", 0) == 0)
            block.source = line.text.substr(9, line.text.size() - 10);
        if (line.text.rfind("Destination: ", 0) == 0)
            block.destination = line.text.substr(13, line.text.size() - 14);
        if (line.text.rfind("Converting status: ", 0) == 0) {
            block.status = line.text;
            // The status line closes the block, so the next job's lines must start again with a
            // separator.
            open = false;
        }
    }
    EXPECT_FALSE(open) << "a block without its status line";
    return blocks;
}

} // namespace

TEST(Lanes, LongestJobsStartFirstAndTiesKeepTheirOrder) {
    std::vector<engine::CConversionTask> jobs(5);
    // The sample counts are rate × 2 × 2 or rate × 2 × 9, so jobs 1 and 3 tie as the longest and 0
    // and 4 tie next, whatever their rates. Ties keep index order, and job 2, with no samples,
    // comes last.
    const std::pair<uint32_t, uint64_t> shapes[] = {{44100, 44100 * 2 * 2},
                                                    {48000, 48000 * 2 * 9},
                                                    {22050, 0},
                                                    {44100, 44100 * 2 * 9},
                                                    {8000, 8000 * 2 * 2}};
    for (size_t i = 0; i < jobs.size(); ++i) {
        jobs[i].sourceRate = shapes[i].first;
        jobs[i].sourceChannels = 2;
        jobs[i].sourceSamples = shapes[i].second;
    }
    EXPECT_EQ(task::LongestFirstOrder(jobs), (std::vector<size_t>{1, 3, 0, 4, 2}));
    // At least one lane, whatever the machine reports.
    EXPECT_GE(task::DefaultLaneCount(), 1u);
}

// Four lanes give the same bytes as one, and each job's lines arrive whole.
TEST(Lanes, FourLanesWriteTheSameFilesAsOneInWholeBlocks) {
    TempFolder dir;
    // Mixed rates, channel counts and lengths, one at 48000 Hz that is resampled and one with a
    // TITLE tag, so the byte comparison covers those paths too.
    const std::vector<std::string> sources = {
        WriteSource(dir, "in/a.ogg", {44100, 2, 1.5, 440.0}),
        WriteSource(dir, "in/b.ogg", {48000, 2, 0.8, 1000.0}), // resampled
        WriteSource(dir, "in/c.ogg", {44100, 1, 1.0, 300.0}),
        WriteSource(dir, "in/d.ogg", {22050, 2, 0.6, 2000.0, 0.5, 0.1f, {"TITLE=Dee"}}),
        WriteSource(dir, "in/e.ogg", {32000, 1, 0.4, 700.0}),
    };
    auto options = TaskHarness::Fast();
    options.copyTags = true;

    TaskHarness one;
    ASSERT_EQ(one.Build(sources, dir / "one/"), sources.size());
    one.Run(options, 1);
    ASSERT_EQ(one.finishedCount, 1);

    TaskHarness four;
    ASSERT_EQ(four.Build(sources, dir / "four/"), sources.size());
    four.Run(options, 4);
    ASSERT_EQ(four.finishedCount, 1);
    // After the run no job counts as running, and currentIndex has reached 5, the number of jobs.
    EXPECT_EQ(four.state->runningJobs.load(), 0);
    EXPECT_EQ(four.state->currentIndex.load(), 5);
    // Four lanes add up the same audio seconds as one.
    EXPECT_NEAR(four.state->overallSeconds.load(), one.state->overallSeconds.load(), 0.01);
    // The title counts the jobs started, whichever job that is.
    EXPECT_EQ(four.titles,
              (std::vector<std::string>{"Converting 1/5", "Converting 2/5", "Converting 3/5",
                                        "Converting 4/5", "Converting 5/5"}));
    // Each job's block is announced and closed with its result.
    ASSERT_EQ(four.jobEnds.size(), sources.size());
    std::set<size_t> ended;
    for (const auto& [job, result] : four.jobEnds) {
        ended.insert(job);
        EXPECT_EQ(result, task::JobResult::Converted) << job;
    }
    EXPECT_EQ(ended.size(), sources.size());
    std::vector<size_t> announced;
    for (const auto& [job, result] : four.jobEnds)
        announced.push_back(job);
    EXPECT_EQ(four.jobLines, announced) << "a block's announcement and its end belong together";
    EXPECT_NEAR(four.figures.taskAudioSeconds, four.state->overallSeconds.load(), 0.01);

    for (const char* name : {"a", "b", "c", "d", "e"}) {
        const std::string mp3 = std::string(name) + ".mp3";
        const auto expected = fx::ReadBytes(dir / "one/" + mp3);
        ASSERT_FALSE(expected.empty()) << mp3;
        // Each MP3 from four lanes must equal the one-lane file byte for byte, not merely decode.
        EXPECT_TRUE(expected == fx::ReadBytes(dir / "four/" + mp3)) << mp3 << " differs";
        EXPECT_TRUE(fx::InspectMp3(dir / "four/" + mp3).ok) << mp3;
    }

    const auto blocks = JobBlocks(four);
    ASSERT_EQ(blocks.size(), sources.size());
    const auto oneBlocks = JobBlocks(one);
    std::set<std::string> seen;
    for (const auto& block : blocks) {
        EXPECT_EQ(block.status, task::kStatusOkText) << block.source;
        seen.insert(block.source);
        EXPECT_EQ(block.destination,
                  dir / "four/" + std::filesystem::path(block.source).stem().string() + ".mp3");
        // The same lines as the job's block in one lane, up to the timing figures.
        const auto twin = std::find_if(oneBlocks.begin(), oneBlocks.end(),
                                       [&](const Block& b) { return b.source == block.source; });
        ASSERT_NE(twin, oneBlocks.end());
        ASSERT_EQ(twin->lines.size(), block.lines.size()) << block.source;
        for (size_t i = 0; i < block.lines.size(); ++i) {
            // The elapsed time varies from run to run and the destination names a different
            // folder, so those two lines are not compared.
            if (block.lines[i].text.rfind("Time elapsed", 0) == 0)
                continue;
            if (block.lines[i].text.rfind("Destination: ", 0) == 0)
                continue;
            EXPECT_EQ(block.lines[i].text, twin->lines[i].text);
            EXPECT_EQ(block.lines[i].level, twin->lines[i].level);
        }
    }
    EXPECT_EQ(seen, std::set<std::string>(sources.begin(), sources.end()));
    // The totals and the summary close the log.
    ASSERT_GE(four.log.size(), 3u);
    // After the last block come a separator, the total time line and the summary: 5 converted, 0
    // skipped, 0 failed.
    EXPECT_EQ(four.log[four.log.size() - 3].text, kSeparator);
    EXPECT_EQ(four.log[four.log.size() - 2].text.rfind("Total time elapsed ", 0), 0u);
    EXPECT_EQ(four.log.back().text,
              engine::FormatText(task::kSummaryFormat, static_cast<int>(sources.size()), 0, 0));
}

TEST(Lanes, AFailedFileLeavesTheOtherLanesAlone) {
    TempFolder dir;
    const std::string gone = WriteSource(dir, "gone.ogg", {44100, 2, 0.5});
    const std::vector<std::string> sources = {WriteSource(dir, "a.ogg", {44100, 2, 1.0}), gone,
                                              WriteSource(dir, "b.ogg", {48000, 1, 1.0}),
                                              WriteSource(dir, "c.ogg", {44100, 1, 0.8})};
    TaskHarness h;
    ASSERT_EQ(h.Build(sources, dir / "out/"), 4u);
    // The source is removed after Build counted it, so the job fails when it runs, not while the
    // task is built.
    std::filesystem::remove(gone); // gone between building and running
    h.Run(TaskHarness::Fast(), 4);

    // Without continueAfterFailure the task ends unfinished. The test still expects four blocks:
    // the three others end OK, and the failed one's block ends on an error line.
    EXPECT_EQ(h.finishedCount, 0) << "the batch did not convert every file";
    EXPECT_FALSE(h.state->Running());
    const auto blocks = JobBlocks(h);
    ASSERT_EQ(blocks.size(), 4u);
    for (const auto& block : blocks) {
        if (block.source == gone) {
            EXPECT_EQ(block.status, task::kStatusErrorText);
            EXPECT_EQ(block.lines.back().level, LOG_ERROR);
        } else {
            EXPECT_EQ(block.status, task::kStatusOkText) << block.source;
        }
    }
    // No MP3 is left for the missing source.
    EXPECT_FALSE(platform::FileExists(dir / "out/gone.mp3"));
    const std::pair<const char*, double> kept[] = {{"a", 1.0}, {"b", 1.0}, {"c", 0.8}};
    for (const auto& [name, seconds] : kept) {
        const fx::Mp3Report mp3 = fx::InspectMp3(dir / "out/" + name + ".mp3");
        ASSERT_TRUE(mp3.ok) << name << ": " << mp3.error;
        EXPECT_NEAR(static_cast<double>(mp3.frames) / mp3.rate, seconds, 0.06) << name;
    }
}

// A batch that goes on past a failed file does so in every lane.
TEST(Lanes, ABatchThatGoesOnPastAFailureRunsEveryOtherJob) {
    TempFolder dir;
    // As the longest, gone starts at once and fails; with continueAfterFailure the four 0.3 s
    // sources still run across the two lanes.
    const std::string gone = WriteSource(dir, "gone.ogg", {44100, 2, 2.0}); // longest: first
    std::vector<std::string> sources = {gone};
    for (const char* name : {"a", "b", "c", "d"})
        sources.push_back(WriteSource(dir, std::string(name) + ".ogg", {44100, 1, 0.3}));
    TaskHarness h;
    ASSERT_EQ(h.Build(sources, dir / "out/"), sources.size());
    std::filesystem::remove(gone);
    auto options = TaskHarness::Fast();
    options.continueAfterFailure = true;
    h.Run(options, 2);

    EXPECT_EQ(h.finishedCount, 1) << "a batch that goes on reaches its end";
    EXPECT_EQ(h.Count(task::kStatusOkText), 4);
    EXPECT_EQ(h.Count(task::kStatusErrorText), 1);
    ASSERT_GE(h.log.size(), 2u);
    // The summary, 4 converted and 1 failed, is followed by one last error line naming the failed
    // source.
    EXPECT_EQ(h.log[h.log.size() - 2].text, engine::FormatText(task::kSummaryFormat, 4, 0, 1));
    EXPECT_EQ(h.log.back().text.rfind("Failed: " + gone + ": ", 0), 0u) << h.log.back().text;
    EXPECT_EQ(h.log.back().level, LOG_ERROR);
    for (const char* name : {"a", "b", "c", "d"})
        EXPECT_TRUE(fx::InspectMp3(dir / "out/" + name + ".mp3").ok) << name;
}

// A cancel reaches every lane: each running job ends with its partial file
// named in its block, and no queued job starts.
TEST(Lanes, CancelEndsEveryLaneAndNamesEachPartialFile) {
    TempFolder dir;
    std::vector<std::string> sources;
    // Long enough that no job ends before the last lane has started one.
    for (const char* name : {"a", "b", "c", "d"})
        sources.push_back(WriteSource(dir, std::string(name) + ".ogg", {44100, 2, 40.0}));
    // The two short sources come last in longest-first order and are still queued when the stop
    // comes.
    sources.push_back(WriteSource(dir, "queued1.ogg", {44100, 2, 0.5}));
    sources.push_back(WriteSource(dir, "queued2.ogg", {44100, 2, 0.5}));
    TaskHarness h;
    ASSERT_EQ(h.Build(sources, dir / "out/"), sources.size());
    h.onMessage = [&](const platform::Message& msg) {
        // Stops on the first progress message seen while all four lanes are busy, so each of the
        // four long jobs is cut.
        if (msg.id == engine::WM_CONV_PROGRESS && h.state->runningJobs.load() == 4)
            h.state->Stop(); // as a confirmed Cancel does
    };
    h.Run(TaskHarness::Fast(), 4);

    // All lanes must have ended before their blocks and files are checked.
    EXPECT_TRUE(task::WaitForTaskThreads(*h.state, 1000));
    EXPECT_FALSE(task::JobWorkersRunning(*h.state));
    EXPECT_EQ(h.finishedCount, 0);
    const auto blocks = JobBlocks(h);
    ASSERT_EQ(blocks.size(), 4u) << "the queued jobs never start";
    std::set<std::string> partials;
    for (const auto& block : blocks) {
        EXPECT_EQ(block.status, task::kStatusErrorText) << block.source;
        // Each cut job must name its own destination as incomplete in a line starting this way.
        const std::string head = "The file " + block.destination + " is incomplete: it holds ";
        const bool named = std::any_of(block.lines.begin(), block.lines.end(),
                                       [&](const auto& l) { return l.text.rfind(head, 0) == 0; });
        EXPECT_TRUE(named) << block.destination;
        const fx::Mp3Report mp3 = fx::InspectMp3(block.destination);
        ASSERT_TRUE(mp3.ok) << block.destination << ": " << mp3.error;
        // Fewer than 40 s worth of frames at 44100 Hz: the file is cut, yet still a readable MP3.
        EXPECT_LT(mp3.frames, 40u * 44100);
        partials.insert(block.destination);
    }
    // Four distinct partial files, one per lane.
    EXPECT_EQ(partials.size(), 4u);
    EXPECT_FALSE(platform::FileExists(dir / "out/queued1.mp3"));
    EXPECT_FALSE(platform::FileExists(dir / "out/queued2.mp3"));
}

TEST(Lanes, TheSameNameFromTwoLanesGivesTwoFiles) {
    TempFolder dir;
    const std::string first = WriteSource(dir, "x/song.ogg", {44100, 2, 1.0});
    const std::string second = WriteSource(dir, "y/song.ogg", {44100, 1, 1.0});
    TaskHarness h;
    // The two song.ogg sources run at once, so which one gets the plain name is not fixed. The set
    // comparison allows either, and the channel counts show which source wrote which file.
    ASSERT_EQ(h.Build({first, second}, dir / "out/"), 2u);
    h.Run(TaskHarness::Fast(), 2);

    EXPECT_EQ(h.finishedCount, 1);
    std::map<std::string, std::string> destinationOf;
    for (const auto& block : JobBlocks(h))
        destinationOf[block.source] = block.destination;
    ASSERT_EQ(destinationOf.size(), 2u);
    EXPECT_EQ(std::set<std::string>({destinationOf[first], destinationOf[second]}),
              std::set<std::string>({dir / "out/song.mp3", dir / "out/song (2).mp3"}));
    EXPECT_EQ(fx::InspectMp3(destinationOf[first]).channels, 2);
    EXPECT_EQ(fx::InspectMp3(destinationOf[second]).channels, 1);
}

// A failure in one lane ends the task as in one lane, except that the job
// running beside it finishes whole; no queued job starts.
TEST(Lanes, AFailureLetsTheRunningJobFinishAndStartsNoOther) {
    TempFolder dir;
    // At 6 s and 4 s these are the two longest, so they start together in the two lanes; gone
    // fails because its file was removed, while running.ogg goes on.
    const std::string running = WriteSource(dir, "running.ogg", {44100, 2, 6.0}); // longest: first
    const std::string gone = WriteSource(dir, "gone.ogg", {44100, 2, 4.0});       // second
    const std::vector<std::string> sources = {WriteSource(dir, "q1.ogg", {44100, 1, 0.5}), gone,
                                              running, WriteSource(dir, "q2.ogg", {44100, 1, 0.5})};
    TaskHarness h;
    ASSERT_EQ(h.Build(sources, dir / "out/"), sources.size());
    std::filesystem::remove(gone);
    h.Run(TaskHarness::Fast(), 2);

    EXPECT_EQ(h.finishedCount, 0);
    EXPECT_EQ(h.stoppedCount, 1);
    EXPECT_FALSE(h.state->Running());
    // Only the first two jobs wrote a start line; q1 and q2 stay queued.
    EXPECT_EQ(h.Count(task::kStartJobText), 2) << "no queued job starts";
    EXPECT_EQ(h.jobEnds.size(), 2u);
    // jobEnds pairs a job's index into sources with its result.
    for (const auto& [job, result] : h.jobEnds)
        EXPECT_EQ(result,
                  sources[job] == gone ? task::JobResult::Failed : task::JobResult::Converted)
            << sources[job];
    const fx::Mp3Report mp3 = fx::InspectMp3(dir / "out/running.mp3");
    ASSERT_TRUE(mp3.ok) << mp3.error;
    // 6 s of frames at the MP3's rate shows the running job was not cut by the failure.
    EXPECT_NEAR(static_cast<double>(mp3.frames) / mp3.rate, 6.0, 0.06) << "finished whole";
    for (const char* name : {"q1.mp3", "q2.mp3", "gone.mp3"})
        EXPECT_FALSE(platform::FileExists(dir / "out/" + name)) << name;
}

// Stereo sources mixed to mono in four lanes at once, each chain looking up
// its effects beside the others: every file is the one lane's, byte for byte.
// A source with a silent right channel shows a mix that kept only the left.
TEST(Lanes, FourLanesMixingToMonoWriteTheBytesOfOne) {
    TempFolder dir;
    std::vector<std::string> sources;
    // Eight stereo sources of half a second (44100 / 2 frames at 44100 Hz). Each has a 0.5 sine on
    // the left at 300 + 70 × i Hz, from 300 to 790 Hz, and a silent right channel.
    for (int i = 0; i < 8; ++i) {
        const std::string path = dir / ("in/left" + std::to_string(i) + ".ogg");
        std::filesystem::create_directories(dir / "in");
        const double hz = 300.0 + 70.0 * i;
        ASSERT_TRUE(fx::WriteOggFrom(
            path, 44100, 2, 44100 / 2, 0.3f, [hz](uint64_t first, int count, float** planes) {
                for (int n = 0; n < count; ++n) {
                    const double t = double(first + n) / 44100.0;
                    planes[0][n] = float(0.5 * std::sin(2 * M_PI * hz * t));
                    planes[1][n] = 0.0f;
                }
            }));
        sources.push_back(path);
    }
    auto convert = [&](const std::string& out, unsigned lanes) {
        TaskHarness h;
        // The mono mode goes into the global settings before Build, and both passes set it.
        g_settings().channelMode = CHANNELS_MONO;
        EXPECT_EQ(h.Build(sources, out), sources.size());
        h.Run(TaskHarness::Fast(), lanes);
        EXPECT_EQ(h.finishedCount, 1) << lanes << " lanes";
    };
    convert(dir / "one/", 1);
    // The same sources, once in one lane and once in four, into separate folders.
    convert(dir / "four/", 4);
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string mp3 = "left" + std::to_string(i) + ".mp3";
        const auto expected = fx::ReadBytes(dir / "one/" + mp3);
        ASSERT_FALSE(expected.empty()) << mp3;
        // The one-lane file must be mono, and the four-lane file must have the same bytes.
        EXPECT_EQ(fx::InspectMp3(dir / "one/" + mp3).channels, 1) << mp3;
        EXPECT_TRUE(expected == fx::ReadBytes(dir / "four/" + mp3)) << mp3 << " differs";
    }
}
