// Broken inputs, unwritable destinations and encoder library failures: each
// gives its own log line, stops the task, never hangs, and loses nothing.
#include "tests/engine/EngineHarness.h"
#include "tests/engine/Mp3Expect.h"
#include "tests/support/OggFixture.h"

#include "engine/EncoderLibrary.h"
#include "engine/EngineGlobals.h"
#include "engine/Progress.h"
#include "engine/VorbisDecoder.h"
#include "platform/Files.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

using namespace tavora;
using namespace tavora::testing;
using namespace tavora::engine;

namespace {

// Every field other than rate, channels and seconds keeps OggSpec's default.
OggSpec Tone(uint32_t rate, int channels, double seconds) {
    OggSpec spec;
    spec.rate = rate;
    spec.channels = channels;
    spec.seconds = seconds;
    return spec;
}

bool WriteNoise(const std::string& path, size_t size) {
    // The fixed seed 7 gives the same bytes on every run; the cast keeps the low 8 bits of each
    // 32-bit draw.
    std::mt19937 random(7);
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(random());
    return WriteBytes(path, bytes);
}

// Long and detailed enough to span many pages, so a cut or a damaged page
// leaves good pages on both sides.
OggSpec ManyPages() {
    // 20 seconds of stereo at 44100 Hz is 882000 frames per channel, which is what
    // FramesOf(ManyPages()) is compared against below.
    OggSpec spec = Tone(44100, 2, 20.0);
    spec.quality = 0.5f;
    return spec;
}

// Flips bits in 400 bytes starting at the middle of a ManyPages file. The headers at the start and
// the pages at the end stay intact, so the case expects a read error (-3) partway through rather
// than an invalid stream.
bool WriteCorrupted(const std::string& path) {
    if (!WriteOgg(path, ManyPages()))
        return false;
    auto bytes = ReadBytes(path);
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 400; ++i)
        bytes[i] ^= 0x5A;
    return WriteBytes(path, bytes);
}

bool WriteTruncated(const std::string& path) {
    // Keeps the first 60% of the encoded bytes. The truncated test accordingly expects between
    // half and 7/10 of the full frame count.
    return WriteOgg(path, ManyPages()) && TruncateTo(path, ReadBytes(path).size() * 6 / 10);
}

// text with its "%s" replaced by path.
std::string Fill(std::string text, const std::string& path) {
    // Only the first "%s" is replaced, and text without one is returned unchanged; for example,
    // Fill("%s: File exists", "/t/x") gives "/t/x: File exists".
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, path);
    return text;
}

// The Part's line and, when the failure has one, the line that says why.
std::vector<std::string> Lines(const std::string& error, const std::string& reason,
                               const std::string& path) {
    // With an empty reason the result holds a single line, which is how the format-mismatch cases
    // expect only one logged line.
    std::vector<std::string> lines{Fill(error, path)};
    if (!reason.empty())
        lines.push_back(Fill(reason, path));
    return lines;
}

// One row of the parameterised bad-source test; name becomes the test's suffix through the
// instantiation's name generator.
struct BadSource {
    const char* name;
    std::function<bool(const std::string&)> make; // null: no file at all
    std::string error;                            // the error line expected
    // Compared with outcome.effectsStarted: whether the job got far enough to start its effects
    // workers before failing.
    bool workersStarted;
    // Defaults to empty, so cases that give no reason expect exactly one error line.
    std::string reason = ""; // the second line, "%s" standing for the path
};

// The cases pass "%s" as path so that Fill later puts the real source path in. For example,
// Mismatch("%s", 1, 44100, 2, 44100) reads "... in %s: 1 channels at 44100 Hz where 2 channels at
// 44100 Hz were expected".
std::string Mismatch(const std::string& path, int channels, long rate, unsigned wantChannels,
                     unsigned wantRate) {
    return FormatText("Unsupported stream format in %s: %d channels at %ld Hz where %u channels "
                      "at %u Hz were expected",
                      path.c_str(), channels, rate, wantChannels, wantRate);
}

