// The two sounds: the voice band (10-bit samples, 100 Hz to 7 kHz) and full range.
#include "tests/engine/EngineHarness.h"
#include "tests/engine/Mp3Expect.h"
#include "tests/support/OggFixture.h"

#include <sox.h>
#include <vorbis/codec.h>

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

using namespace tavora;
using namespace tavora::testing;
using engine::CConversionTask;

namespace {

// Triangle waves of whole-sample periods and a little noise, loud for the
// first half and 60 dB down for the second, different in every channel.
// Integer and IEEE arithmetic only, so that the samples do not depend on the
// maths library.
SampleSource ExactMusic(int channels, uint64_t frames) {
    return [channels, frames](uint64_t first, int count, float** planes) {
        auto triangle = [](uint64_t n, uint64_t period) {
            const double t = double(n % period) / double(period); // 0 to 1
            return t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t;
        };
        for (int c = 0; c < channels; ++c) {
            uint32_t noise = 12345u + 977u * uint32_t(c);
            for (uint64_t k = 0; k < first; k += 4096)
                noise = noise * 1664525u + 1013904223u; // not every sample: cheap, still fixed
            const uint64_t lowPeriod = 400 + 37 * uint64_t(c);
            for (int i = 0; i < count; ++i) {
                const uint64_t n = first + uint64_t(i);
                noise = noise * 1664525u + 1013904223u;
                const double hiss = (double(noise >> 8) / double(1u << 24) - 0.5) * 0.02;
                double v = 0.3 * triangle(n, lowPeriod) + 0.2 * triangle(n, 44 + uint64_t(c)) +
                           0.1 * triangle(n, 5 + uint64_t(c % 3)) + hiss;
                if (n >= frames / 2)
                    v *= 0.001;
                planes[c][i] = static_cast<float>(v);
            }
        }
    };
}

// What the voice band made before the full-range choice existed, recorded
// with these library versions; the engine's own arithmetic must not change it.
struct Recorded {
    const char* name;
    uint32_t rate;
    int channels;
    double seconds;
    int16_t bitrateIndex;
    uint64_t audioDigest;
};

constexpr const char* kRecordedVorbis = "Xiph.Org libVorbis 1.3.7";
constexpr const char* kRecordedSox = "14.4.2";
constexpr const char* kRecordedLame = "LAME3.100";

class VoiceBand : public ::testing::TestWithParam<Recorded> {};

TEST_P(VoiceBand, AudioFramesAreThoseMadeBeforeFullRangeExisted) {
    const Recorded& c = GetParam();
    TempFolder dir;
    const std::string source = dir / "in.ogg", dest = dir / "out.mp3";
    const auto frames = static_cast<uint64_t>(c.seconds * c.rate);
    ASSERT_TRUE(
        WriteOggFrom(source, c.rate, c.channels, frames, 0.3f, ExactMusic(c.channels, frames)));
    EngineHarness h;
    g_settings().bitrateIndex = c.bitrateIndex;
    const CConversionTask job = MakeJob(source, dest, g_settings());
    const auto outcome = h.Convert(job);
    ASSERT_EQ(outcome.result, 1);
    ASSERT_TRUE(h.Errors().empty()) << h.Errors().front();
    const Mp3Report r = InspectMp3(dest);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_GT(r.audioBytes, 0u);

    // Other versions of the libraries may encode or filter differently.
    const std::string vorbis = vorbis_version_string(), sox = sox_version();
    if (vorbis != kRecordedVorbis || sox != kRecordedSox || r.encoderVersion != kRecordedLame)
        GTEST_SKIP() << "recorded with " << kRecordedVorbis << ", SoX " << kRecordedSox << " and "
                     << kRecordedLame << "; this build has " << vorbis << ", SoX " << sox << " and "
                     << r.encoderVersion;
    char digest[32];
    std::snprintf(digest, sizeof digest, "0x%016" PRIx64, r.audioDigest);
    EXPECT_EQ(r.audioDigest, c.audioDigest) << "the audio frames changed: digest " << digest;
}

INSTANTIATE_TEST_SUITE_P(
    Engine, VoiceBand,
    ::testing::Values(Recorded{"Stereo44100", 44100, 2, 2.0, 11, 0xbb2d0ba94ea9059bull},
                      Recorded{"Mono22050", 22050, 1, 2.0, 7, 0x3fc8e46a1fe198deull},
                      Recorded{"Surround48000", 48000, 6, 1.5, 11, 0x9721712774d78f9full}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
