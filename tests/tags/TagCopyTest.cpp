// The tag writer on real encoder output, read back with libmpg123.
#include "tags/TagCopy.h"
#include "tests/support/Mp3Analysis.h"
#include "tests/support/OggFixture.h"
#include "tests/tags/Id3Readback.h"
#include "tests/tags/TagFixture.h"
#include "tests/task/TaskHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace tavora::testing {
namespace {

namespace fs = std::filesystem;

// One rich source and its MP3 converted without tags, shared by the tests.
class TagCopy : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempFolder;
        OggSpec spec{44100, 2, 1.5};
        spec.comments = rich::Comments();
        ASSERT_TRUE(WriteOgg(*dir_ / "rich.ogg", spec));
        TaskHarness h;
        ASSERT_EQ(h.Build({*dir_ / "rich.ogg"}, *dir_ / "plain/"), 1u);
        task::TaskOptions options = TaskHarness::Fast();
        options.copyTags = false;
        h.Run(options);
        ASSERT_TRUE(fs::exists(Plain()));
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string Source() { return *dir_ / "rich.ogg"; }
    static std::string Plain() { return *dir_ / "plain/rich.mp3"; }
    // A fresh copy of the untagged MP3.
    std::string CopyOfPlain(const std::string& name) {
        const std::string path = *dir_ / name;
        fs::copy_file(Plain(), path, fs::copy_options::overwrite_existing);
        return path;
    }

    static TempFolder* dir_;
};
TempFolder* TagCopy::dir_ = nullptr;

TEST_F(TagCopy, EveryFieldAndPictureReadsBackFromAnId3v23Tag) {
    const std::string mp3 = CopyOfPlain("tagged.mp3");
    const tags::TagCopyReport report = tags::CopyTags(Source(), mp3);
    for (const auto& p : report.problems)
        ADD_FAILURE() << p.subject << ": " << p.reason;
    EXPECT_EQ(report.fieldsCopied, rich::kFieldEntries + 1) << "and the fixture's ENCODER";
    EXPECT_EQ(report.picturesCopied, 2);
    EXPECT_EQ(report.emptyFieldsSkipped, 1);

    const Id3Readback tag = ReadId3v2(mp3);
    ASSERT_TRUE(tag.ok) << tag.error;
    EXPECT_EQ(tag.version, 3);
    EXPECT_EQ(tag.Frame("TIT2"), rich::kTitle);
    EXPECT_EQ(tag.Frame("TPE1"), "First Artist; Second Artist")
        << "both values, in one that every reader shows";
    EXPECT_EQ(tag.Frame("TALB"), "Album");
    EXPECT_EQ(tag.Frame("TPE2"), "Various");
    EXPECT_EQ(tag.Frame("TRCK"), "3/12");
    EXPECT_EQ(tag.Frame("TPOS"), "1/2");
    EXPECT_EQ(tag.Frame("TYER"), "2021");
    EXPECT_EQ(tag.Frame("TDAT"), "0405");
    EXPECT_EQ(tag.Frame("TCON"), "Synthwave");
    EXPECT_EQ(tag.Frame("TCOM"), "Compositeur Français");
    EXPECT_TRUE(tag.Comment() == rich::kLongComment) << tag.Comment().size();
    EXPECT_EQ(tag.Extra("MY_CUSTOM_FIELD"), "custom value");
    EXPECT_EQ(tag.Extra("REPLAYGAIN_TRACK_GAIN"), "-6.50 dB");
    EXPECT_EQ(tag.Extra("MOOD"), "Calm") << "ID3v2.3 has no mood frame";
    EXPECT_EQ(tag.Extra("ENCODER"), "tavora-tests");
    EXPECT_EQ(tag.Extra("EMPTYFIELD"), "<absent>");
    EXPECT_EQ(tag.Extra("TRACKTOTAL"), "<absent>") << "carried in TRCK";
    EXPECT_EQ(tag.Extra("COVERARTMIME"), "<absent>") << "carried in the picture";

    ASSERT_EQ(tag.pictures.size(), 2u);
    EXPECT_EQ(tag.pictures[0].type, 3);
    EXPECT_EQ(tag.pictures[0].mime, "image/png");
    EXPECT_EQ(tag.pictures[0].description, "Front");
    EXPECT_EQ(tag.pictures[0].data, TinyPng());
    EXPECT_EQ(tag.pictures[1].type, 3);
    EXPECT_EQ(tag.pictures[1].mime, "image/jpeg");
    EXPECT_EQ(tag.pictures[1].data, rich::kJpeg);
}

TEST_F(TagCopy, TheAudioAndItsInformationFrameFollowTheTagUnchanged) {
    const std::string mp3 = CopyOfPlain("decoded.mp3");
    ASSERT_TRUE(tags::CopyTags(Source(), mp3).Complete());

    const Mp3Report before = InspectMp3(Plain()), after = InspectMp3(mp3);
    ASSERT_TRUE(before.ok) << before.error;
    ASSERT_TRUE(after.ok) << after.error;
    EXPECT_TRUE(after.hasInfoFrame);
    EXPECT_EQ(after.infoFrameCount, before.infoFrameCount);
    EXPECT_EQ(after.encoderDelay, before.encoderDelay);
    EXPECT_EQ(after.encoderPadding, before.encoderPadding);
    EXPECT_EQ(after.headerFrames, before.headerFrames);
    EXPECT_EQ(after.frames, before.frames) << "the decoded length";
    EXPECT_TRUE(after.pcm == before.pcm) << "the decoded samples";

    // The information frame is the very first thing after the tag.
    const auto bytes = ReadBytes(mp3), plain = ReadBytes(Plain());
    ASSERT_GT(bytes.size(), 10u);
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "ID3");
    const size_t tagEnd = 10 + (size_t(bytes[6]) << 21 | size_t(bytes[7]) << 14 |
                                size_t(bytes[8]) << 7 | size_t(bytes[9]));
    ASSERT_EQ(bytes.size(), tagEnd + plain.size());
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), bytes.begin() + long(tagEnd)));
}