class BadSources : public ::testing::TestWithParam<BadSource> {};

// Each case writes (or leaves out) the source, then converts it to the MP3 beside it. The task
// must end without timing out and report result 0 with running cleared. It must log exactly the
// case's lines with the path filled in, leave the source's bytes and the sibling file untouched,
// and show no message box.
TEST_P(BadSources, StopTheTaskWithTheirOwnLineAndLoseNothing) {
    const BadSource& c = GetParam();
    TempFolder dir;
    const std::string source = dir / "bad input.ogg";
    // The Missing case has a null make, so no source file exists here and the conversion must
    // report the missing file.
    if (c.make) {
        ASSERT_TRUE(c.make(source));
    }
    // A file named after the destination plus ".keep" holds the 4 bytes "kept"; the size check at
    // the end shows the failed task did not touch it.
    ASSERT_TRUE(WriteText(dir / "bad input.mp3.keep", "kept"));
    const auto before = ReadBytes(source);

    EngineHarness h;
    const auto outcome = h.Convert(MakeJob(source, dir / "bad input.mp3"));
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_TRUE(outcome.workersEnded);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_FALSE(outcome.running);
    // effectsStarted must match the case's workersStarted: only a missing file stops the task
    // before the effects stage starts.
    EXPECT_EQ(outcome.effectsStarted, c.workersStarted);
    // Lines substitutes the real source path for "%s" in both the error and the reason, so each
    // case can be written without knowing the temporary folder.
    EXPECT_EQ(h.Errors(), Lines(c.error, c.reason, source));
    EXPECT_EQ(ReadBytes(source), before);
    EXPECT_EQ(ReadBytes(dir / "bad input.mp3.keep").size(), 4u);
    EXPECT_TRUE(h.boxes->Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Engine, BadSources,
    ::testing::Values(
        BadSource{"Missing", nullptr, "File Error: No such file or directory", false,
                  "%s: No such file or directory"},
        BadSource{"ZeroBytes", [](const std::string& p) { return WriteBytes(p, {}); },
                  "Invalid ogg vorbis stream", true, "%s: it holds no Vorbis audio"},
        BadSource{"Text", [](const std::string& p) { return WriteText(p, "This is not audio.\n"); },
                  "Invalid ogg vorbis stream", true, "%s: it holds no Vorbis audio"},
        BadSource{"RandomBytes", [](const std::string& p) { return WriteNoise(p, 65536); },
                  "Invalid ogg vorbis stream", true, "%s: it holds no Vorbis audio"},
        BadSource{"ChainWithDamagedHeaders",
                  [](const std::string& p) {
                      // Two identical half-second links, then DamageLinkHeaders with index 1; the
                      // case expects "damaged or cut short" rather than "holds no Vorbis audio".
                      return WriteChainedOgg(p, {Tone(44100, 2, 0.5), Tone(44100, 2, 0.5)}) &&
                             DamageLinkHeaders(p, 1);
                  },
                  "Invalid ogg vorbis stream", true, "%s: the stream is damaged or cut short"},
        BadSource{"CorruptPages", WriteCorrupted, "Fatal read error: -3", true,
                  "%s: a part of the stream is missing or damaged"},
        BadSource{"ChainStereoThenMono",
                  [](const std::string& p) {
                      // The second link drops to mono, so the expected line names the second
                      // link's format (1 channel) against the first link's (2 channels).
                      return WriteChainedOgg(p, {Tone(44100, 2, 0.5), Tone(44100, 1, 0.5)});
                  },
                  Mismatch("%s", 1, 44100, 2, 44100), true},
        BadSource{"ChainMonoThenStereo",
                  [](const std::string& p) {
                      return WriteChainedOgg(p, {Tone(44100, 1, 0.5), Tone(44100, 2, 0.5)});
                  },
                  Mismatch("%s", 2, 44100, 1, 44100), true},
        BadSource{"ChainRateChange",
                  [](const std::string& p) {
                      // Same channels, different rate: the expected line gives 48000 Hz found
                      // where 44100 Hz was expected.
                      return WriteChainedOgg(p, {Tone(44100, 2, 0.5), Tone(48000, 2, 0.5)});
                  },
                  Mismatch("%s", 2, 48000, 2, 44100), true}),
    [](const auto& p) { return std::string(p.param.name); });

// A cut file has no end page: what is there converts, and the file stays good.
TEST(BadSources, ATruncatedFileConvertsAsFarAsItGoes) {
    // The cut file must convert without a single logged error, and running must stay set.
    TempFolder dir;
    ASSERT_TRUE(WriteTruncated(dir / "cut.ogg"));
    EngineHarness h;
    const auto outcome = h.Convert(MakeJob(dir / "cut.ogg", dir / "cut.mp3"));
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_TRUE(outcome.workersEnded);
    // Each logged line is reported as its own failure, so an unexpected error shows its text.
    for (const auto& e : h.Errors())
        ADD_FAILURE() << e;
    const Mp3Report r = InspectMp3(dir / "cut.mp3");
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(outcome.running);
    // The frame bounds bracket the 60% kept by WriteTruncated: more than half, fewer than 7/10 of
    // the full length.
    EXPECT_GT(r.frames, FramesOf(ManyPages()) / 2);
    EXPECT_LT(r.frames, FramesOf(ManyPages()) * 7 / 10);
}

// A file that shrinks after it was probed (or while it converts) delivers
// less than its stated length: that is a failure, not a shorter success.
TEST(BadSources, ASourceThatEndsBeforeItsProbedLengthFails) {
    TempFolder dir;
    ASSERT_TRUE(WriteOgg(dir / "shrinks.ogg", ManyPages()));
    // The job is built, and so probed, while the file is whole.
    const CConversionTask job = MakeJob(dir / "shrinks.ogg", dir / "shrinks.mp3");
    // sourceSamples counts samples across both channels, hence twice the frames per channel of the
    // stereo fixture.
    ASSERT_EQ(job.sourceSamples, FramesOf(ManyPages()) * 2);
    // Halving the file after the probe makes the decoder deliver less than the probed length.
    ASSERT_TRUE(TruncateTo(dir / "shrinks.ogg", ReadBytes(dir / "shrinks.ogg").size() / 2));
    EngineHarness h;
    const auto outcome = h.Convert(job);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_TRUE(outcome.workersEnded);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_FALSE(outcome.running);
    const auto errors = h.Errors();
    ASSERT_FALSE(errors.empty());
    // Only the fixed parts of the line are checked; the number of samples actually given depends
    // on where the cut falls.
    const std::string expected = "The source ended early: " + dir / "shrinks.ogg" + " gave ";
    EXPECT_EQ(errors[0].substr(0, expected.size()), expected) << errors[0];
    EXPECT_NE(errors[0].find(FormatText(" of its %llu samples per channel (",
                                        static_cast<unsigned long long>(FramesOf(ManyPages())))),
              std::string::npos)
        << errors[0];
    // The probed duration appears with two decimals: 882000 frames at 44100 Hz is 20.00 seconds.
    EXPECT_NE(errors[0].find(" of 20.00 seconds)"), std::string::npos) << errors[0];
}

// The first argument is what arrived and the second what was expected. A shortfall of up to
// kShortSourceMarginFrames is tolerated and one frame more is not; extra frames are never early,
// and an expected length of 0 counts as unknown.
TEST(BadSources, EndedEarlyAllowsOnlyAMarginOfOneBlock) {
    EXPECT_FALSE(EndedEarly(100000, 100000));
    EXPECT_FALSE(EndedEarly(100000 - kShortSourceMarginFrames, 100000));
    EXPECT_TRUE(EndedEarly(100000 - kShortSourceMarginFrames - 1, 100000));
    EXPECT_FALSE(EndedEarly(120000, 100000));
    EXPECT_FALSE(EndedEarly(0, 0)) << "an unknown length is never short";
}

// A header that claims an absurd rate gets past a job built without the
// file list's probe; what comes out of the chain then is no audio at all.
TEST(BadSources, AJobWhoseOutputHoldsNoAudioIsNeverOk) {
    TempFolder dir;
    ASSERT_TRUE(WriteOgg(dir / "forged.ogg", Tone(44100, 2, 0.5)));
    // Overwrites the header's rate with the largest 32-bit value; the job below is built from the
    // patched file.
    ASSERT_TRUE(PatchOggRate(dir / "forged.ogg", 4294967295u));
    EngineHarness h;
    const auto outcome = h.Convert(MakeJob(dir / "forged.ogg", dir / "forged.mp3"));
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_TRUE(outcome.workersEnded);
    EXPECT_FALSE(outcome.running) << ::testing::PrintToString(h.Errors());
    ASSERT_FALSE(h.Errors().empty());
    // Whatever else is logged, the first line must say the MP3 holds no audio.
    EXPECT_EQ(h.Errors()[0], "The MP3 file " + dir / "forged.mp3" + " holds no audio");
}

// make is a plain function pointer, which the captureless lambdas below convert to; it may create
// things in the folder before returning the destination path.
struct BadDestination {
    const char* name;
    std::string (*make)(const TempFolder&); // the destination path
    std::string error, reason;
};

class BadDestinations : public ::testing::TestWithParam<BadDestination> {};

TEST_P(BadDestinations, StopTheTaskWithTheirOwnLine) {
    const BadDestination& c = GetParam();
    TempFolder dir;
    ASSERT_TRUE(WriteOgg(dir / "in.ogg", Tone(44100, 2, 1.0)));
    const std::string dest = c.make(dir);
    EngineHarness h;
    const auto outcome = h.Convert(MakeJob(dir / "in.ogg", dest));
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_TRUE(outcome.workersEnded);
    EXPECT_FALSE(outcome.running);
    // Here "%s" stands for the destination path, unlike the bad-source cases where it is the
    // source.
    EXPECT_EQ(h.Errors(), Lines(c.error, c.reason, dest));
    EXPECT_EQ(ReadBytes(dir / "in.ogg").size() > 0, true);
    // Only this case wrote content at the destination; it must still read "precious" after the
    // failed job.
    if (std::string(c.name) == "AnExistingFile") {
        EXPECT_EQ(ReadText(dest), "precious");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, BadDestinations,
    ::testing::Values(BadDestination{"BelowARegularFile",
                                     [](const TempFolder& d) {
                                         // A regular file named "file" makes "file/out.mp3" a path
                                         // through a non-directory, hence "Not a directory".
                                         WriteText(d / "file", "x");
                                         return d / "file/out.mp3";
                                     },
                                     "Error creating file %s", "%s: Not a directory"},
                      BadDestination{"InAMissingFolder",
                                     [](const TempFolder& d) { return d / "none/out.mp3"; },
                                     "Error creating file %s", "%s: No such file or directory"},
                      BadDestination{"AFolder",
                                     [](const TempFolder& d) {
                                         // A folder at the destination path gives "File exists",
                                         // the same reason as the existing regular file in the
                                         // next case.
                                         platform::CreateFolder(d / "out.mp3");
                                         return d / "out.mp3";
                                     },
                                     "Error creating file %s", "%s: File exists"},
                      BadDestination{"AnExistingFile",
                                     [](const TempFolder& d) {
                                         WriteText(d / "out.mp3", "precious");
                                         return d / "out.mp3";
                                     },
                                     "Error creating file %s", "%s: File exists"}),
    [](const auto& p) { return std::string(p.param.name); });

// The encoder writes into the file created for the job, here one that is always full.
TEST(BadDestinations, AFullDiskStopsTheTaskWithAWriteError) {
    // Every write to /dev/full fails with "No space left on device", while opening it succeeds.
    TempFolder dir;
    ASSERT_TRUE(WriteOgg(dir / "in.ogg", Tone(44100, 2, 1.0)));
    CConversionTask job = MakeJob(dir / "in.ogg", "/dev/full");
    // The job gets an already open handle, so the engine writes into it instead of creating the
    // destination itself.
    job.destFile = std::make_shared<platform::FileHandle>(::open("/dev/full", O_WRONLY));
    ASSERT_TRUE(job.destFile->IsOpen());
    EngineHarness h;
    const auto outcome = h.Convert(job);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_TRUE(outcome.workersEnded);
    EXPECT_FALSE(outcome.running);
    EXPECT_EQ(h.Errors(), (std::vector<std::string>{"Output file write error",
                                                    "/dev/full: No space left on device"}));
    // The handle the test holds is closed after the job: the encoder took it over.
    EXPECT_FALSE(job.destFile->IsOpen()) << "the encoder took the file over";
}

// Runs the encoding stage against another library for the guard's lifetime.
struct ScopedEncoderLibrary {
    // The destructor restores "lame_enc.dll", so a failing assertion cannot leave later tests on
    // the other library.
    explicit ScopedEncoderLibrary(const std::string& name) { SetEncoderLibraryName(name); }
    ~ScopedEncoderLibrary() { SetEncoderLibraryName("lame_enc.dll"); }
};

struct LibraryCase {
    const char* name;
    // Names starting with '.' are joined to the temporary folder by the test; other names go to
    // the loader as they stand.
    std::string library; // below the test's folder unless absolute or a bare name
    std::string error, box, reason;
};

class LibraryFailures : public ::testing::TestWithParam<LibraryCase> {};

TEST_P(LibraryFailures, ShowTheirBoxAndWriteNoFile) {
    const LibraryCase& c = GetParam();
    TempFolder dir;
    ASSERT_TRUE(WriteOgg(dir / "in.ogg", Tone(44100, 2, 1.0)));
    // Only the first character is inspected, so "./liblame_enc.so" becomes a path inside dir while
    // "libm.so.6" is left for the loader to search.
    ScopedEncoderLibrary library(c.library[0] == '.' ? dir / c.library : c.library);
    EngineHarness h;
    const auto outcome = h.Convert(MakeJob(dir / "in.ogg", dir / "out.mp3"));
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_TRUE(outcome.workersEnded);
    EXPECT_FALSE(outcome.running);
    // The reasons use "%s" for the temporary folder itself, not for a file in it.
    EXPECT_EQ(h.Errors(), Lines(c.error, c.reason, dir.Path()));
    // Exactly one error box is shown, and no destination file is left behind.
    ASSERT_EQ(h.boxes->Count(), 1u);
    EXPECT_EQ(h.boxes->Boxes()[0].text, c.box);
    EXPECT_EQ(h.boxes->Boxes()[0].icon, platform::MsgIcon::Error);
    EXPECT_FALSE(platform::FileExists(dir / "out.mp3"));
}

INSTANTIATE_TEST_SUITE_P(
    Engine, LibraryFailures,
    ::testing::Values(LibraryCase{"Missing", "./liblame_enc.so", "Error loading lame_enc.dll",
                                  "Error Loading Lame_enc.dll",
                                  "%s/./liblame_enc.so: cannot open shared object file: No such "
                                  "file or directory"},
                      LibraryCase{"WithoutTheEntryPoints", "libm.so.6",
                                  "Unable to get LAME interfaces", "Unable to Get LAME Interfaces",
                                  "libm.so.6: missing beInitStream, beEncodeChunkFloatS16NI, "
                                  "beDeinitStream, beCloseStream, beWriteVBRHeader"}),
    [](const auto& p) { return std::string(p.param.name); });

// The stand-in encoder libraries, built next to the tests.
struct Shim {
    // path is declared before handle and library, so it is already built when dlopen and the
    // library guard use it.
    explicit Shim(const char* variant)
        : path(platform::ExecutableFolder() + "/libtavora_encoder_shim_" + variant + ".so"),
          handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)), library(path) {
        // If the shim fails to load, both function pointers stay null; tests check configure and
        // print dlerror().
        if (handle) {
            configure =
                reinterpret_cast<void (*)(int, uint32_t, int)>(dlsym(handle, "shimConfigure"));
            vbrHeaderCalls =
                reinterpret_cast<int (*)(char*, size_t)>(dlsym(handle, "shimVbrHeaderCalls"));
        }
    }
    ~Shim() {
        // Resets the shim's configuration before the handle is released; the library guard
        // restores the engine's library name after this body, when members are destroyed.
        if (configure)
            configure(0, 0, 0);
        if (handle)
            dlclose(handle);
    }
    std::string path;
    void* handle;
    ScopedEncoderLibrary library;
    void (*configure)(int, uint32_t, int) = nullptr;
    int (*vbrHeaderCalls)(char*, size_t) = nullptr;
};

