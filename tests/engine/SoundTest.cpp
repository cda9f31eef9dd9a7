// The two sounds: the voice band (10-bit samples, 100 Hz to 7 kHz) and full range.
#include "tests/engine/EngineHarness.h"
#include "tests/engine/Mp3Expect.h"
#include "tests/support/OggFixture.h"

#include <sox.h>
#include <vorbis/codec.h>

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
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

// Sines of the given frequencies, each at amplitude (of full scale), in every channel.
SampleSource Tones(std::vector<double> frequencies, double amplitude, uint32_t rate, int channels) {
    return [=](uint64_t first, int count, float** planes) {
        for (int i = 0; i < count; ++i) {
            double v = 0;
            for (double f : frequencies)
                v += amplitude * std::sin(2.0 * M_PI * f * double(first + uint64_t(i)) / rate);
            for (int c = 0; c < channels; ++c)
                planes[c][i] = static_cast<float>(v);
        }
    };
}

// Converts source at automatic rate and channels, in the given sound.
Mp3Report ConvertIn(int16_t sound, const std::string& source, const std::string& dest,
                    bool* effectsStarted = nullptr, int32_t needsEffects = -1,
                    int16_t bitrateIndex = kDefaultBitrateIndex) {
    EngineHarness h;
    g_settings().sound = sound;
    g_settings().bitrateIndex = bitrateIndex;
    CConversionTask job = MakeJob(source, dest, g_settings());
    if (needsEffects >= 0)
        job.needsEffects = needsEffects;
    const auto outcome = h.Convert(job);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_TRUE(h.Errors().empty()) << h.Errors().front();
    if (effectsStarted)
        *effectsStarted = outcome.effectsStarted;
    return InspectMp3(dest);
}

struct ToneCase {
    const char* name;
    uint32_t rate;
    int channels;
    int16_t bitrateIndex; // one at which the encoder's own low-pass lies near 17 kHz
    bool chain;           // whether full range needs the effects chain for this source
};

class Sounds : public ::testing::TestWithParam<ToneCase> {};

