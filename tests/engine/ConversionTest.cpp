// Whole jobs through the real pipeline: decoder, libsox chain, encoder library.
#include "tests/engine/EngineHarness.h"
#include "tests/engine/Mp3Expect.h"
#include "tests/support/OggFixture.h"

#include "engine/Progress.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavora;
using namespace tavora::testing;
using engine::CConversionTask;

namespace {

// One conversion case: the source tone, the three settings the test writes into g_settings, and
// the rate, channel count and kbps that both the job and the written MP3 must show.
struct FormatCase {
    const char* name;
    OggSpec source;
    int16_t bitrateIndex, frequencyIndex, channelMode;
    long rate;
    int channels, kbps;
};

// Builds an OggSpec from the given values; every other field keeps its OggSpec default.
OggSpec Tone(uint32_t rate, int channels, double seconds, double frequency = 1000.0,
             double amplitude = 0.5) {
    OggSpec spec;
    spec.rate = rate;
    spec.channels = channels;
    spec.seconds = seconds;
    spec.frequency = frequency;
    spec.amplitude = amplitude;
    return spec;
}

class Formats : public ::testing::TestWithParam<FormatCase> {};

// First checks that MakeJob resolved the settings to the expected rate and channels, then runs the
// whole job and checks the file, the counters and the last progress report.
TEST_P(Formats, OutputHasTheTargetFormatAndTheSourcesLength) {
    const FormatCase& c = GetParam();
    TempFolder dir;
    const std::string source = dir / "in.ogg", dest = dir / "out.mp3";
    ASSERT_TRUE(WriteOgg(source, c.source));
    EngineHarness h;
    // The harness copied g_settings when it was built and copies them back when it is destroyed,
    // so these writes must come after its construction and last only for this test.
    g_settings().bitrateIndex = c.bitrateIndex;
    g_settings().frequencyIndex = c.frequencyIndex;
    g_settings().channelMode = c.channelMode;
    const CConversionTask job = MakeJob(source, dest, g_settings());
    ASSERT_EQ(job.targetRate, static_cast<uint32_t>(c.rate));
    ASSERT_EQ(job.targetChannels, static_cast<uint32_t>(c.channels));

    const auto outcome = h.Convert(job);
    EXPECT_EQ(outcome.result, 1);
    // running still set after Run means no stage stopped the job on an error.
    EXPECT_TRUE(outcome.running);
    EXPECT_TRUE(outcome.effectsStarted && outcome.encoderStarted && outcome.workersEnded);
    // The streamed message, and so front(), is evaluated only when the check fails, which is when
    // the list is not empty.
    EXPECT_TRUE(h.Errors().empty()) << h.Errors().front();

    // The output length is the source's frames scaled by the rate ratio and rounded: 72000 frames
    // at 48000 Hz become 72000 × 44100 / 48000 = 66150 at 44100 Hz.
    const uint64_t expected = static_cast<uint64_t>(
        std::llround(double(FramesOf(c.source)) * double(c.rate) / double(c.source.rate)));
    EXPECT_TRUE(IsMp3(dest, c.rate, c.channels, c.kbps, expected));

    // Every sample the chain delivered was counted, and the final report,
    // sent when the file was done, carries the final counters.
    const uint64_t done = h.state->fileDone.load();
    // totalSamples is estimated from the rate ratio before any audio runs, so the counted total
    // may differ from it; the check allows 64 frames either way.
    EXPECT_NEAR(double(done), double(job.totalSamples), double(c.channels * 64));
    // Only one file ran, so the overall counter must equal the file counter.
    EXPECT_EQ(h.state->overallDone.load(), done);
    EXPECT_NEAR(h.state->fileSeconds.load(), c.source.seconds, 0.01);
    ASSERT_FALSE(h.progress.empty());
    // The last report must match the percentage computed from the final counters, which shows it
    // was sent after they stopped changing.
    EXPECT_FLOAT_EQ(h.progress.back().first, engine::CurrentPercent(*h.state, job.totalSamples));
    EXPECT_NEAR(h.progress.back().first, 100.0, 1.0);
}

// Each case is named after its name field. The index fields go through the settings, and the
// expected rate, channels and kbps are what they must resolve to.
INSTANTIATE_TEST_SUITE_P(
    Engine, Formats,
    ::testing::Values(
        FormatCase{"Stereo44100", Tone(44100, 2, 1.5), 11, 0, CHANNELS_AUTOMATIC, 44100, 2, 128},
        FormatCase{"Rate48000To44100", Tone(48000, 2, 1.5), 11, 0, CHANNELS_AUTOMATIC, 44100, 2,
                   128},
        FormatCase{"SixChannelsToStereo", Tone(48000, 6, 1.0), 11, 0, CHANNELS_AUTOMATIC, 44100, 2,
                   128},
        FormatCase{"MonoStaysMono", Tone(22050, 1, 1.5), 7, 0, CHANNELS_AUTOMATIC, 22050, 1, 64},
        FormatCase{"StereoToMono", Tone(44100, 2, 1.0), 9, 0, CHANNELS_MONO, 44100, 1, 96},
        FormatCase{"MonoToStereoUpsampled", Tone(16000, 1, 1.0), 11, 8, CHANNELS_STEREO, 44100, 2,
                   128},
        FormatCase{"ShorterThanASecond", Tone(44100, 2, 0.3), 11, 0, CHANNELS_AUTOMATIC, 44100, 2,
                   128},
        FormatCase{"Mono8000BelowTheLowpass", Tone(44100, 2, 1.0, 440.0), 3, 1, CHANNELS_MONO, 8000,
                   1, 32}),
    [](const auto& p) { return std::string(p.param.name); });

// Level of a tone after conversion, in dB of full scale.
double ConvertedLevel(double frequency, bool effects) {
    // The tone is two seconds of 44100 Hz stereo at a quarter of full scale; 8820 frames is a
    // fifth of a second at that rate.
    TempFolder dir;
    const std::string source = dir / "tone.ogg", dest = dir / "tone.mp3";
    EXPECT_TRUE(WriteOgg(source, Tone(44100, 2, 2.0, frequency, 0.25)));
    EngineHarness h;
    CConversionTask job = MakeJob(source, dest);
    // Overrides the choice MakeJob made, so the same source can go through the effects chain or
    // straight to the encoder.
    job.needsEffects = effects ? 1 : 0;
    const auto outcome = h.Convert(job);
    EXPECT_EQ(outcome.result, 1);
    const Mp3Report r = InspectMp3(dest);
    EXPECT_TRUE(r.ok) << r.error;
    return LevelDb(r.pcm, r.channels, 0, 8820);
}

TEST(Filters, TheChainCutsBelow100HzAndAbove7000Hz) {
    const double mid = ConvertedLevel(1000, true);
    EXPECT_GT(mid, -16.0); // about -15 dBFS for a sine at a quarter of full scale
    // Two-pole filters: 10 kHz lies 8.6 dB down the low-pass slope at
    // 44.1 kHz, 14 kHz 16 dB; 40 Hz lies 16 dB down the high-pass slope.
    EXPECT_LE(ConvertedLevel(10000, true), mid - 8.0);
    // The 14 kHz and 40 Hz bounds leave 2 dB of slack below their computed 16 dB drop.
    EXPECT_LE(ConvertedLevel(14000, true), mid - 14.0);
    EXPECT_LE(ConvertedLevel(40, true), mid - 14.0);
}

TEST(Filters, TheDirectPathLeavesTheSpectrumAlone) {
    const double mid = ConvertedLevel(1000, false);
    // Without the chain, a 10 kHz tone must come out within 1.5 dB of the 1 kHz level.
    EXPECT_NEAR(ConvertedLevel(10000, false), mid, 1.5);
}

// With needsEffects forced to 0, no effects thread may start and nothing is resampled, so the
// counted samples must equal the frames times two channels exactly.
TEST(Conversion, DirectPathEndsOnTheDecoderAlone) {
    TempFolder dir;
    const std::string source = dir / "in.ogg", dest = dir / "out.mp3";
    const OggSpec spec = Tone(44100, 2, 1.0);
    ASSERT_TRUE(WriteOgg(source, spec));
    EngineHarness h;
    CConversionTask job = MakeJob(source, dest);
    job.needsEffects = 0;
    const auto outcome = h.Convert(job);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_TRUE(outcome.running);
    EXPECT_FALSE(outcome.effectsStarted);
    EXPECT_TRUE(outcome.encoderStarted && outcome.workersEnded);
    EXPECT_TRUE(h.Errors().empty());
    EXPECT_TRUE(IsMp3(dest, 44100, 2, 128, FramesOf(spec)));
    // Every decoded sample reached the encoder: the decoder's count exactly.
    EXPECT_EQ(h.state->fileDone.load(), FramesOf(spec) * 2);
}

// Short links are a single audio page each; opening such a chain leaves the
// library at the end of the first link, which must not be lost.
TEST(Conversion, ChainedLinksOfOneFormatMakeOneFile) {
    // Runs once with 0.6 s links and once with 3.0 s links. The links carry different tones, and
    // the MP3 must hold the sum of their frames.
    for (double seconds : {0.6, 3.0}) {
        SCOPED_TRACE(seconds);
        TempFolder dir;
        const std::string source = dir / "chain.ogg", dest = dir / "chain.mp3";
        const std::vector<OggSpec> links = {Tone(44100, 2, seconds + 0.1, 500),
                                            Tone(44100, 2, seconds, 1500),
                                            Tone(44100, 2, seconds, 700)};
        ASSERT_TRUE(WriteChainedOgg(source, links));
        EngineHarness h;
        const auto outcome = h.Convert(MakeJob(source, dest));
        EXPECT_EQ(outcome.result, 1);
        EXPECT_TRUE(outcome.running);
        EXPECT_TRUE(h.Errors().empty());
        EXPECT_TRUE(IsMp3(dest, 44100, 2, 128,
                          FramesOf(links[0]) + FramesOf(links[1]) + FramesOf(links[2])));
    }
}

// The folder and file names hold spaces and non-ASCII letters; CreateFolder must return 0 so the
// folder exists before the source is written into it.
TEST(Conversion, NamesWithSpacesAndNonAsciiLetters) {
    TempFolder dir;
    const std::string folder = dir / "Müsik für Ålice";
    ASSERT_EQ(platform::CreateFolder(folder), 0);
    const std::string source = folder + "/Straße nº 5 – ça.ogg";
    const std::string dest = folder + "/Straße nº 5 – ça.mp3";
    ASSERT_TRUE(WriteOgg(source, Tone(44100, 2, 0.5)));
    EngineHarness h;
    const auto outcome = h.Convert(MakeJob(source, dest));
    EXPECT_EQ(outcome.result, 1);
    EXPECT_TRUE(h.Errors().empty());
    EXPECT_TRUE(IsMp3(dest, 44100, 2, 128, FramesOf(Tone(44100, 2, 0.5))));
}

} // namespace

