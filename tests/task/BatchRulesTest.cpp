// What a batch does past a failed file, over MP3s of an earlier run, and with
// the folders of added folders kept.
#include "engine/Progress.h"
#include "platform/Files.h"
#include "task/ExistingMp3.h"
#include "task/TaskMessages.h"
#include "task/TaskStarter.h"
#include "task/TaskTexts.h"
#include "tests/support/Mp3Analysis.h"
#include "tests/support/OggFixture.h"
#include "tests/task/TaskHarness.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tavora;
namespace fx = tavora::testing;
using engine::LOG_ERROR;
using fx::OggSpec;
using fx::TaskHarness;
using fx::TempFolder;
using fx::WriteSource;

namespace {

// Long enough, at low quality, for the damage to sit among audio pages.
std::string WriteDamaged(const TempFolder& dir, const std::string& name) {
    OggSpec spec{44100, 2, 20.0};
    spec.quality = 0.5f;
    const std::string path = WriteSource(dir, name, spec);
    // DamageMiddle reports whether it could damage the file; the path is returned either way.
    EXPECT_TRUE(fx::DamageMiddle(path));
    return path;
}

// Counts the ended jobs in jobEnds whose result matches.
int Results(const TaskHarness& h, task::JobResult result) {
    return static_cast<int>(std::count_if(h.jobEnds.begin(), h.jobEnds.end(),
                                          [&](const auto& end) { return end.second == result; }));
}

void ExpectWholeMp3(const std::string& path, double seconds) {
    const fx::Mp3Report mp3 = fx::InspectMp3(path);
    ASSERT_TRUE(mp3.ok) << path << ": " << mp3.error;
    // The length is frames over the MP3's own rate, so outputs at 48000 Hz or 22050 Hz are
    // measured right; 0.06 s of slack.
    EXPECT_NEAR(static_cast<double>(mp3.frames) / mp3.rate, seconds, 0.06) << path;
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    // Walks subfolders too and gives paths relative to the folder. The paths are sorted, so two
    // listings compare equal whatever order the file system returns.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            names.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// A damaged file in the middle of a batch: stop there, or go on to the end.
TEST(BatchRules, ADamagedFileInTheMiddle) {
    struct Case {
        bool goOn;
        unsigned lanes;
    };
    // The three cases are: stop after the failure in one lane, go on past it in one lane, and go
    // on past it in two lanes.
    for (const Case c : {Case{false, 1}, Case{true, 1}, Case{true, 2}}) {
        SCOPED_TRACE(::testing::Message() << "go on " << c.goOn << ", lanes " << c.lanes);
        TempFolder dir;
        const std::string a = WriteSource(dir, "a.ogg", {44100, 2, 0.5});
        const std::string bad = WriteDamaged(dir, "damaged.ogg");
        const std::string b = WriteSource(dir, "b.ogg", {44100, 1, 0.5});
        TaskHarness h;
        ASSERT_EQ(h.Build({a, bad, b}, dir / "out/"), 3u);
        auto options = TaskHarness::Fast();
        options.continueAfterFailure = c.goOn;
        // Keeps the given order, so a runs first, the damaged file second and b last; otherwise
        // the 20 s damaged file, the longest, would start first.
        options.longestFirst = false;
        h.Run(options, c.lanes);

        // Going on reaches the task's end and counts as finished, while stopping counts as
        // stopped; either way exactly one job failed.
        EXPECT_EQ(h.finishedCount, c.goOn ? 1 : 0);
        EXPECT_EQ(h.stoppedCount, c.goOn ? 0 : 1);
        EXPECT_EQ(Results(h, task::JobResult::Failed), 1);
        // The failed job keeps its error lines and its status.
        EXPECT_EQ(h.Count(task::kStatusErrorText), 1);
        ExpectWholeMp3(dir / "out/a.mp3", 0.5);
        if (c.goOn) {
            ExpectWholeMp3(dir / "out/b.mp3", 0.5);
            // The summary's numbers are converted, skipped and failed, here 2, 0 and 1.
            EXPECT_EQ(h.Count(engine::FormatText(task::kSummaryFormat, 2, 0, 1)), 1);
        } else if (c.lanes == 1) {
            EXPECT_FALSE(platform::FileExists(dir / "out/b.mp3")) << "no job after the failure";
            EXPECT_EQ(h.Count(engine::FormatText(task::kSummaryFormat, 1, 0, 1) + " " +
                              engine::FormatText(task::kNotStartedFormat, 1)),
                      1);
        }
        // The last line names the damaged file and why it failed.
        ASSERT_FALSE(h.log.empty());
        EXPECT_EQ(h.log.back().text.rfind("Failed: " + bad + ": ", 0), 0u) << h.log.back().text;
        EXPECT_EQ(h.log.back().level, LOG_ERROR);
        // The reason is the job's first error with the system's reason that follows it.
        const auto first = std::find_if(h.log.begin(), h.log.end(),
                                        [](const auto& line) { return line.level == LOG_ERROR; });
        ASSERT_TRUE(first != h.log.end() && first + 1 != h.log.end());
        const std::string& why = (first + 1)->text;
        ASSERT_EQ(why.rfind(bad + ": ", 0), 0u) << why;
        EXPECT_EQ(h.log.back().text,
                  "Failed: " + bad + ": " + first->text + " (" + why.substr(bad.size() + 2) + ")");
    }
}

// A second run over the MP3s of a first one skips every complete MP3.
TEST(BatchRules, ASecondRunSkipsCompleteMp3s) {
    TempFolder dir;
    const std::vector<std::string> sources = {WriteSource(dir, "a.ogg", {44100, 2, 1.0}),
                                              WriteSource(dir, "b.ogg", {48000, 1, 0.7}),
                                              WriteSource(dir, "six.ogg", {44100, 6, 0.4})};
    auto options = TaskHarness::Fast();
    options.skipExisting = true;
    {
        TaskHarness first;
        ASSERT_EQ(first.Build(sources, dir / "out/"), 3u);
        first.Run(options);
        ASSERT_EQ(first.finishedCount, 1);
        EXPECT_EQ(Results(first, task::JobResult::Converted), 3);
    }
    // A sorted listing of the output after the first run, which each second run must leave
    // unchanged.
    const auto before = FilesIn(dir / "out");
    // One lane and three lanes, both over the same finished output.
    for (unsigned lanes : {1u, 3u}) {
        TaskHarness second;
        ASSERT_EQ(second.Build(sources, dir / "out/"), 3u);
        second.Run(options, lanes);
        EXPECT_EQ(second.finishedCount, 1) << lanes;
        EXPECT_EQ(Results(second, task::JobResult::Skipped), 3) << lanes;
        // No job start line at all: every job ended as skipped without being converted.
        EXPECT_EQ(second.Count(task::kStartJobText), 0) << "nothing converted";
        for (const char* name : {"a", "b", "six"})
            EXPECT_EQ(second.Count(
                          engine::FormatText(task::kAlreadyConvertedFormat,
                                             (dir / "out/" + std::string(name) + ".mp3").c_str())),
                      1)
                << name;
        // 0 converted, 3 skipped, 0 failed.
        EXPECT_EQ(second.Count(engine::FormatText(task::kSummaryFormat, 0, 3, 0)), 1);
        EXPECT_EQ(FilesIn(dir / "out"), before) << "nothing numbered, nothing touched";
    }
}

// Two sources with the same planned MP3 in one task: the one converted second
// never takes the first one's fresh MP3 for its own, however alike they are.
TEST(BatchRules, AnMp3MadeEarlierInTheSameTaskIsNeverTakenForAnotherSource) {
    TempFolder dir;
    const std::vector<std::string> sources = {WriteSource(dir, "A/same.ogg", {44100, 2, 1.0}),
                                              WriteSource(dir, "B/same.ogg", {44100, 2, 1.0})};
    auto options = TaskHarness::Fast();
    options.skipExisting = true;
    for (unsigned lanes : {1u, 2u}) {
        // Each lane count gets its own output folder, so the second pass does not find the first
        // pass's MP3s.
        const std::string out = dir / ("out" + std::to_string(lanes) + "/");
        TaskHarness h;
        ASSERT_EQ(h.Build(sources, out), 2u);
        h.Run(options, lanes);
        EXPECT_EQ(h.finishedCount, 1) << lanes;
        EXPECT_EQ(Results(h, task::JobResult::Converted), 2) << lanes;
        EXPECT_EQ(Results(h, task::JobResult::Skipped), 0) << lanes;
        // Sorted by byte value, "same (2).mp3" comes first because a space, 0x20, sorts before a
        // dot, 0x2E.
        EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"same (2).mp3", "same.mp3"})) << lanes;
        ExpectWholeMp3(out + "same.mp3", 1.0);
        ExpectWholeMp3(out + "same (2).mp3", 1.0);
    }
}