// Each tone's level after conversion against its level in the decoded source.
TEST_P(Sounds, FullRangeKeepsTheWholeBandAndTheVoiceBandOnlyItsMiddle) {
    const ToneCase& c = GetParam();
    TempFolder dir;
    const std::string source = dir / "tones.ogg";
    const auto frames = static_cast<uint64_t>(2.0 * c.rate);
    ASSERT_TRUE(WriteOggFrom(source, c.rate, c.channels, frames, 0.6f,
                             Tones({50, 1000, 12000, 19000}, 0.15, c.rate, c.channels)));
    const OggPcm decoded = DecodeOgg(source);
    ASSERT_FALSE(decoded.pcm.empty());

    struct Expect {
        double frequency;
        bool fullRange, voiceBand; // kept within 1 dB, or cut by 6 dB or more
    };
    // 19 kHz lies above the encoder's own low-pass (16.5 to 17 kHz at the
    // cases' bit rates), which full range leaves in place.
    const Expect expects[] = {
        {50, true, false}, {1000, true, true}, {12000, true, false}, {19000, false, false}};
    for (int16_t sound : {kSoundFullRange, kSoundVoiceBand}) {
        SCOPED_TRACE(sound == kSoundFullRange ? "full range" : "voice band");
        bool effects = false;
        const std::string dest = dir / (sound == kSoundFullRange ? "full.mp3" : "voice.mp3");
        const Mp3Report mp3 = ConvertIn(sound, source, dest, &effects, -1, c.bitrateIndex);
        ASSERT_TRUE(mp3.ok) << mp3.error;
        EXPECT_EQ(effects, sound == kSoundVoiceBand || c.chain);
        for (const Expect& e : expects) {
            SCOPED_TRACE(e.frequency);
            const double before =
                FitTone(decoded.pcm, decoded.channels, 0, decoded.rate, e.frequency, c.rate / 4)
                    .levelDb;
            const double after =
                FitTone(mp3.pcm, mp3.channels, 0, mp3.rate, e.frequency, mp3.rate / 4).levelDb;
            if (e.frequency < 15000) {
                EXPECT_NEAR(before, -19.5, 1.0); // the source holds the tone: 0.15 of full scale
            }
            if (sound == kSoundFullRange ? e.fullRange : e.voiceBand)
                EXPECT_NEAR(after, before, 1.0);
            else
                EXPECT_LE(after, before - 6.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, Sounds,
                         ::testing::Values(ToneCase{"Stereo44100", 44100, 2, 11, false},
                                           ToneCase{"Mono44100At64kbps", 44100, 1, 7, false},
                                           ToneCase{"Stereo48000To44100", 48000, 2, 11, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// The best a sine of amplitude a can reach against the rounding noise of
// samples with the given bits, in dB: signal power a^2/2 against step^2/12.
double QuantisedSnrDb(double amplitude, int bits) {
    const double step = 2.0 / double(1u << bits);
    return 10.0 * std::log10((amplitude * amplitude / 2.0) / (step * step / 12.0));
}

TEST(Sounds, AQuietPassageKeepsASignalToNoiseRatioThatTenBitsCannotReach) {
    TempFolder dir;
    const std::string source = dir / "quiet.ogg";
    const double amplitude = 0.001; // -60 dBFS
    ASSERT_TRUE(
        WriteOggFrom(source, 44100, 2, 3 * 44100, 0.9f, Tones({1000}, amplitude, 44100, 2)));
    const double bound = QuantisedSnrDb(amplitude, 10);
    EXPECT_NEAR(bound, 2.0, 0.1);

    const Mp3Report full = ConvertIn(kSoundFullRange, source, dir / "full.mp3");
    const Mp3Report voice = ConvertIn(kSoundVoiceBand, source, dir / "voice.mp3");
    ASSERT_TRUE(full.ok && voice.ok);
    const ToneFit fullFit = FitTone(full.pcm, 2, 0, 44100, 1000, 22050);
    const ToneFit voiceFit = FitTone(voice.pcm, 2, 0, 44100, 1000, 22050);
    std::printf("-60 dBFS at 1 kHz: full range %.1f dB SNR (level %.1f dBFS), voice band %.1f dB "
                "SNR; 10-bit samples at best %.1f dB\n",
                fullFit.snrDb, fullFit.levelDb, voiceFit.snrDb, bound);
    EXPECT_NEAR(fullFit.levelDb, -63.0, 1.0); // the RMS of a sine 60 dB below full scale
    EXPECT_GE(fullFit.snrDb, bound + 20.0);
    // The voice band's filters take the rounding noise outside 100 Hz to 7 kHz
    // away again (5 dB of white noise at 44.1 kHz); it stays near the bound.
    EXPECT_LE(voiceFit.snrDb, bound + 8.0);
}

// The shortest path is the chain without its effects: the same samples.
TEST(Sounds, FullRangeWithoutTheChainEncodesWhatTheChainWouldDeliver) {
    for (const int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        TempFolder dir;
        const std::string source = dir / "in.ogg";
        const auto frames = uint64_t{2 * 44100};
        ASSERT_TRUE(
            WriteOggFrom(source, 44100, channels, frames, 0.3f, ExactMusic(channels, frames)));
        bool direct = true, chained = false;
        const Mp3Report a = ConvertIn(kSoundFullRange, source, dir / "a.mp3", &direct);
        const Mp3Report b = ConvertIn(kSoundFullRange, source, dir / "b.mp3", &chained, 1);
        const Mp3Report voice = ConvertIn(kSoundVoiceBand, source, dir / "c.mp3");
        ASSERT_TRUE(a.ok && b.ok && voice.ok);
        EXPECT_FALSE(direct);
        EXPECT_TRUE(chained);
        EXPECT_GT(a.audioBytes, 0u);
        EXPECT_EQ(a.audioBytes, b.audioBytes);
        EXPECT_EQ(a.audioDigest, b.audioDigest);
        EXPECT_NE(a.audioDigest, voice.audioDigest);
    }
}

} // namespace
