/*
 * Unit tests for the pieces the tag copy is built from. They cover Base64 decoding, picture-block
 * parsing, image-type sniffing, and scanning a comment packet into entries. They also cover the
 * size limits of picture intake, the capped lists of TagCopyReport, UTF-8 detection with Latin-1
 * conversion, and reading and adjusting ReplayGain values. Each test calls one function or class
 * directly on input built in memory, with no audio files involved.
 */
#include "tags/PictureBlock.h"
#include "tags/CommentScan.h"
#include "tags/PictureIntake.h"
#include "tags/ReplayGain.h"
#include "tags/TextEncoding.h"
#include "tests/tags/TagFixture.h"

#include <gtest/gtest.h>

namespace tavora::tags {
namespace {

using testing::Base64;
using testing::PictureBlock;
using testing::TinyPng;

TEST(Base64, DecodesEveryTailLengthAndRejectsWhatIsNotBase64) {
    const std::string bytes = "\x00\xFFza\x80\x7F";
    // Prefixes of 0 to 6 bytes hit each Base64 tail (no padding, one '=', two '=') at least twice,
    // with zero and high bytes in the data.
    for (size_t n = 0; n <= bytes.size(); ++n) {
        const std::string part = bytes.substr(0, n);
        EXPECT_EQ(DecodeBase64(Base64(part)), part) << n;
    }
    EXPECT_EQ(DecodeBase64("aGVs\nbG8="), "hello") << "line breaks are skipped";
    EXPECT_EQ(DecodeBase64("aGVsbG8"), "hello") << "padding may be left out";
    // Refused in turn: a character outside the alphabet, a lone character too short for a byte,
    // data after the padding, and too much padding.
    for (const char* bad : {"aGVs$G8=", "a", "aGVsbG8=x", "aGVsbG8===="})
        EXPECT_FALSE(DecodeBase64(bad)) << bad;
}

TEST(PictureBlock, ParsesAWholeBlockAndRefusesEveryCutOrOverlongOne) {
    const std::string block = PictureBlock(4, "image/png", "Back ü", TinyPng());
    const auto picture = ParsePictureBlock(block);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->type, 4);
    EXPECT_EQ(picture->mimeType, "image/png");
    EXPECT_EQ(picture->description, "Back ü");
    EXPECT_EQ(picture->data, TinyPng());

    // Every proper prefix must fail, so each length field and the end of the picture data are
    // checked against the block size.
    for (size_t n = 0; n < block.size(); ++n)
        EXPECT_FALSE(ParsePictureBlock(block.substr(0, n))) << "cut at " << n;
    // A length that would wrap a 32-bit position must not pass.
    std::string wrapping = block;
    // The four bytes at offset 4 become a length just under 2^32.
    wrapping.replace(4, 4, "\xFF\xFF\xFF\xF0");
    EXPECT_FALSE(ParsePictureBlock(wrapping));
    // An unknown picture type becomes "other".
    EXPECT_EQ(ParsePictureBlock(PictureBlock(99, "image/png", "", "x"))->type, 0);
}

TEST(PictureBlock, SniffsTheCommonImageTypes) {
    EXPECT_EQ(SniffImageMime(TinyPng()), "image/png");
    EXPECT_EQ(SniffImageMime("\xFF\xD8\xFF\xE0rest"), "image/jpeg");
    EXPECT_EQ(SniffImageMime("GIF89a..."), "image/gif");
    // The explicit length keeps the embedded zero bytes, which would otherwise cut the string
    // short.
    EXPECT_EQ(SniffImageMime(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)), "image/webp");
    // Data matching no known signature gives the bare "image/" prefix.
    EXPECT_EQ(SniffImageMime("??"), "image/");
}

// Lowest byte first: 5 gives the bytes 05 00 00 00.
std::string Le32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

