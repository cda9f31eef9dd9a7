// The tag writer on real encoder output, read back with libmpg123.
#include "tags/TagCopy.h"
#include "tests/support/Mp3Analysis.h"
#include "tests/support/OggFixture.h"
#include "tests/tags/Id3Readback.h"
#include "tests/tags/TagFixture.h"
#include "tests/task/TaskHarness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavora::testing {
namespace {

namespace fs = std::filesystem;

// One rich source and its MP3 converted without tags, shared by the tests.
class TagCopy : public ::testing::Test {
protected:
    // Runs once per suite: it writes the rich Ogg source and converts it with copyTags off, so
    // Plain() is an MP3 with no tag that each test copies before tagging. dir_ is held on the heap
    // so the folder lasts across all tests until TearDownTestSuite deletes it.
    static void SetUpTestSuite() {
        dir_ = new TempFolder;
        OggSpec spec{44100, 2, 1.5};
        spec.comments = rich::Comments();
        ASSERT_TRUE(WriteOgg(*dir_ / "rich.ogg", spec));
        TaskHarness h;
        // Build returns how many files it took; exactly the one source must be taken.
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
        // overwrite_existing resets a file of the same name, so each call starts again from the
        // untagged bytes.
        fs::copy_file(Plain(), path, fs::copy_options::overwrite_existing);
        return path;
    }

    struct Tagged {
        tags::TagCopyReport report;
        Id3Readback tag;
        std::string mp3;
    };
    // A source of these comments, its tags copied onto a fresh copy of the plain MP3.
    Tagged TagWith(const std::string& name, const std::vector<std::string>& comments) {
        // Mono and 0.1 s, since only the comments matter: CopyTags takes tags from this source and
        // writes them onto a copy of the plain MP3 made from the rich one.
        OggSpec spec{44100, 1, 0.1};
        spec.comments = comments;
        EXPECT_TRUE(WriteOgg(*dir_ / (name + ".ogg"), spec));
        const std::string mp3 = CopyOfPlain(name + ".mp3");
        // A braced initialiser evaluates left to right, so ReadId3v2 reads the file only after
        // CopyTags has written it.
        Tagged t{tags::CopyTags(*dir_ / (name + ".ogg"), mp3), ReadId3v2(mp3), mp3};
        EXPECT_TRUE(t.tag.ok) << t.tag.error;
        return t;
    }

