/*
 * Runs the conversion task end to end through TaskHarness and checks what it leaves behind. Each
 * test writes Ogg sources into a TempFolder, calls Build with the sources and an output folder,
 * then calls Run. Afterwards it checks the captured log lines, the window message ids, the shared
 * task state, the finish figures and the MP3 files written. Build must come before Run; tests that
 * spoil the setup, such as deleting a source or the output folder, do so between the two. Some
 * tests set onMessage to pause or stop the task from inside the message loop, as the window would.
 */
#include "engine/EncoderLibrary.h"
#include "engine/Progress.h"
#include "platform/Files.h"
#include "platform/Ticks.h"
#include "task/TaskMessages.h"
#include "task/TaskStarter.h"
#include "task/TaskTexts.h"
#include "tests/support/Mp3Analysis.h"
#include "tests/support/OggFixture.h"
#include "tests/task/TaskHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <thread>

using namespace tavora;
namespace fx = tavora::testing;
using engine::LOG_ERROR;
using engine::LOG_INFO;
using fx::OggSpec;
using fx::TaskHarness;
using fx::TempFolder;
using fx::WriteSource;

namespace {

// Compared exactly against the first line of each job's block and the line before the total time.
const std::string kSeparator(99, '-');

// Whether text is format (two "%.2f" figures) filled with some figures.
bool MatchesFigures(const std::string& text, const char* format, const char* scanFormat) {
    // sscanf does not count %n in its return, so 2 means both figures were read. end equal to the
    // text's length means nothing trails them. Reformatting the figures with the real format then
    // rejects text that sscanf alone would let through: "Time elapsed 2.1 secs, speed 9.5x."
    // scans, but formats as "2.10" and "9.50", so it fails.
    double a = 0, b = 0;
    int end = -1;
    if (std::sscanf(text.c_str(), scanFormat, &a, &b, &end) != 2 || end != int(text.size()))
        return false;
    return engine::FormatText(format, a, b) == text;
}
bool IsJobTime(const std::string& text) {
    // For example, "Time elapsed 2.01 secs, speed 99.50x." matches.
    return MatchesFigures(text, task::kJobTimeFormat, "Time elapsed %lf secs, speed %lfx.%n");
}
bool IsTotalTime(const std::string& text) {
    return MatchesFigures(text, task::kTotalTimeFormat,
                          "Total time elapsed %lf secs, overall speed %lfx.%n");
}

// The lines of one job that converted, from the separator to the status.
void ExpectConvertedJob(const TaskHarness& h, size_t first, const std::string& source,
                        const std::string& destination) {
    // A converted job's block is six lines: separator, start text, source, destination, timing,
    // status. The ASSERT keeps the indexing below inside the log.
    ASSERT_GE(h.log.size(), first + 6);
    EXPECT_EQ(h.log[first].text, kSeparator);
    EXPECT_EQ(h.log[first + 1].text, task::kStartJobText);
    // Two spaces after "Source:" but one after "Destination:"; both are compared exactly.
    EXPECT_EQ(h.log[first + 2].text, "Source:  " + source + ".");
    EXPECT_EQ(h.log[first + 3].text, "Destination: " + destination + ".");
    EXPECT_TRUE(IsJobTime(h.log[first + 4].text)) << h.log[first + 4].text;
    EXPECT_EQ(h.log[first + 5].text, task::kStatusOkText);
    for (size_t i = first; i < first + 6; ++i)
        EXPECT_EQ(h.log[i].level, LOG_INFO) << h.log[i].text;
}

// Reads the file with the tests' own MP3 reader rather than the engine. The length is decoded
// frames over rate, within 0.06 s; for 2.0 s at 44100 that allows 88200 ± 2646 frames. The empty
// check stops the loop below from passing with no frames at all. Every frame at 128 kbit/s means
// the stream is constant bit rate.
void ExpectMp3(const std::string& path, long rate, int channels, double seconds) {
    const fx::Mp3Report mp3 = fx::InspectMp3(path);
    ASSERT_TRUE(mp3.ok) << path << ": " << mp3.error;
    EXPECT_EQ(mp3.rate, rate);
    EXPECT_EQ(mp3.channels, channels);
    EXPECT_NEAR(static_cast<double>(mp3.frames) / rate, seconds, 0.06) << path;
    ASSERT_FALSE(mp3.bitratesKbps.empty());
    for (int kbps : mp3.bitratesKbps)
        ASSERT_EQ(kbps, 128);
}

} // namespace