// A cut-short MP3 of a cancelled run is kept, and the source converted again under a number.
TEST(BatchRules, ACutShortMp3IsKeptAndTheSourceConvertedAgain) {
    TempFolder dir;
    const std::string a = WriteSource(dir, "long.ogg", {44100, 2, 30.0});
    {
        TaskHarness first;
        ASSERT_EQ(first.Build({a}, dir / "out/"), 1u);
        // Cancels at the first progress message, so the 30 s job stops part-way and leaves a cut
        // MP3 behind.
        first.onMessage = [&](const platform::Message& msg) {
            if (msg.id == engine::WM_CONV_PROGRESS)
                first.state->Cancel();
        };
        first.Run();
        // The task threads are waited for before the harness is destroyed and the cut file is
        // read.
        EXPECT_TRUE(task::WaitForTaskThreads(*first.state, 1000));
        ASSERT_EQ(first.finishedCount, 0);
    }
    const auto cut = fx::ReadBytes(dir / "out/long.mp3");
    ASSERT_FALSE(cut.empty());
    TaskHarness second;
    ASSERT_EQ(second.Build({a}, dir / "out/"), 1u);
    auto options = TaskHarness::Fast();
    options.skipExisting = true;
    second.Run(options);

    EXPECT_EQ(second.finishedCount, 1);
    EXPECT_EQ(Results(second, task::JobResult::Converted), 1);
    const std::string kept = "exists but is incomplete (";
    ASSERT_GE(second.log.size(), 2u);
    // The cut MP3 is reported as incomplete and left byte for byte as it was, and the new
    // conversion goes to the numbered name.
    EXPECT_NE(second.log[1].text.find(dir / "out/long.mp3 " + kept), std::string::npos)
        << second.log[1].text;
    EXPECT_EQ(fx::ReadBytes(dir / "out/long.mp3"), cut) << "kept untouched";
    ExpectWholeMp3(dir / "out/long (2).mp3", 30.0);
}