TEST_F(TagCopy, KeepsTheFileModeAndLeavesNoTemporaryFile) {
    fs::create_directories(*dir_ / "mode");
    const std::string mp3 = CopyOfPlain("mode/song.mp3");
    ASSERT_EQ(::chmod(mp3.c_str(), 0640), 0);
    ASSERT_TRUE(tags::CopyTags(Source(), mp3).Complete());
    struct stat info {};
    ASSERT_EQ(::stat(mp3.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(*dir_ / "mode"), fs::directory_iterator()), 1);
}

TEST_F(TagCopy, AFailureSaysSoAndLeavesTheMp3AsItWas) {
    // A source TagLib cannot read, and an MP3 that is not there.
    WriteText(*dir_ / "notogg.ogg", "not an Ogg file");
    const std::string mp3 = CopyOfPlain("untouched.mp3");
    const tags::TagCopyReport unreadable = tags::CopyTags(*dir_ / "notogg.ogg", mp3);
    ASSERT_EQ(unreadable.problems.size(), 1u);
    EXPECT_EQ(unreadable.problems[0].subject, "the tags");
    EXPECT_EQ(ReadBytes(mp3), ReadBytes(Plain()));

    const tags::TagCopyReport missing = tags::CopyTags(Source(), *dir_ / "none/missing.mp3");
    ASSERT_EQ(missing.problems.size(), 1u);
    EXPECT_NE(missing.problems[0].reason.find("cannot read the MP3 file"), std::string::npos)
        << missing.problems[0].reason;
    EXPECT_EQ(missing.fieldsCopied, 0);
    EXPECT_FALSE(fs::exists(*dir_ / "none"));
}

// Fields that taggers commonly write, each carried without a complaint.
TEST(TagCopyFields, CommonFieldsAreAllCarried) {
    TempFolder dir;
    const std::vector<std::string> comments = {
        "ARRANGER=Arr",
        "PRODUCER=Prod",
        "ENGINEER=Eng",
        "MIXER=Mix",
        "LYRICS=Line one\nLine two",
        "BPM=128",
        "COMPILATION=1",
        "ORIGINALDATE=1999",
        "ARTISTSORT=Artist, The",
        "ALBUMSORT=Album",
        "TITLESORT=Title",
        "ARTISTWEBPAGE=https://example.org",
        "MUSICBRAINZ_TRACKID=0b5a4d5e-1111-2222-3333-444455556666",
        "MUSICBRAINZ_ALBUMID=1b5a4d5e-1111-2222-3333-444455556666",
        "GENRE=Synthwave",
        "GENRE=Vaporwave",
        "DATE=2021-05-04T10:20",
        "LABEL=Label",
        "ISRC=GBAYE0000001",
        "COPYRIGHT=(c) 2021",
        "ORGANIZATION=Org",
        "PERFORMER=Perf",
        "LANGUAGE=eng",
        "DESCRIPTION=Described",
        "RELEASEDATE=2021-06-01",
        "DISCSUBTITLE=Sub",
        "COMMENT=one",
        "COMMENT=two",
        "CONDUCTOR=Cond",
        "REMIXER=Remix",
        "LYRICIST=Lyr",
        "ENCODEDBY=Enc",
    };
    OggSpec spec{44100, 1, 0.3};
    spec.comments = comments;
    ASSERT_TRUE(WriteOgg(dir / "a.ogg", spec));
    TaskHarness h;
    ASSERT_EQ(h.Build({dir / "a.ogg"}, dir / "out/"), 1u);
    task::TaskOptions options = TaskHarness::Fast();
    options.copyTags = false;
    h.Run(options);
    const tags::TagCopyReport report = tags::CopyTags(dir / "a.ogg", dir / "out/a.mp3");
    for (const auto& p : report.problems)
        ADD_FAILURE() << p.subject << ": " << p.reason;
    EXPECT_EQ(report.fieldsCopied, int(comments.size()) + 1);
    const Id3Readback tag = ReadId3v2(dir / "out/a.mp3");
    ASSERT_TRUE(tag.ok) << tag.error;
    EXPECT_EQ(tag.Frame("TCON"), "Synthwave; Vaporwave");
    EXPECT_EQ(tag.Frame("TIME"), "1020");
    EXPECT_EQ(tag.Frame("USLT"), "Line one\nLine two");
    EXPECT_EQ(tag.Frame("TSOP"), "Artist, The");
    EXPECT_EQ(tag.Comment(), "one\ntwo\nDescribed") << "a comment that players show";
    EXPECT_EQ(tag.Extra("COMMENT"), "<absent>");
    EXPECT_EQ(tag.Frame("TPUB"), "Label; Org");
    EXPECT_EQ(tag.Extra("RELEASEDATE"), "2021-06-01") << "ID3v2.3 has no release-date frame";
    EXPECT_EQ(tag.Extra("MUSICBRAINZ ALBUM ID"), "1b5a4d5e-1111-2222-3333-444455556666");
}

} // namespace
} // namespace tavora::testing