// Where the chosen bit rate does not exist at the output rate, one line per
// job says which the encoder used, and the file holds exactly that.
TEST(BitrateNote, OneLineSaysWhichRateTheEncoderUsedAndWhy) {
    // For each case: the settings indices, the bit rate the MP3's first frame must carry, and the
    // single note line expected, or none when note is empty.
    const struct {
        int16_t bitrateIndex, frequencyIndex;
        int used;
        const char* note; // empty: none
    } cases[] = {
        {11, 1, 64,
         "The encoder used 64 kbit/s instead of 128 kbit/s: MP3 files at 8000 Hz cannot carry "
         "more than 64 kbit/s."},
        {0, 0, 32,
         "The encoder used 32 kbit/s instead of 8 kbit/s: MP3 files at 44100 Hz cannot carry "
         "less than 32 kbit/s."},
        {11, 0, 128, ""},
    };
    // A harness is built for each case and destroyed at the end of each pass, so g_settings is
    // restored before the next case sets it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.used);
        TempFolder dir;
        ASSERT_TRUE(WriteOgg(dir / "in.ogg", Tone(44100, 2, 1.0)));
        EngineHarness h;
        g_settings().bitrateIndex = c.bitrateIndex;
        g_settings().frequencyIndex = c.frequencyIndex;
        const auto outcome = h.Convert(MakeJob(dir / "in.ogg", dir / "out.mp3", g_settings()));
        ASSERT_TRUE(outcome.running) << ::testing::PrintToString(h.Errors());
        std::vector<std::string> notes;
        for (const auto& line : h.log)
            if (line.text.rfind("The encoder used ", 0) == 0) {
                notes.push_back(line.text);
                EXPECT_EQ(line.level, engine::LOG_INFO);
            }
        // *c.note is nonzero only for a non-empty note, which must then appear exactly once;
        // otherwise no such line may appear.
        EXPECT_EQ(notes, *c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{});
        const Mp3Report mp3 = InspectMp3(dir / "out.mp3");
        ASSERT_FALSE(mp3.bitratesKbps.empty());
        // The first frame's bit rate must be the one the note named, or the chosen one when there
        // is no note.
        EXPECT_EQ(mp3.bitratesKbps.front(), c.used);
    }
}