// stage selects where the shim fails (1, 2 and 3 in the Init, Chunk and Flush cases) and code is
// the number it returns. chunksBefore is how many chunks succeed first, and fileDecodes is whether
// the partial MP3 still decodes.
struct EncoderFailure {
    const char* name;
    int stage, chunksBefore;
    uint32_t code;
    std::string error, reason;
    bool fileDecodes;
};

class EncoderFailures : public ::testing::TestWithParam<EncoderFailure> {};

TEST_P(EncoderFailures, StopTheTaskWithTheLibrarysNumber) {
    const EncoderFailure& c = GetParam();
    TempFolder dir;
    ASSERT_TRUE(WriteOgg(dir / "in.ogg", Tone(44100, 2, 2.0)));
    Shim shim("full");
    ASSERT_TRUE(shim.configure) << dlerror();
    // Must run before the conversion, since the engine loads the shim's entry points for the job.
    shim.configure(c.stage, c.code, c.chunksBefore);
    EngineHarness h;
    const auto outcome = h.Convert(MakeJob(dir / "in.ogg", dir / "out.mp3"));
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_TRUE(outcome.workersEnded);
    EXPECT_FALSE(outcome.running);
    const auto errors = h.Errors();
    // Exactly two lines: the error with the library's number, then the reason with the destination
    // path.
    ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0], c.error);
    // rfind with position 0 is a prefix test, which lets the Chunk case give only the start of its
    // reason.
    EXPECT_EQ(errors[1].rfind(dir / "out.mp3: " + c.reason, 0), 0u) << errors[1];
    EXPECT_TRUE(h.boxes->Texts().empty());
    // Failing at Init leaves nothing decodable; failing later leaves the frames already written.
    EXPECT_EQ(InspectMp3(dir / "out.mp3").ok, c.fileDecodes);
    // The file stays, and the log says what it holds.
    const std::string incomplete = "The file " + dir / "out.mp3" + " is incomplete: it holds ";
    // The incomplete-file note is checked by prefix and must be logged at LOG_INFO, not as an
    // error.
    EXPECT_TRUE(std::any_of(h.log.begin(), h.log.end(), [&](const LogLine& l) {
        return l.text.rfind(incomplete, 0) == 0 && l.level == LOG_INFO;
    }));
}