// One job gives seven lines: the six job lines, then the summary at index 6. No separator or total
// time line is written for a single job.
TEST(ConvertAll, SingleJobLogsItsLinesThenFinishes) {
    TempFolder dir;
    const std::string source = WriteSource(dir, "in/a.ogg", {44100, 2, 2.0});
    TaskHarness h;
    ASSERT_EQ(h.Build({source}, dir / "out/"), 1u);
    h.Run();

    EXPECT_EQ(h.boxes->Count(), 0u);
    ASSERT_EQ(h.log.size(), 7u) << "no separator or total after a single job";
    EXPECT_EQ(h.log[6].text, engine::FormatText(task::kSummaryFormat, 1, 0, 0));
    ExpectConvertedJob(h, 0, source, dir / "out/a.mp3");
    EXPECT_EQ(h.finishedCount, 1);
    // The start timer message comes first and the finish message last, whatever arrives in
    // between.
    EXPECT_EQ(h.ids.front(), task::WM_CONV_START_TIMER);
    EXPECT_EQ(h.ids.back(), engine::WM_CONV_FINISHED);
    EXPECT_EQ(h.titles, std::vector<std::string>{"Converting 1/1"});
    EXPECT_EQ(h.destinations, std::vector<std::string>{dir / "out/a.mp3"});
    EXPECT_GT(h.progressCount, 0);
    EXPECT_TRUE(h.state->Running()) << "only the window's finish handler clears it";
    // currentIndex ends one past the last job: 1 after a single job.
    EXPECT_EQ(h.state->currentIndex.load(), 1);
    // With only one file, the overall count and the file count are the same.
    EXPECT_EQ(h.state->overallDone.load(), h.state->fileDone.load());
    EXPECT_NEAR(h.state->overallSeconds.load(), 2.0, 0.05);
    // The job's lines are announced, and its end carries its result.
    EXPECT_EQ(h.jobLines, std::vector<size_t>{0});
    ASSERT_EQ(h.jobEnds.size(), 1u);
    EXPECT_EQ(h.jobEnds[0], std::make_pair(size_t{0}, task::JobResult::Converted));
    // The finish carries the final figures: the audio converted and the time it took.
    EXPECT_EQ(h.stoppedCount, 0);
    // Both audio figures are the 2.0 s source. The task time includes the file time, so it can
    // only be equal or larger.
    EXPECT_NEAR(h.figures.taskAudioSeconds, 2.0, 0.05);
    EXPECT_NEAR(h.figures.fileAudioSeconds, 2.0, 0.05);
    EXPECT_GT(h.figures.fileSeconds, 0.0f);
    EXPECT_GE(h.figures.taskSeconds, h.figures.fileSeconds);

    ExpectMp3(dir / "out/a.mp3", 44100, 2, 2.0);
}

// Two sources with the same name land in one output folder, so the second one gets " (2)".
// Non-ASCII folder and file names run the whole path through UTF-8. The 15 lines are two six-line
// blocks (0–5 and 6–11), a separator at 12, the total time at 13 and the summary at 14.
TEST(ConvertAll, SameNamesFromTwoFoldersGetDistinctFilesAndTotals) {
    TempFolder dir;
    const std::string first = WriteSource(dir, "ä b/Sång ö.ogg", {44100, 1, 1.0});
    const std::string second = WriteSource(dir, "c d/Sång ö.ogg", {48000, 2, 1.5});
    TaskHarness h;
    ASSERT_EQ(h.Build({first, second}, dir / "out/"), 2u);
    h.Run();

    ASSERT_EQ(h.log.size(), 15u);
    EXPECT_EQ(h.log[14].text, engine::FormatText(task::kSummaryFormat, 2, 0, 0));
    ExpectConvertedJob(h, 0, first, dir / "out/Sång ö.mp3");
    ExpectConvertedJob(h, 6, second, dir / "out/Sång ö (2).mp3");
    EXPECT_EQ(h.log[12].text, kSeparator);
    EXPECT_TRUE(IsTotalTime(h.log[13].text)) << h.log[13].text;
    EXPECT_EQ(h.finishedCount, 1);
    EXPECT_EQ(h.ids.back(), engine::WM_CONV_FINISHED);
    EXPECT_EQ(h.titles, (std::vector<std::string>{"Converting 1/2", "Converting 2/2"}));
    // overallSeconds adds up the audio of both jobs: 1.0 + 1.5 = 2.5 s.
    EXPECT_NEAR(h.state->overallSeconds.load(), 2.5, 0.05);

    ExpectMp3(dir / "out/Sång ö.mp3", 44100, 1, 1.0);
    ExpectMp3(dir / "out/Sång ö (2).mp3", 44100, 2, 1.5); // 48 kHz resampled
}