    static TempFolder* dir_;
};
TempFolder* TagCopy::dir_ = nullptr;

// The text a reader shows for key: a frame id, "TXXX:" and a description,
// "COMM" for the comment without a description, or "raw:" and the id of a
// frame libmpg123 does not report.
std::string Shown(const Id3Readback& tag, const std::string& mp3, const std::string& key) {
    // rfind(prefix, 0) == 0 tests for a prefix. For example, "TXXX:WORK" looks up the TXXX frame
    // whose description is WORK.
    if (key.rfind("raw:", 0) == 0)
        return RawLatin1Frame(mp3, key.substr(4));
    if (key.rfind("TXXX:", 0) == 0)
        return tag.Extra(key.substr(5));
    if (key == "COMM")
        return tag.Comment();
    return tag.Frame(key);
}

TEST_F(TagCopy, EveryValueLandsInTheFrameThatPlayersRead) {
    // DATE=2024-05-06T10:20:30 gives TYER 2024, TDAT 0605 (day, then month) and TIME 1020 (hour,
    // then minute), dropping the seconds with a note. The expected IPLS text is role and names in
    // zero-separated pairs, and its length of 40 is given explicitly so the inner zeros are kept.
    const struct {
        const char* what;
        std::vector<std::string> comments;
        std::vector<std::pair<std::string, std::string>> frames; // key, text shown
        // Compared as a whole, so the notes must match in count, wording and order.
        std::vector<std::string> notes;
    } cases[] = {
        {"two artists",
         {"ARTIST=First Artist", "ARTIST=Second Artist"},
         {{"TPE1", "First Artist; Second Artist"}},
         {}},
        {"three genres", {"GENRE=A", "GENRE=B", "GENRE=C"}, {{"TCON", "A; B; C"}}, {}},
        {"two comments",
         {"COMMENT=one", "COMMENT=two"},
         {{"COMM", "one\ntwo"}, {"TXXX:COMMENT", "<absent>"}},
         {}},
        {"a description", {"DESCRIPTION=Described"}, {{"COMM", "Described"}}, {}},
        {"lyrics", {"LYRICS=La la\nLa"}, {{"USLT", "La la\nLa"}}, {}},
        {"unsynced lyrics",
         {"UNSYNCEDLYRICS=Words"},
         {{"USLT", "Words"}, {"TXXX:UNSYNCEDLYRICS", "<absent>"}},
         {}},
        {"an organization",
         {"ORGANIZATION=Label One"},
         {{"TPUB", "Label One"}, {"TXXX:ORGANIZATION", "<absent>"}},
         {}},
        {"a label named twice", {"LABEL=L", "ORGANIZATION=L"}, {{"TPUB", "L"}}, {}},
        {"a year", {"YEAR=1999"}, {{"TYER", "1999"}, {"TXXX:YEAR", "<absent>"}}, {}},
        {"a year beside a date",
         {"DATE=2001", "YEAR=1999"},
         {{"TYER", "2001"}, {"TXXX:YEAR", "1999"}},
         {}},
        {"a date with seconds",
         {"DATE=2024-05-06T10:20:30"},
         {{"TYER", "2024"}, {"TDAT", "0605"}, {"TIME", "1020"}},
         {"Kept the field DATE without its seconds, which ID3v2.3 cannot hold."}},
        {"an original date",
         {"ORIGINALDATE=1999-05-04"},
         {{"TORY", "1999"}},
         {"Kept the field ORIGINALDATE as \"1999\", all of it that ID3v2.3 can hold."}},
        {"a date that is not ISO 8601",
         {"DATE=May 2020"},
         {{"TXXX:DATE", "May 2020"}, {"TYER", "<absent>"}},
         {}},
        {"Picard's names",
         {"KEY=Am", "WEBSITE=https://example.org", "ENCODERSETTINGS=-V2", "MOVEMENT=2",
          "MOVEMENTTOTAL=4", "GROUPING=Set", "WORK=Opus 1", "MUSICBRAINZ_WORKID=w-1",
          "ACOUSTID_ID=a-1"},
         {{"TKEY", "Am"},
          {"TSSE", "-V2"},
          {"raw:MVIN", "2/4"},
          {"TIT1", "Set"},
          {"TXXX:WORK", "Opus 1"},
          {"TXXX:MusicBrainz Work Id", "w-1"},
          {"TXXX:Acoustid Id", "a-1"},
          {"TXXX:KEY", "<absent>"}},
         {}},
        {"involved people and musicians",
         {"ARRANGER=Arr", "PERFORMER:GUITAR=G1", "PERFORMER:GUITAR=G2", "PRODUCER=Prod"},
         {{"raw:IPLS", std::string("GUITAR\0G1; G2\0ARRANGER\0Arr\0PRODUCER\0Prod", 40)}},
         {}},
        {"a Latin-1 value",
         {"ARTIST=Caf\xE9 Ol\xE9", "TITLE=Plain"},
         {{"TPE1", "Café Olé"}, {"TIT2", "Plain"}},
         {"Read the field ARTIST as Latin-1: it is not UTF-8."}},
    };
    int n = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // Each case writes its own files, case1, case2 and so on, so no case sees another's tag.
        const Tagged t = TagWith("case" + std::to_string(++n), test.comments);
        for (const auto& p : t.report.problems)
            ADD_FAILURE() << p.subject << ": " << p.reason;
        // Every comment entry counts, even when several merge into one frame, plus one for the
        // ENCODER entry.
        EXPECT_EQ(t.report.fieldsCopied, int(test.comments.size()) + 1) << "and ENCODER";
        EXPECT_EQ(t.report.notes, test.notes);
        for (const auto& [key, text] : test.frames)
            EXPECT_EQ(Shown(t.tag, t.mp3, key), text) << key;
        // Wherever a COMM or USLT frame exists, it must have an empty description and the language
        // "eng".
        for (const char* id : {"COMM", "USLT"})
            if (const auto* frame = t.tag.FrameOf(id)) {
                EXPECT_EQ(frame->description, "") << id;
                EXPECT_EQ(frame->lang, "eng") << id;
            }
    }
}

