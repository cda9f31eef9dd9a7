#include "tags/PictureBlock.h"
#include "tags/CommentScan.h"
#include "tests/tags/TagFixture.h"

#include <gtest/gtest.h>

namespace tavora::tags {
namespace {

using testing::Base64;
using testing::PictureBlock;
using testing::TinyPng;

TEST(Base64, DecodesEveryTailLengthAndRejectsWhatIsNotBase64) {
    const std::string bytes = "\x00\xFFza\x80\x7F";
    for (size_t n = 0; n <= bytes.size(); ++n) {
        const std::string part = bytes.substr(0, n);
        EXPECT_EQ(DecodeBase64(Base64(part)), part) << n;
    }
    EXPECT_EQ(DecodeBase64("aGVs\nbG8="), "hello") << "line breaks are skipped";
    EXPECT_EQ(DecodeBase64("aGVsbG8"), "hello") << "padding may be left out";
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

    for (size_t n = 0; n < block.size(); ++n)
        EXPECT_FALSE(ParsePictureBlock(block.substr(0, n))) << "cut at " << n;
    // A length that would wrap a 32-bit position must not pass.
    std::string wrapping = block;
    wrapping.replace(4, 4, "\xFF\xFF\xFF\xF0");
    EXPECT_FALSE(ParsePictureBlock(wrapping));
    // An unknown picture type becomes "other".
    EXPECT_EQ(ParsePictureBlock(PictureBlock(99, "image/png", "", "x"))->type, 0);
}

TEST(PictureBlock, SniffsTheCommonImageTypes) {
    EXPECT_EQ(SniffImageMime(TinyPng()), "image/png");
    EXPECT_EQ(SniffImageMime("\xFF\xD8\xFF\xE0rest"), "image/jpeg");
    EXPECT_EQ(SniffImageMime("GIF89a..."), "image/gif");
    EXPECT_EQ(SniffImageMime(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)), "image/webp");
    EXPECT_EQ(SniffImageMime("??"), "image/");
}

std::string Le32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

TEST(CommentScan, SplitsEntriesAndStopsAtLengthsPastTheEnd) {
    std::string packet = std::string("\x03vorbis", 7) + Le32(3) + "abc" + Le32(5);
    for (const std::string entry : {"Title=A=B", "noequals", "=empty name", "x~y=tilde"})
        packet += Le32(static_cast<uint32_t>(entry.size())) + entry;
    const CommentScan scan = ScanCommentPacket(packet + Le32(1000) + "short");
    ASSERT_TRUE(scan.ok);
    ASSERT_EQ(scan.entries.size(), 4u) << "the fifth entry claims more bytes than there are";
    EXPECT_TRUE(scan.entries[0].hasName);
    EXPECT_EQ(scan.entries[0].name, "TITLE");
    EXPECT_EQ(scan.entries[0].value, "A=B");
    for (size_t i = 1; i < 4; ++i)
        EXPECT_FALSE(scan.entries[i].hasName) << i;
    EXPECT_EQ(scan.entries[1].name, "noequals");

    EXPECT_FALSE(ScanCommentPacket("\x01vorbis").ok);
    EXPECT_FALSE(ScanCommentPacket(std::string("\x03vorbis", 7) + Le32(99) + "abc").ok);
}

} // namespace
} // namespace tavora::tags