INSTANTIATE_TEST_SUITE_P(
    Engine, EncoderFailures,
    ::testing::Values(EncoderFailure{"Init", 1, 0, 2, "Error opening encoding stream (2)",
                                     "the encoder refused 44100 Hz, 2 channels at 128 kbit/s",
                                     false},
                      EncoderFailure{"Chunk", 2, 10, 7, "beEncodeChunk() failed (7)",
                                     "the encoder failed after ", true},
                      EncoderFailure{"Flush", 3, 0, 6, "beExitStream failed (6)",
                                     "the encoder could not finish its last frames", true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(EncoderLibrary, WithoutWriteInfoTagTheHeaderIsWrittenByPath) {
    TempFolder dir;
    // The non-ASCII character checks that the path handed to the header call arrives byte for
    // byte.
    const std::string dest = dir / "tagged by path ü.mp3";
    const OggSpec spec = Tone(44100, 2, 1.0);
    ASSERT_TRUE(WriteOgg(dir / "in.ogg", spec));
    Shim shim("noinfotag");
    ASSERT_TRUE(shim.configure) << dlerror();
    shim.configure(0, 0, 0);
    // This shim variant lacks beWriteInfoTag, so the engine must take the path-based header route.
    ASSERT_EQ(dlsym(shim.handle, "beWriteInfoTag"), nullptr);
    EngineHarness h;
    const auto outcome = h.Convert(MakeJob(dir / "in.ogg", dest));
    EXPECT_EQ(outcome.result, 1);
    EXPECT_TRUE(outcome.running);
    EXPECT_TRUE(h.Errors().empty());
    char path[4096];
    // The shim copies the path it received into the buffer; the test expects exactly one header
    // call.
    EXPECT_EQ(shim.vbrHeaderCalls(path, sizeof path), 1);
    EXPECT_EQ(std::string(path), dest);
    EXPECT_TRUE(IsMp3(dest, 44100, 2, 128, FramesOf(spec)));
    // A positive encoder delay shows the header written by path was found in the file.
    EXPECT_GT(InspectMp3(dest).encoderDelay, 0);
}

// No effects stage has run here, so the encoder has no ring to read from.
TEST(Guards, AnEncoderWithoutInputReportsTheEncodingError) {
    EngineHarness h;
    // running is set by hand, so clearing it can be seen as the failure's effect.
    h.state->running = 1;
    CConversionTask job = MakeJob("/nowhere/in.ogg", "/nowhere/out.mp3");
    EXPECT_EQ(job.EncodeGuarded(), 0);
    EXPECT_FALSE(job.Encoding());
    EXPECT_FALSE(h.state->Running());
    // The errors are read only after Pump(0).
    h.Pump(0);
    EXPECT_EQ(h.Errors(),
              (std::vector<std::string>{"An error occurred while encoding /nowhere/out.mp3",
                                        "/nowhere/out.mp3: the encoder has no input ring"}));
}

// The encoder is configured for the target format, so a chain that cannot
// make it fails the stage before any encoder starts.
TEST(Guards, AChainWithoutTheTargetFormatStartsNoEncoder) {
    EngineHarness h;
    h.state->running = 1;
    CConversionTask job = MakeJob("/nowhere/in.ogg", "/nowhere/out.mp3");
    // 3000000000 still fits in uint32_t; the chain cannot produce that rate, so Process fails
    // before setting encoderThread.
    job.targetRate = 3000000000u; // beyond what "rate" accepts
    EXPECT_EQ(job.Process(), 0);
    EXPECT_FALSE(job.Processing());
    EXPECT_FALSE(h.state->Running());
    EXPECT_EQ(h.state->encoderThread.load(), nullptr);
    h.Pump(0);
    EXPECT_EQ(h.Errors(), (std::vector<std::string>{
                              "An error occurred while processing audio data",
                              "/nowhere/in.ogg: the chain does not produce the target format"}));
}

TEST(Guards, ADirectJobOutsideTheTargetFormatStartsNoWorker) {
    TempFolder dir;
    ASSERT_TRUE(WriteOgg(dir / "in.ogg", Tone(48000, 2, 0.5)));
    EngineHarness h;
    CConversionTask job = MakeJob(dir / "in.ogg", dir / "out.mp3");
    // needsEffects = 0 asks for the direct path, which would hand 48 kHz samples to an encoder set
    // for the target rate; the job must fail while decoding and start no encoder.
    job.needsEffects = 0; // 48 kHz would be encoded as 44.1 kHz
    const auto outcome = h.Convert(job);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_FALSE(outcome.running);
    EXPECT_FALSE(outcome.encoderStarted);
    EXPECT_EQ(h.Errors(), (std::vector<std::string>{
                              "An error occurred while decoding " + dir / "in.ogg",
                              dir / "in.ogg" + ": the source is not in the target format"}));
}

} // namespace