// song.mp3 is a file and "song (2).mp3" is a folder, so both names are taken and the job must
// write "song (3).mp3".
TEST(ConvertAll, ExistingFilesAreNeverOverwritten) {
    TempFolder dir;
    const std::string source = WriteSource(dir, "in/song.ogg", {22050, 2, 1.0});
    std::filesystem::create_directories(dir / "out/song (2).mp3"); // a folder takes a name too
    ASSERT_TRUE(fx::WriteText(dir / "out/song.mp3", "precious"));
    TaskHarness h;
    ASSERT_EQ(h.Build({source}, dir / "out/"), 1u);
    h.Run();

    EXPECT_EQ(h.finishedCount, 1);
    EXPECT_EQ(h.destinations, std::vector<std::string>{dir / "out/song (3).mp3"});
    // The existing file keeps its bytes, and the folder is still there.
    const auto kept = fx::ReadBytes(dir / "out/song.mp3");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "precious");
    EXPECT_TRUE(platform::FolderExists(dir / "out/song (2).mp3"));
    ExpectMp3(dir / "out/song (3).mp3", 22050, 2, 1.0);
}

// Build already creates out/x/y (checked below). Removing out before Run makes Run create the
// whole chain again.
TEST(ConvertAll, DeletedOutputFolderIsCreatedAgain) {
    TempFolder dir;
    const std::string source = WriteSource(dir, "a.ogg", {44100, 1, 0.5});
    TaskHarness h;
    ASSERT_EQ(h.Build({source}, dir / "out/x/y/"), 1u);
    ASSERT_TRUE(platform::FolderExists(dir / "out/x/y"));
    std::filesystem::remove_all(dir / "out");
    h.Run();

    EXPECT_EQ(h.finishedCount, 1);
    ExpectMp3(dir / "out/x/y/a.mp3", 44100, 1, 0.5);
}

// dir/file is a regular file, so dir/file/sub cannot be made and the system reports "Not a
// directory". The task ends before the first job starts. There are five lines: separator, the
// error, the system's reason, the summary, and the Failed line. No start text or status line is
// written. a counts as failed and b as not started.
TEST(ConvertAll, FolderThatCannotBeCreatedEndsTheTask) {
    TempFolder dir;
    const std::string a = WriteSource(dir, "a.ogg", {44100, 1, 0.5});
    const std::string b = WriteSource(dir, "b.ogg", {44100, 1, 0.5});
    ASSERT_TRUE(fx::WriteText(dir / "file", "a regular file"));
    TaskHarness h;
    ASSERT_EQ(h.Build({a, b}, dir / "file/sub/"), 2u);
    h.Run();

    ASSERT_EQ(h.log.size(), 5u) << "no status line for the job";
    EXPECT_EQ(h.log[0].text, kSeparator);
    EXPECT_EQ(h.log[1].text, "Fail to create folder " + dir / "file/sub" + " !");
    EXPECT_EQ(h.log[1].level, LOG_ERROR);
    EXPECT_EQ(h.log[2].text, dir / "file/sub" + ": Not a directory") << "and why";
    EXPECT_EQ(h.log[2].level, LOG_ERROR);
    // The summary names the file, the first error it gave and the system's reason.
    EXPECT_EQ(h.log[3].text,
              "Summary: 0 converted, 0 skipped (already converted), 1 failed. 1 not started.");
    // The Failed line joins the source path, the first error line, and the system's reason in
    // parentheses.
    EXPECT_EQ(h.log[4].text, "Failed: " + a + ": " + h.log[1].text + " (Not a directory)");
    EXPECT_EQ(h.log[4].level, LOG_ERROR);
    // The task ends itself, so the finish message is never sent and Running is already false.
    EXPECT_EQ(h.finishedCount, 0);
    EXPECT_FALSE(h.state->Running());
    // The regular file that blocked the folder keeps its bytes.
    const auto kept = fx::ReadBytes(dir / "file");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "a regular file");
}