TEST_F(TagCopy, EveryPictureHasItsOwnDescriptionAndCoverArtItsOwnMimeType) {
    const std::string png = TinyPng(), jpeg = rich::kJpeg;
    // COVERARTMIME and COVERARTDESCRIPTION apply to the COVERART just before them; the last
    // COVERART is followed by neither.
    const Tagged t = TagWith(
        "pictures", {"METADATA_BLOCK_PICTURE=" + Base64(PictureBlock(3, "image/png", "Front", png)),
                     "METADATA_BLOCK_PICTURE=" + Base64(PictureBlock(4, "image/png", "Front", png)),
                     "COVERART=" + Base64(jpeg), "COVERARTMIME=image/jpeg",
                     "COVERARTDESCRIPTION=Front", "COVERART=" + Base64(png),
                     "COVERARTMIME=image/png", "COVERARTDESCRIPTION=", "COVERART=" + Base64(png)});
    for (const auto& p : t.report.problems)
        ADD_FAILURE() << p.subject << ": " << p.reason;
    EXPECT_EQ(t.report.picturesCopied, 5);
    ASSERT_EQ(t.tag.pictures.size(), 5u);
    // Repeated descriptions get a counter: the second and third "Front" become "Front (2)" and
    // "Front (3)", and the second empty one becomes "(2)". Cover art takes type 3, while the
    // second block keeps its own type 4.
    const struct {
        int type;
        const char* mime;
        const char* description;
        const std::string& data;
    } expected[] = {
        {3, "image/png", "Front", png},       {4, "image/png", "Front (2)", png},
        {3, "image/jpeg", "Front (3)", jpeg}, {3, "image/png", "", png},
        {3, "image/png", "(2)", png},
    };
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.tag.pictures[i].type, expected[i].type);
        EXPECT_EQ(t.tag.pictures[i].mime, expected[i].mime);
        EXPECT_EQ(t.tag.pictures[i].description, expected[i].description);
        // Compared with EXPECT_TRUE on ==, so a mismatch does not print the image bytes.
        EXPECT_TRUE(t.tag.pictures[i].data == expected[i].data);
    }
}

TEST_F(TagCopy, TheSourceIsOnlyRead) {
    // Non-blocking, so once the queued events are drained, read fails instead of waiting and the
    // loop below ends.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Only close events are watched. IN_CLOSE_WRITE would mean the source was opened for writing;
    // IN_CLOSE_NOWRITE shows it was opened and closed read-only.
    ASSERT_GE(::inotify_add_watch(watch, Source().c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE), 0);
    ASSERT_TRUE(tags::CopyTags(Source(), CopyOfPlain("readonly.mp3")).Complete());
    // Aligned for inotify_event because events are read by casting pointers into this buffer.
    alignas(inotify_event) char buffer[4096];
    bool closedAfterReading = false;
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            EXPECT_FALSE(event->mask & IN_CLOSE_WRITE) << "the source was opened for writing";
            closedAfterReading = closedAfterReading || (event->mask & IN_CLOSE_NOWRITE);
            // Each event is a fixed header followed by len bytes of name, so the next event starts
            // after both.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    ::close(watch);
    EXPECT_TRUE(closedAfterReading);
}

TEST_F(TagCopy, AnMp3NameAsLongAsTheFileSystemAllowsGetsItsTags) {
    // Names of 200 to 255 bytes; 255 is the usual limit for a single name on Linux file systems.
    for (size_t length : {200u, 243u, 250u, 255u}) {
        SCOPED_TRACE(length);
        TempFolder folder;
        const std::string mp3 = folder / (std::string(length - 4, 'n') + ".mp3");
        fs::copy_file(Plain(), mp3);
        const tags::TagCopyReport report = tags::CopyTags(Source(), mp3);
        for (const auto& p : report.problems)
            ADD_FAILURE() << p.subject << ": " << p.reason;
        EXPECT_EQ(ReadId3v2(mp3).Frame("TIT2"), rich::kTitle);
        // Exactly one entry afterwards: the MP3 itself, with no temporary file left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()),
                  1);
    }
}

TEST_F(TagCopy, ACopyLeftByAKilledRunIsRemovedAndALiveOneKept) {
    TempFolder folder;
    // Two names in the form the tag step gives its temporary copies, and one in another form.
    const std::string stale = folder / ".tavora-tags-Ab3xYz", live = folder / ".tavora-tags-Q1w2E3",
                      other = folder / ".song.mp3.keep";
    for (const std::string& path : {stale, live, other})
        ASSERT_TRUE(WriteText(path, "a tagged copy, half written"));
    // A lane of another run is still writing this one: it holds the lock.
    const int held = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const std::string mp3 = folder / "song.mp3";
    fs::copy_file(Plain(), mp3);
    EXPECT_TRUE(tags::CopyTags(Source(), mp3).Complete());
    // The unlocked copy counts as left by a killed run and is removed; the locked one is kept.
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(other)) << "not a name the tag step gives";
    EXPECT_EQ(ReadId3v2(mp3).Frame("TIT2"), rich::kTitle);
    ::close(held);
}