TEST(CommentScan, SplitsEntriesAndStopsAtLengthsPastTheEnd) {
    // The 7-byte header, a 3-byte vendor string, then a count of 5 entries, of which only four
    // follow whole.
    std::string packet = std::string("\x03vorbis", 7) + Le32(3) + "abc" + Le32(5);
    for (const std::string entry : {"Title=A=B", "noequals", "=empty name", "x~y=tilde"})
        packet += Le32(static_cast<uint32_t>(entry.size())) + entry;
    // The fifth entry claims 1000 bytes with only 5 left; the scan still succeeds and keeps the
    // four entries before it.
    const CommentScan scan = ScanCommentPacket(packet + Le32(1000) + "short");
    ASSERT_TRUE(scan.ok);
    ASSERT_EQ(scan.entries.size(), 4u) << "the fifth entry claims more bytes than there are";
    EXPECT_TRUE(scan.entries[0].hasName);
    // The name is upper-cased and split at the first '=', so "Title=A=B" gives TITLE and "A=B".
    EXPECT_EQ(scan.entries[0].name, "TITLE");
    EXPECT_EQ(scan.entries[0].value, "A=B");
    // No '=', an empty name, or a '~' in the name each leave an entry without a name.
    for (size_t i = 1; i < 4; ++i)
        EXPECT_FALSE(scan.entries[i].hasName) << i;
    EXPECT_EQ(scan.entries[1].name, "noequals");

    // Refused: the wrong packet type, then a vendor length of 99 over a 3-byte string.
    EXPECT_FALSE(ScanCommentPacket("\x01vorbis").ok);
    EXPECT_FALSE(ScanCommentPacket(std::string("\x03vorbis", 7) + Le32(99) + "abc").ok);
}

// An image of n bytes that sniffs as PNG.
std::string PngOf(size_t n) {
    std::string data = TinyPng();
    // resize pads with 'p' after the PNG bytes, so the pictures differ only in size.
    data.resize(n, 'p');
    return data;
}

// The limits at a thousandth of their size, so that the sanitizers decode the
// pictures in moments; the real ones are checked below.
TEST(PictureIntake, RefusesAPictureOverItsLimitAndStopsOnceTheTotalWouldBePassed) {
    constexpr size_t KiB = 1024;
    TagCopyReport report;
    // Limits of 16 KiB per picture and 32 KiB in all. Pictures 1 and 2 are one byte over 16 KiB
    // and refused. Pictures 3 (16 KiB) and 4 (12 KiB) are kept, 28 KiB in total. Picture 5 would
    // make 33 KiB and is refused. Picture 6 would fit, yet is refused as well, because intake
    // stops at the first picture that would pass the total. The numbers count both kinds of
    // picture in arrival order.
    PictureIntake intake(report, {16 * KiB, 32 * KiB});
    intake.TakeCoverArt(Base64(PngOf(16 * KiB + 1)));                                // 1
    intake.TakeBlock(Base64(PictureBlock(3, "image/png", "", PngOf(16 * KiB + 1)))); // 2
    intake.TakeCoverArt(Base64(PngOf(16 * KiB)));                                    // 3
    intake.TakeBlock(Base64(PictureBlock(3, "image/png", "", PngOf(12 * KiB))));     // 4
    intake.TakeCoverArt(Base64(PngOf(5 * KiB)));                                     // 5
    intake.TakeCoverArt(Base64(TinyPng()));                                          // 6
    const std::vector<Picture> pictures = intake.Finish();
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].data.size(), 16 * KiB);
    EXPECT_EQ(pictures[1].data.size(), 12 * KiB);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"picture 1 (COVERART)", "larger than 16 KiB"},
        {"picture 2 (METADATA_BLOCK_PICTURE)", "larger than 16 KiB"},
        {"picture 5 (COVERART)", "the pictures of one tag would pass 32 KiB"},
        {"picture 6 (COVERART)", "the pictures of one tag would pass 32 KiB"},
    };
    ASSERT_EQ(report.problems.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(report.problems[i].subject, expected[i].first);
        EXPECT_EQ(report.problems[i].reason, expected[i].second);
    }
}