// Build succeeded, so the first job starts and fails when the engine opens the missing source. The
// nine lines are: separator, start, source, destination, the engine's error, the reason with the
// path, error status, summary, and Failed. b never starts.
TEST(ConvertAll, FailedJobEndsTheTaskWithoutTotals) {
    TempFolder dir;
    const std::string a = WriteSource(dir, "a.ogg", {44100, 2, 0.5});
    const std::string b = WriteSource(dir, "b.ogg", {44100, 2, 0.5});
    TaskHarness h;
    ASSERT_EQ(h.Build({a, b}, dir / "out/"), 2u);
    std::filesystem::remove(a); // gone between building and running
    h.Run();

    const auto texts = h.Texts();
    ASSERT_EQ(h.log.size(), 9u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[1], task::kStartJobText);
    EXPECT_EQ(texts[4], "File Error: No such file or directory"); // the engine's own line
    EXPECT_EQ(texts[5], a + ": No such file or directory");       // and why, for which file
    EXPECT_EQ(h.log[4].level, LOG_ERROR);
    EXPECT_EQ(h.log[5].level, LOG_ERROR);
    EXPECT_EQ(texts[6], task::kStatusErrorText);
    EXPECT_EQ(texts[7],
              "Summary: 0 converted, 0 skipped (already converted), 1 failed. 1 not started.");
    EXPECT_EQ(texts[8], "Failed: " + a + ": File Error: No such file or directory");
    EXPECT_EQ(h.log[6].level, LOG_ERROR);
    EXPECT_EQ(h.Count(task::kStartJobText), 1) << "no further job runs";
    EXPECT_EQ(h.finishedCount, 0);
    // A failure reaches the window as a stop, not a finish.
    EXPECT_EQ(h.stoppedCount, 1) << "the window hears of the stop";
    EXPECT_EQ(h.jobEnds,
              (std::vector<std::pair<size_t, task::JobResult>>{{0, task::JobResult::Failed}}));
    // Neither file is left: b was never started, and a's empty destination is removed.
    EXPECT_FALSE(platform::FileExists(dir / "out/b.mp3"));
    EXPECT_FALSE(platform::FileExists(dir / "out/a.mp3"))
        << "the file created for a job that never encoded is removed";
}

// The 40 s source is long enough for progress messages to arrive while it is still encoding. The
// first progress message calls Stop.
TEST(ConvertAll, CancelFinishesOffTheCurrentFileAndRunsNoOther) {
    TempFolder dir;
    const std::string a = WriteSource(dir, "long.ogg", {44100, 2, 40.0});
    const std::string b = WriteSource(dir, "next.ogg", {44100, 2, 0.5});
    TaskHarness h;
    ASSERT_EQ(h.Build({a, b}, dir / "out/"), 2u);
    h.onMessage = [&](const platform::Message& msg) {
        if (msg.id == engine::WM_CONV_PROGRESS)
            h.state->Stop(); // as a confirmed Cancel does
    };
    h.Run();

    // Waits at most 1000 ms for the task's threads to end, so the file is inspected only after
    // nothing writes to it.
    EXPECT_TRUE(task::WaitForTaskThreads(*h.state, 1000));
    EXPECT_EQ(h.Count(task::kStartJobText), 1);
    const auto log = h.JobLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().text, task::kStatusErrorText);
    EXPECT_EQ(log.back().level, LOG_ERROR);
    EXPECT_EQ(h.Count(task::kStatusOkText), 0);
    EXPECT_EQ(h.finishedCount, 0);
    EXPECT_FALSE(platform::FileExists(dir / "out/next.mp3"));

    // The partial file is still a readable MP3, holding some but fewer than 40 s of frames.
    const fx::Mp3Report mp3 = fx::InspectMp3(dir / "out/long.mp3");
    ASSERT_TRUE(mp3.ok) << mp3.error;
    EXPECT_GT(mp3.frames, 0u);
    EXPECT_LT(mp3.frames, 40u * 44100);

    // The log names the file left behind and what it holds.
    ASSERT_GE(log.size(), 2u);
    // The line before the error status reports the incomplete file. rfind(head, 0) == 0 is a
    // starts-with test, and the number after head is parsed as the seconds held.
    const auto& left = log[log.size() - 2];
    const std::string head = "The file " + dir / "out/long.mp3" + " is incomplete: it holds ";
    ASSERT_EQ(left.text.rfind(head, 0), 0u) << left.text;
    EXPECT_EQ(left.level, LOG_INFO);
    const double seconds = std::stod(left.text.substr(head.size()));
    // The reported seconds must agree with the frames the independent reader found, within 0.1 s.
    EXPECT_NEAR(seconds, static_cast<double>(mp3.frames) / 44100, 0.1);
    // 18 is the length of " seconds of audio.".
    EXPECT_EQ(left.text.substr(left.text.size() - 18), " seconds of audio.");
}

