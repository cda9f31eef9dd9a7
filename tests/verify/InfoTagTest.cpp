// The cheap Info tag reader, held against the tests' own frame walk and libmpg123.
#include "verify/InfoTag.h"
#include "tests/support/Mp3Analysis.h"
#include "tests/verify/VerifyFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace tavora::testing {
namespace {

// One conversion to test. samplesPerFrame is the expected Layer III figure: 1152 at MPEG-1 rates
// and 576 at the lower MPEG-2 and 2.5 rates.
struct Kind {
    const char* name;
    OggSpec spec;
    uint32_t rate; // 0: automatic
    int kbps;
    int samplesPerFrame;
};

// Each kind is converted with its bit rate and, if rate is set, its frequency. Every field of the
// tag is then compared with what the tests' own frame walk found.
TEST(ReadInfoTag, AgreesWithAnIndependentReader) {
    const Kind kinds[] = {
        {"stereo", {44100, 2, 1.5}, 0, 128, 1152},
        {"mono", {44100, 1, 1.0}, 0, 64, 1152},
        {"mpeg2", {22050, 2, 1.0}, 0, 64, 576},
        {"mpeg25", {8000, 1, 2.0}, 8000, 32, 576},
        {"tagged",
         {48000, 2, 1.0, 440.0, 0.5, 0.1f, {"TITLE=Tagged", "ARTIST=Someone"}},
         32000,
         96,
         1152},
    };
    TempFolder dir;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const ConvertedMp3 mp3 = ConvertWithoutCheck(dir, kind.name, kind.spec, [&](auto& s) {
            s.bitrateIndex = BitrateIndexOf(kind.kbps);
            s.frequencyIndex = FrequencyIndexOf(kind.rate);
        });
        const Mp3Report independent = InspectMp3(mp3.path);
        ASSERT_TRUE(independent.ok) << independent.error;
        ASSERT_TRUE(independent.hasInfoFrame);
        const auto tag = verify::ReadInfoTag(mp3.path);
        ASSERT_TRUE(tag.has_value());
        EXPECT_FALSE(tag->xing) << "a CBR stream carries an Info tag";
        ASSERT_TRUE(tag->frames.has_value());
        // The tag's frame count must equal both the count the walk read from the tag and the
        // number of frames the walk counted.
        EXPECT_EQ(*tag->frames, independent.infoFrameCount);
        EXPECT_EQ(*tag->frames, independent.bitratesKbps.size()) << "the frames of the file";
        EXPECT_EQ(tag->delay, independent.encoderDelay);
        EXPECT_EQ(tag->padding, independent.encoderPadding);
        EXPECT_EQ(tag->Rate(), static_cast<uint32_t>(independent.rate));
        EXPECT_EQ(tag->Channels(), independent.channels);
        EXPECT_EQ(tag->SamplesPerFrame(), kind.samplesPerFrame);
        // offset is where the first frame starts, so it skips any ID3v2 tag in front.
        EXPECT_EQ(tag->offset, independent.frameSpans.at(0).offset) << "after any ID3v2 tag";
        // libmpg123's gapless output is the stream less delay and padding.
        EXPECT_EQ(tag->Samples(), independent.frames);
        // The sample count must also match the count the conversion planned.
        EXPECT_EQ(tag->Samples(), mp3.plan.samples);
    }
}

TEST(ReadInfoTag, NothingWhereThereIsNoTag) {
    TempFolder dir;
    const ConvertedMp3 mp3 = ConvertWithoutCheck(dir, "a", {44100, 2, 1.0});
    const Mp3Report r = InspectMp3(mp3.path);
    ASSERT_GE(r.frameSpans.size(), 2u);
    const std::vector<uint8_t> bytes = ReadBytes(mp3.path);

    // Keeps only the bytes from the second frame on, dropping the ID3v2 tag and the frame that
    // holds the Info tag.
    std::vector<uint8_t> noInfo(bytes.begin() + static_cast<long>(r.frameSpans[1].offset),
                                bytes.end());
    ASSERT_TRUE(WriteBytes(dir / "noinfo.mp3", noInfo));
    // A header whose size reaches far beyond the file.
    std::vector<uint8_t> brokenId3(bytes.size() + 10);
    // An ID3v2.3 header with flags 0 and all four sync-safe size bytes at 0x7F. That is the
    // largest size such a header can state, 268435455 bytes, far more than the file holds.
    const uint8_t header[10] = {'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
    std::copy(std::begin(header), std::end(header), brokenId3.begin());
    std::copy(bytes.begin(), bytes.end(), brokenId3.begin() + 10);
    ASSERT_TRUE(WriteBytes(dir / "brokenid3.mp3", brokenId3));
    // Two bytes that start like a frame header but are too short to be one.
    ASSERT_TRUE(WriteBytes(dir / "short.mp3", {0xFF, 0xFB}));

    // Frames too small for the tag: the encoder writes none.
    const ConvertedMp3 small = ConvertWithoutCheck(
        dir, "small", {22050, 2, 1.0}, [](auto& s) { s.bitrateIndex = BitrateIndexOf(32); });
    EXPECT_FALSE(InspectMp3(small.path).hasInfoFrame);
    EXPECT_FALSE(verify::ReadInfoTag(small.path).has_value());

    // The untouched conversion still gives a tag, so the rejections below come from each file's
    // content.
    EXPECT_TRUE(verify::ReadInfoTag(mp3.path).has_value());
    // A stripped file, an oversized ID3v2 size, a two-byte file, a path that is not there, and a
    // name that is not an MP3 each give no tag.
    for (const char* name : {"noinfo.mp3", "brokenid3.mp3", "short.mp3", "missing.mp3", "a.ogg"})
        EXPECT_FALSE(verify::ReadInfoTag(dir / name).has_value()) << name;
}

} // namespace
} // namespace tavora::testing