TEST(PictureIntake, TheRealLimitsAre16And32MiB) {
    constexpr size_t MiB = size_t(1) << 20;
    EXPECT_EQ(kMaxPictureBytes, 16 * MiB);
    EXPECT_EQ(kMaxPicturesBytes, 32 * MiB);
    // Base64 of zero bytes, one byte past the limit: refused before decoding.
    TagCopyReport report;
    PictureIntake intake(report);
    // (16 MiB + 3) / 3 rounds up to whole groups of four 'A' characters, 22369624 in all, which
    // decode to more than 16 MiB of zero bytes.
    intake.TakeCoverArt(std::string((16 * MiB + 3) / 3 * 4, 'A'));
    EXPECT_TRUE(intake.Finish().empty());
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].reason, "larger than 16 MiB");
}

TEST(TagCopyReport, NamesTenOfEachKindAndCountsTheRest) {
    TagCopyReport report;
    // 25 problems and 11 notes: the first ten of each are kept and the rest only counted, 15 and
    // 1.
    for (int i = 0; i < 25; ++i) {
        const std::string n = std::to_string(i);
        report.AddProblem(std::string("p").append(n), "r");
        if (i < 11)
            report.AddNote(std::string("n").append(n));
    }
    ASSERT_EQ(report.problems.size(), 10u);
    EXPECT_EQ(report.problems.back().subject, "p9");
    EXPECT_EQ(report.moreProblems, 15);
    EXPECT_EQ(report.notes.size(), 10u);
    EXPECT_EQ(report.moreNotes, 1);
    // A report that has problems is not Complete.
    EXPECT_FALSE(report.Complete());
}

TEST(TextEncoding, TellsUtf8FromLatin1) {
    for (const char* good : {"", "plain", "Café", "東京", "\xF0\x9F\x8E\xB5"})
        EXPECT_TRUE(IsUtf8(good)) << good;
    // Byte sequences that are not well-formed UTF-8; the first is the Latin-1 form of "Café".
    for (const char* bad :
         {"Caf\xE9", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE6\x9D", "\x80"})
        EXPECT_FALSE(IsUtf8(bad)) << bad;
    // Each byte becomes the code point of the same value, so \xFF is ÿ and \xA0 is U+00A0.
    EXPECT_EQ(Latin1ToUtf8("Caf\xE9 \xFF\xA0"), "Café ÿ\u00A0");
}

TEST(ReplayGain, ReadsTheFormsTaggersWrite) {
    // A gain may carry a sign, surrounding spaces and a dB suffix in either case. A decimal comma,
    // words and empty text are refused. Only 0.988 also reads as a peak; the bare but negative
    // -0.1 does not.
    const struct {
        const char* text;
        std::optional<double> gain, peak;
    } cases[] = {
        {"-6.50 dB", -6.5, std::nullopt},
        {"+1.2 dB", 1.2, std::nullopt},
        {"3 db", 3.0, std::nullopt},
        {" -0.5dB ", -0.5, std::nullopt},
        {"0.988", 0.988, 0.988},
        {"1,5 dB", std::nullopt, std::nullopt},
        {"loud", std::nullopt, std::nullopt},
        {"-0.1", -0.1, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseGainDb(c.text), c.gain) << c.text;
        EXPECT_EQ(ParsePeak(c.text), c.peak) << c.text;
    }
}

TEST(ReplayGain, AValueThatCannotFollowTheLevelIsLeftOutAndNamed) {
    SourceFields fields;
    fields.Add("REPLAYGAIN_TRACK_GAIN", "loud");
    fields.Add("REPLAYGAIN_TRACK_PEAK", "0.5");
    TagCopyReport report;
    // With 0.5 passed in, the peak 0.5 becomes 0.250000, written with six decimals. The gain
    // "loud" cannot be parsed, so it is removed and reported as a problem.
    AdjustReplayGain(fields, {0.5}, report);
    EXPECT_EQ(fields.Find("REPLAYGAIN_TRACK_GAIN"), nullptr);
    ASSERT_NE(fields.Find("REPLAYGAIN_TRACK_PEAK"), nullptr);
    EXPECT_EQ(*fields.Find("REPLAYGAIN_TRACK_PEAK"), std::vector<std::string>{"0.250000"});
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].subject, "the field REPLAYGAIN_TRACK_GAIN");
    EXPECT_EQ(report.notes.size(), 1u);
}

} // namespace
} // namespace tavora::tags