TEST_F(TagCopy, EveryFieldAndPictureReadsBackFromAnId3v23Tag) {
    const std::string mp3 = CopyOfPlain("tagged.mp3");
    const tags::TagCopyReport report = tags::CopyTags(Source(), mp3);
    for (const auto& p : report.problems)
        ADD_FAILURE() << p.subject << ": " << p.reason;
    EXPECT_EQ(report.fieldsCopied, rich::kFieldEntries + 1) << "and the fixture's ENCODER";
    EXPECT_EQ(report.picturesCopied, 2);
    // One empty source field is skipped rather than written to the tag.
    EXPECT_EQ(report.emptyFieldsSkipped, 1);

    const Id3Readback tag = ReadId3v2(mp3);
    ASSERT_TRUE(tag.ok) << tag.error;
    // The tag must be ID3v2.3, the only version RawLatin1Frame accepts.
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
    // EXPECT_TRUE on == keeps the long comment out of a failure message, which shows only its
    // size.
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

    // InspectMp3 decodes both files; every count and every sample must match, so the tag changed
    // nothing the decoder sees.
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
    // The same synchsafe size as in RawLatin1Frame; tagEnd is the offset of the first byte after
    // the tag.
    const size_t tagEnd = 10 + (size_t(bytes[6]) << 21 | size_t(bytes[7]) << 14 |
                                size_t(bytes[8]) << 7 | size_t(bytes[9]));
    // The file is exactly the tag followed by the whole plain MP3, byte for byte, so nothing after
    // the tag was rewritten.
    ASSERT_EQ(bytes.size(), tagEnd + plain.size());
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), bytes.begin() + long(tagEnd)));
}

TEST_F(TagCopy, KeepsTheFileModeAndLeavesNoTemporaryFile) {
    // A folder of its own, so the count of entries below sees only this MP3.
    fs::create_directories(*dir_ / "mode");
    const std::string mp3 = CopyOfPlain("mode/song.mp3");
    // The permission bits must survive the rewrite; only those bits of st_mode are compared.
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
    // An unreadable source yields a single problem about the tags and leaves the MP3 exactly as
    // copied.
    const tags::TagCopyReport unreadable = tags::CopyTags(*dir_ / "notogg.ogg", mp3);
    ASSERT_EQ(unreadable.problems.size(), 1u);
    EXPECT_EQ(unreadable.problems[0].subject, "the tags");
    EXPECT_EQ(ReadBytes(mp3), ReadBytes(Plain()));

    // The MP3's folder does not exist: CopyTags reports it, counts no fields and must not create
    // the folder.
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
    // Fields that taggers commonly write, some repeated and some overlapping in meaning. The test
    // builds its own source and conversion instead of using the suite's shared MP3.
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
    // Repeated GENRE values are joined with "; " in one frame.
    EXPECT_EQ(tag.Frame("TCON"), "Synthwave; Vaporwave");
    // DATE with hour and minute gives TIME 1020, hour then minute.
    EXPECT_EQ(tag.Frame("TIME"), "1020");
    EXPECT_EQ(tag.Frame("USLT"), "Line one\nLine two");
    EXPECT_EQ(tag.Frame("TSOP"), "Artist, The");
    // Both COMMENT values and DESCRIPTION merge, in that order and separated by newlines, into the
    // one comment without a description.
    EXPECT_EQ(tag.Comment(), "one\ntwo\nDescribed") << "a comment that players show";
    EXPECT_EQ(tag.Extra("COMMENT"), "<absent>");
    // LABEL and ORGANIZATION differ here, so both land in TPUB; with equal values, as in "a label
    // named twice", only one is kept.
    EXPECT_EQ(tag.Frame("TPUB"), "Label; Org");
    EXPECT_EQ(tag.Extra("RELEASEDATE"), "2021-06-01") << "ID3v2.3 has no release-date frame";
    EXPECT_EQ(tag.Extra("MusicBrainz Album Id"), "1b5a4d5e-1111-2222-3333-444455556666")
        << "as Picard spells it";
}

} // namespace
} // namespace tavora::testing
