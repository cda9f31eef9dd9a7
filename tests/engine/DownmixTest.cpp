// Surround sources are mixed by the Vorbis channel order: a six-channel file
// with a tone of its own in each channel shows where every channel lands.
#include "tests/engine/EngineHarness.h"
#include "tests/support/Mp3Analysis.h"
#include "tests/support/OggFixture.h"

#include "engine/Downmix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace tavora;
using namespace tavora::testing;
using namespace tavora::engine;

namespace {

// Vorbis 5.1 order: front left, centre, front right, rear left, rear right, LFE.
constexpr double kTones[6] = {500, 700, 900, 1100, 1300, 1500};
// Each channel's tone is at 0.3 of full scale, so the downmix gains alone decide the output
// levels.
constexpr double kAmplitude = 0.3;

// Fills each of the six planes with its own tone; first is the absolute frame index, so the phase
// carries on across successive calls.
bool WriteSixTones(const std::string& path, double seconds) {
    const auto frames = static_cast<uint64_t>(seconds * 44100);
    return WriteOggFrom(
        path, 44100, 6, frames, 0.6f, [](uint64_t first, int count, float** planes) {
            for (int k = 0; k < 6; ++k)
                for (int i = 0; i < count; ++i)
                    planes[k][i] = static_cast<float>(
                        kAmplitude * std::sin(2 * M_PI * kTones[k] * double(first + i) / 44100.0));
        });
}

// Amplitude (of full scale) of the tone at frequency in one channel, by the
// Goertzel algorithm over the middle of the signal.
double ToneAmplitude(const Mp3Report& mp3, int channel, double frequency) {
    // Skips the first and last fifth: for 132300 frames that is 26460 at each end, leaving 79380.
    const uint64_t skip = mp3.frames / 5, n = mp3.frames - 2 * skip;
    const double w = 2 * M_PI * frequency / double(mp3.rate);
    double s1 = 0, s2 = 0;
    for (uint64_t i = 0; i < n; ++i) {
        const double x = mp3.pcm[(skip + i) * mp3.channels + channel] / 32768.0;
        const double s0 = x + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    // For a sinusoid of amplitude A over n samples, the Goertzel magnitude is about A·n/2, hence
    // the factor 2/n.
    return 2 * std::sqrt(power) / double(n);
}

double Db(double ratio) {
    return 20 * std::log10(ratio);
}

// The folder belongs to the caller, so the MP3 outlives the harness, which restores g_settings
// when it is destroyed on return.
Mp3Report ConvertSixTones(const TempFolder& dir, int16_t channelMode) {
    EXPECT_TRUE(WriteSixTones(dir / "six.ogg", 3.0));
    EngineHarness h;
    g_settings().channelMode = channelMode;
    const auto outcome = h.Convert(MakeJob(dir / "six.ogg", dir / "six.mp3", g_settings()));
    EXPECT_EQ(outcome.result, 1);
    EXPECT_TRUE(outcome.running) << ::testing::PrintToString(h.Errors());
    return InspectMp3(dir / "six.mp3");
}

} // namespace

TEST(Downmix, GainsFollowTheVorbisOrderAndCannotClip) {
    // c is 0.7071 and scale is 1/(1 + 2c) = 0.414214, so a front channel gets 0.414214, the centre
    // and each rear channel get 0.292893, and the LFE gets nothing.
    const double c = 1 / std::sqrt(2.0), scale = 1 / (1 + 2 * c);
    const auto six = DownmixGains(6, 2);
    ASSERT_EQ(six.size(), 2u);
    const std::vector<double> left = {scale, c * scale, 0, c * scale, 0, 0};
    const std::vector<double> right = {0, c * scale, scale, 0, c * scale, 0};
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_NEAR(six[0][k], left[k], 1e-12) << k;
        EXPECT_NEAR(six[1][k], right[k], 1e-12) << k;
    }
    // RemixOptions numbers channels from 1 and leaves out zero gains: left takes channels 1, 2 and
    // 4, right takes 2, 3 and 5.
    EXPECT_EQ(RemixOptions(six), (std::vector<std::string>{"1v0.414214,2v0.292893,4v0.292893",
                                                           "2v0.292893,3v0.414214,5v0.292893"}));

    const auto mono = DownmixGains(6, 1);
    ASSERT_EQ(mono.size(), 1u);
    // To mono, each of the five non-LFE channels gets a fifth.
    EXPECT_EQ(mono[0], (std::vector<double>{0.2, 0.2, 0.2, 0.2, 0.2, 0}));

    // For every layout from 3 to 8 channels, the absolute gains of each output row must sum to at
    // most 1, so full-scale inputs cannot clip, and to more than 0.5.
    for (unsigned channels = 3; channels <= 8; ++channels)
        for (unsigned target : {1u, 2u}) {
            SCOPED_TRACE(channels);
            const auto rows = DownmixGains(channels, target);
            ASSERT_EQ(rows.size(), target);
            for (const auto& row : rows) {
                double sum = 0;
                for (double g : row)
                    sum += std::fabs(g);
                EXPECT_LE(sum, 1.0 + 1e-12) << "a full-scale source could clip";
                EXPECT_GT(sum, 0.5);
            }
        }
    EXPECT_TRUE(DownmixGains(2, 1).empty()) << "mono and stereo keep the plain conversion";
    EXPECT_TRUE(DownmixGains(9, 2).empty()) << "no Vorbis order beyond eight channels";
}

TEST(Downmix, SixTonesLandInTheirSideAtTheirLevel) {
    TempFolder dir;
    const Mp3Report mp3 = ConvertSixTones(dir, CHANNELS_AUTOMATIC);
    ASSERT_TRUE(mp3.ok) << mp3.error;
    ASSERT_EQ(mp3.channels, 2);
    // 1 + √2 equals 1 + 2c above, so this is the same 0.414 gain: full is about −7.7 dB, and
    // minus3 is 3 dB lower at about −10.7 dB.
    const double scale = 1 / (1 + std::sqrt(2.0));
    // Per source channel: its level in the left and the right output, in dB
    // relative to the source tone; -inf for none.
    const double none = -INFINITY, full = Db(scale), minus3 = Db(scale / std::sqrt(2.0));
    const double expected[6][2] = {{full, none},   {minus3, minus3}, {none, full},
                                   {minus3, none}, {none, minus3},   {none, none}};
    for (int k = 0; k < 6; ++k)
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(::testing::Message() << "source channel " << k << ", output " << side);
            const double level = Db(ToneAmplitude(mp3, side, kTones[k]) / kAmplitude);
            // A tone that belongs elsewhere must sit more than 30 dB below the front level.
            if (std::isinf(expected[k][side]))
                EXPECT_LT(level, full - 30) << "the tone does not belong here";
            else
                EXPECT_NEAR(level, expected[k][side], 1.0);
        }
}

TEST(Downmix, ToMonoEveryChannelButTheLowFrequencyOneIsAveraged) {
    TempFolder dir;
    const Mp3Report mp3 = ConvertSixTones(dir, CHANNELS_MONO);
    ASSERT_TRUE(mp3.ok) << mp3.error;
    ASSERT_EQ(mp3.channels, 1);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const double level = Db(ToneAmplitude(mp3, 0, kTones[k]) / kAmplitude);
        // The LFE tone in channel 5 gets no gain and must be 30 dB below the 0.2 level of about
        // −14 dB.
        if (k == 5)
            EXPECT_LT(level, Db(0.2) - 30);
        else
            EXPECT_NEAR(level, Db(0.2), 1.0);
    }
}