// An MP3 of the planned name that is not this source's is kept; the new one gets a number.
TEST(BatchRules, AForeignFileOfThePlannedNameIsKept) {
    TempFolder dir;
    const std::string a = WriteSource(dir, "a.ogg", {44100, 2, 1.0});
    // Foreign MP3s: made by a run from other sources, then given a's name.
    const std::string shorter = WriteSource(dir, "other/a.ogg", {44100, 2, 0.5});
    const std::string mono = WriteSource(dir, "mono/a.ogg", {22050, 1, 1.0});
    for (const auto& [source, folder] : {std::pair{shorter, "shorter"}, std::pair{mono, "mono"}}) {
        TaskHarness h;
        ASSERT_EQ(h.Build({source}, dir / folder + "/"), 1u);
        h.Run();
        ASSERT_EQ(h.finishedCount, 1);
    }
    struct Case {
        const char* name;
        std::string from; // copied to out/a.mp3; empty: a text file
        const char* why;
    };
    const Case cases[] = {
        {"text", "", "is not an MP3 with a frame count (an Info tag)"},
        {"shorter", dir / "shorter/a.mp3", "is incomplete (0.50 of 1.00 s)"},
        {"mono 22050 Hz", dir / "mono/a.mp3", "is 22050 Hz mono, not the planned 44100 Hz stereo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own output folder, so the MP3 numbered in one case is not found by
        // the next.
        const std::string out = dir / (std::string("out-") + c.name);
        std::filesystem::create_directories(out);
        if (c.from.empty())
            ASSERT_TRUE(fx::WriteText(out + "/a.mp3", "my notes, not music"));
        else
            std::filesystem::copy_file(c.from, out + "/a.mp3");
        const auto foreign = fx::ReadBytes(out + "/a.mp3");
        TaskHarness h;
        ASSERT_EQ(h.Build({a}, out + "/"), 1u);
        auto options = TaskHarness::Fast();
        options.skipExisting = true;
        h.Run(options);
        EXPECT_EQ(h.finishedCount, 1);
        // The kept line must name the file and the reason for its case; on failure, all log texts
        // are printed.
        EXPECT_EQ(
            h.Count(engine::FormatText(task::kExistingKeptFormat, (out + "/a.mp3").c_str(), c.why)),
            1)
            << ::testing::PrintToString(h.Texts());
        EXPECT_EQ(fx::ReadBytes(out + "/a.mp3"), foreign);
        ExpectWholeMp3(out + "/a (2).mp3", 1.0);
    }
}

// The folders of added folders below the output folder; a file added on its
// own goes straight in; two added folders of one name share one output folder.
TEST(BatchRules, KeepFoldersKeepsTheFoldersOfAddedFolders) {
    TempFolder dir;
    WriteSource(dir, "src/Racing Album (2019)/CD 1/a.ogg", {44100, 2, 0.3});
    WriteSource(dir, "src/Racing Album (2019)/CD 2/b.ogg", {44100, 1, 0.3});
    WriteSource(dir, "src/Racing Album (2019)/cover notes/c.ogg", {44100, 1, 0.3});
    const std::string loose = WriteSource(dir, "loose/d.ogg", {44100, 1, 0.3});
    WriteSource(dir, "x/Disc/t.ogg", {44100, 1, 0.3});
    WriteSource(dir, "y/Disc/t.ogg", {44100, 1, 0.4});
    WriteSource(dir, "y/Disc/u.ogg", {44100, 1, 0.3});
    // Three added folders and one loose file: the album folder with three subfolders, and two
    // folders both named Disc whose t.ogg sources collide.
    const std::vector<std::string> added = {dir / "src/Racing Album (2019)", loose, dir / "x/Disc",
                                            dir / "y/Disc"};
    struct Case {
        int16_t keepFolders;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {1,
         {"Disc/t (2).mp3", "Disc/t.mp3", "Disc/u.mp3", "Racing Album (2019)/CD 1/a.mp3",
          "Racing Album (2019)/CD 2/b.mp3", "Racing Album (2019)/cover notes/c.mp3", "d.mp3"}},
        {0, {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "t (2).mp3", "t.mp3", "u.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keepFolders);
        const std::string out = dir / ("out" + std::to_string(c.keepFolders));
        TaskHarness h;
        g_settings().keepFolders = c.keepFolders;
        // Build finds seven sources: three in the album's subfolders, the loose file, and three in
        // the two Disc folders.
        ASSERT_EQ(h.Build(added, out + "/"), 7u);
        h.Run();
        EXPECT_EQ(h.finishedCount, 1);
        EXPECT_EQ(FilesIn(out), c.files);
        // x/Disc is added before y/Disc, so with folders kept, y's 0.4 s t.ogg takes the numbered
        // name and files[0], "Disc/t (2).mp3", is 0.4 s long. Without folders, files[0] is a.mp3
        // at 0.3 s.
        ExpectWholeMp3(out + "/" + c.files[0], c.keepFolders ? 0.4 : 0.3);
    }
    // The keep-folders choice lives in the global settings, so they are put back to their defaults
    // for the tests that follow.
    g_settings() = EncoderSettings{};
}

} // namespace