// A pause of more than the stall limit right at the end of a file: decoding
// has ended, and the task waits for the paused encoder as long as it takes.
TEST(ConvertAll, ALongPauseAtTheEndOfAFileIsWaitedFor) {
    TempFolder dir;
    // Short enough for the rings, so decoding ends while the encoder is paused.
    const std::string a = WriteSource(dir, "a.ogg", {44100, 2, 6.0});
    TaskHarness h;
    ASSERT_EQ(h.Build({a}, dir / "out/"), 1u);
    // 0 means not yet paused; the resume thread waits until it is set.
    std::atomic<uint32_t> pausedAt{0};
    h.onMessage = [&](const platform::Message& msg) {
        // The pause is set when WM_CONV_SET_PATHS arrives.
        if (msg.id == task::WM_CONV_SET_PATHS) {
            h.state->paused = 1;
            pausedAt = platform::TickCount();
        }
    };
    auto options = TaskHarness::Fast();
    std::atomic<bool> stop{false};
    // Clears the pause 12000 ms after pausedAt is set. It clears it sooner only if stop is set, so
    // the join below cannot hang once Run returns.
    std::thread resume([&] {
        while (!stop && (pausedAt == 0 || platform::TickCount() - pausedAt < 12000))
            platform::SleepMs(10);
        h.state->paused = 0;
    });
    h.Run(options);
    stop = true;
    resume.join();

    // Unsigned subtraction of the tick counts stays correct across a wrap of the counter.
    EXPECT_GE(platform::TickCount() - pausedAt, 12000u);
    EXPECT_EQ(h.Count(task::kStatusOkText), 1) << ::testing::PrintToString(h.Texts());
    EXPECT_EQ(h.finishedCount, 1);
    ExpectMp3(dir / "out/a.mp3", 44100, 2, 6.0);
}

TEST(ConvertAll, AWorkerThatTrulyHangsIsGivenUpAndFailsTheJob) {
    TempFolder dir;
    const std::string a = WriteSource(dir, "a.ogg", {44100, 2, 4.0});
    const std::string b = WriteSource(dir, "b.ogg", {44100, 2, 0.5});
    fx::StandInEncoder encoder;
    ASSERT_TRUE(encoder.Loaded()) << dlerror();
    encoder.Configure(4, 0, 20); // hangs after 20 chunks
    TaskHarness h;
    ASSERT_EQ(h.Build({a, b}, dir / "out/"), 2u);
    auto options = TaskHarness::Fast();
    options.workerWaitMs = 300;
    h.Run(options);

    const auto log = h.JobLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.back().text, task::kStatusErrorText) << "an unfinished file is no success";
    // The line before it says which worker stalled, and that it was given up.
    EXPECT_EQ(log[log.size() - 2].text,
              "The encoder made no progress for 0.3 seconds and was given up; " +
                  dir / "out/a.mp3" + " is unfinished.");
    EXPECT_EQ(log[log.size() - 2].level, LOG_ERROR);
    EXPECT_EQ(h.Count(task::kStatusOkText), 0);
    EXPECT_EQ(h.Count(task::kStartJobText), 1);
    EXPECT_EQ(h.finishedCount, 0);
    EXPECT_TRUE(task::JobWorkersRunning(*h.state)) << "given up, never killed";

    // Released, the encoder sees the task stopped and finishes its file.
    encoder.Release();
    const uint32_t start = platform::TickCount();
    while (task::JobWorkersRunning(*h.state) && platform::TickCount() - start < 10000) {
        h.window->WaitAndProcess(5);
    }
    EXPECT_FALSE(task::JobWorkersRunning(*h.state));
    const fx::Mp3Report mp3 = fx::InspectMp3(dir / "out/a.mp3");
    EXPECT_TRUE(mp3.ok) << mp3.error;
}

// With an empty job list there are no log lines and exactly two messages: the start timer and the
// finish.
TEST(ConvertAll, NoJobFinishesAtOnce) {
    TaskHarness h;
    h.Run();
    EXPECT_TRUE(h.log.empty());
    EXPECT_EQ(h.ids, (std::vector<uint32_t>{task::WM_CONV_START_TIMER, engine::WM_CONV_FINISHED}));
}
