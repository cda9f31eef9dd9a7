// The tag step inside the real task loop: its log lines, its status, and
// sources whose tags are damaged or huge.
#include "task/TagStep.h"
#include "engine/Progress.h"
#include "task/TaskTexts.h"
#include "tests/support/Mp3Analysis.h"
#include "tests/support/OggFixture.h"
#include "tests/tags/Id3Readback.h"
#include "tests/tags/TagFixture.h"
#include "tests/task/TaskHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavora::testing {
namespace {

using engine::LOG_ERROR;
using engine::LOG_INFO;

struct Converted {
    std::vector<TaskHarness::LogLine> log;
    std::string mp3;
};

Converted Convert(const TempFolder& dir, std::vector<std::string> comments, bool copyTags = true,
                  double seconds = 1.0) {
    OggSpec spec{44100, 2, seconds};
    spec.comments = std::move(comments);
    const std::string source = dir / "song.ogg";
    EXPECT_TRUE(WriteOgg(source, spec));
    TaskHarness h;
    EXPECT_EQ(h.Build({source}, dir / "out/"), 1u);
    task::TaskOptions options = TaskHarness::Fast();
    options.copyTags = copyTags;
    h.Run(options);
    EXPECT_EQ(h.finishedCount, 1) << "a tag never fails the job";
    return {h.log, dir / "out/song.mp3"};
}

std::vector<std::string> TextsAt(const std::vector<TaskHarness::LogLine>& log, int level) {
    std::vector<std::string> texts;
    for (const auto& line : log)
        if (line.level == level)
            texts.push_back(line.text);
    return texts;
}

void ExpectWholeAudio(const std::string& mp3, double seconds) {
    const Mp3Report r = InspectMp3(mp3);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.hasInfoFrame);
    EXPECT_NEAR(double(r.frames) / 44100.0, seconds, 0.03);
}

TEST(TagStep, LogsOneSummaryBeforeTheJobTimeAndStatusOk) {
    TempFolder dir;
    const Converted c = Convert(dir, rich::Comments());
    ASSERT_EQ(c.log.size(), 7u);
    EXPECT_EQ(c.log[4].text, "Copied 17 tag fields and 2 pictures (1 empty field left out).");
    EXPECT_EQ(c.log[4].level, LOG_INFO);
    EXPECT_EQ(c.log[6].text, task::kStatusOkText);
    EXPECT_TRUE(TextsAt(c.log, LOG_ERROR).empty());
    EXPECT_EQ(ReadId3v2(c.mp3).Frame("TIT2"), rich::kTitle);
    ExpectWholeAudio(c.mp3, 1.0);
}

TEST(TagStep, WithoutTagsTheMp3StartsWithItsAudio) {
    TempFolder dir;
    const Converted c = Convert(dir, rich::Comments(), false);
    ASSERT_EQ(c.log.size(), 6u);
    EXPECT_EQ(c.log[5].text, task::kStatusOkText);
    const auto bytes = ReadBytes(c.mp3);
    ASSERT_GT(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
}

TEST(TagStep, BadTagsAreNamedAndTheRestAndTheAudioKept) {
    const std::string cover = PictureBlock(3, "image/png", "Front", TinyPng());
    const struct {
        const char* what;
        std::string entry;
        std::string error; // the one LOG_ERROR line expected, empty for none
    } cases[] = {
        {"a cut picture block", "METADATA_BLOCK_PICTURE=" + Base64(cover.substr(0, 40)),
         "Could not copy picture 1 (METADATA_BLOCK_PICTURE): damaged picture data."},
        {"a picture that is not base64", "METADATA_BLOCK_PICTURE=%%%not base64%%%",
         "Could not copy picture 1 (METADATA_BLOCK_PICTURE): damaged picture data."},
        {"an old cover that is not base64", "COVERART=***",
         "Could not copy picture 1 (COVERART): not valid base64."},
        {"an entry without a name", "no separator here",
         "Could not copy comment entry 3 (\"no separator here\"): no valid field name."},
        {"a comment of several megabytes", "COMMENT=" + std::string(6 << 20, 'x'), ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        TempFolder dir;
        const Converted c = Convert(dir, {"TITLE=Kept", test.entry});
        const auto errors = TextsAt(c.log, LOG_ERROR);
        if (test.error.empty()) {
            EXPECT_TRUE(errors.empty()) << errors.front();
            EXPECT_EQ(c.log.back().text, task::kStatusOkText);
        } else {
            EXPECT_EQ(errors, std::vector<std::string>{test.error});
            EXPECT_EQ(c.log.back().text, task::kStatusTagsIncompleteText);
            EXPECT_EQ(c.log.back().level, LOG_INFO);
        }
        const Id3Readback tag = ReadId3v2(c.mp3);
        ASSERT_TRUE(tag.ok) << tag.error;
        EXPECT_EQ(tag.Frame("TIT2"), "Kept");
        ExpectWholeAudio(c.mp3, 1.0);
    }
}

} // namespace
} // namespace tavora::testing
