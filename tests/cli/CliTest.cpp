/*
 * Runs the tavora-convert program as a child process against generated Ogg files in a temporary
 * root, and checks its exit status, its stdout and stderr, and the MP3 files it writes. The Cli
 * fixture builds sources under src, writes Config.ini where the child looks for it, and builds the
 * process spec with HOME, XDG_CONFIG_HOME, PATH and LANG pinned. ExpectMp3 decodes an output and
 * checks its rate, channels, a constant bitrate, and a duration within 0.06 s. The tests cover
 * usage errors, defaults and the config file, unusable and damaged inputs, signals, parallel jobs,
 * name escaping and closed output streams.
 */
#include "tests/cli/Subprocess.h"
#include "tests/support/Mp3Analysis.h"
#include "tests/support/OggFixture.h"
#include "tests/tags/Id3Readback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <sstream>
#include <thread>

namespace fx = tavora::testing;
using fx::OggSpec;
using fx::ProcessResult;
using fx::ReadText;
using fx::TempFolder;

namespace {

// Splits at each newline: a final newline adds no empty entry, but an empty line inside the text
// does, so "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class Cli : public ::testing::Test {
protected:
    // Home and the config folder sit under the temporary root, so every test starts with a fresh,
    // empty profile whose default Music folder lies inside the root.
    std::string Home() const { return root / "home"; }
    std::string ConfigIni() const { return root / "config/Tavora/Config.ini"; }

    std::string Source(const std::string& name, OggSpec spec) {
        const std::string path = root / ("src/" + name);
        // Source names may include subfolders, such as "album/CD 1/a.ogg", which are created as
        // needed.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_TRUE(fx::WriteOgg(path, spec));
        return path;
    }

    void WriteConfig(const std::string& text) {
        std::filesystem::create_directories(root / "config/Tavora");
        ASSERT_TRUE(fx::WriteText(ConfigIni(), text));
    }

    fx::ProcessSpec Spec(std::vector<std::string> args) const {
        fx::ProcessSpec spec;
        spec.program = TAVORA_CONVERT;
        spec.args = std::move(args);
        spec.env = {{"HOME", Home()},
                    {"XDG_CONFIG_HOME", root / "config"},
                    {"PATH", "/usr/bin:/bin"},
                    {"LANG", "C.UTF-8"}};
        // Sanitizer options are passed through, so an instrumented child keeps the settings of the
        // run that launched the tests.
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
            if (const char* value = std::getenv(name))
                spec.env[name] = value;
        return spec;
    }

    // Uses the fixture's environment only; tests that need a working folder, a terminal, closed
    // streams or an output callback build the spec themselves.
    ProcessResult Run(std::vector<std::string> args) const { return fx::RunProcess(Spec(args)); }

    TempFolder root;
};

void ExpectMp3(const std::string& path, long rate, int channels, int kbps, double seconds) {
    const fx::Mp3Report mp3 = fx::InspectMp3(path);
    ASSERT_TRUE(mp3.ok) << path << ": " << mp3.error;
    EXPECT_EQ(mp3.rate, rate) << path;
    EXPECT_EQ(mp3.channels, channels) << path;
    // The duration is frames divided by rate; for example, 44100 frames at 44100 Hz make 1.00 s.
    EXPECT_NEAR(static_cast<double>(mp3.frames) / rate, seconds, 0.06) << path;
    ASSERT_FALSE(mp3.bitratesKbps.empty());
    // Every frame must carry the expected bitrate, so a single different value fails the check for
    // constant bitrate.
    for (int b : mp3.bitratesKbps)
        ASSERT_EQ(b, kbps) << path;
}

} // namespace

TEST_F(Cli, UsageErrorsExitWithTwo) {
    const std::string file = Source("a.ogg", {44100, 1, 0.5});
    // Each case either lacks a file, leaves an option without its value, names an unknown option,
    // or gives a value the program refuses, such as a bitrate of 100 or a rate of 48000.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bitrate", "128"},
        {"--fast", file},
        {"-x", file},
        {"--bitrate", "100", file},
        {"--bitrate", "abc", file},
        {"--bitrate=", file},
        {"--rate", "48000", file},
        {"--rate", "0", file},
        {"--rate", "44100Hz", file},
        {"--channels", "surround", file},
        {file, "--output"},
        {"--output=", file},
        {"--jobs", "0", file},
        {"-j", "x", file},
        {file, "-j"},
        {"--full-range=1", file},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ProcessResult r = Run(args);
        EXPECT_EQ(r.exitCode, 2);
        // One line that says what is wrong, then where to look.
        const auto err = Lines(r.err);
        ASSERT_EQ(err.size(), 2u) << r.err;
        // rfind starting at position 0 works as a starts-with test.
        EXPECT_EQ(err[0].rfind("tavora-convert: ", 0), 0u) << err[0];
        EXPECT_EQ(err[1], "Try 'tavora-convert --help'");
        EXPECT_EQ(r.out, "");
    }
    // No case may convert anything; converted files would go to Music under HOME.
    EXPECT_FALSE(std::filesystem::exists(Home() + "/Music")) << "nothing was converted";

    const ProcessResult help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(Contains(help.out, "Usage: tavora-convert")) << help.out;
    EXPECT_TRUE(Contains(help.out, "-o, --output DIR")) << help.out;
    const ProcessResult version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "tavora-convert 0.1.0\n");
}

TEST_F(Cli, DefaultsWithoutConfigFileAndNumberedLogLines) {
    const std::string a = Source("a.ogg", {44100, 2, 1.0});
    const std::string six = Source("six.ogg", {48000, 6, 1.0});
    // -j1 keeps the blocks of the two files in argument order.
    const ProcessResult r = Run({"-j1", a, six});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

    // Each line: "%03d " number, the local time, the text; numbered from 1.
    // The summary follows after an empty line.
    auto lines = Lines(r.out);
    // 20 numbered lines, then an empty line and the summary: 22 lines in all.
    ASSERT_EQ(lines.size(), 22u) << r.out;
    EXPECT_EQ(lines[20], "");
    EXPECT_EQ(lines[21], "Converted: 2. Failed: 0. Skipped: 0.");
    // Only the 20 numbered lines are parsed below.
    lines.resize(20);
    std::vector<std::string> texts;
    for (size_t i = 0; i < lines.size(); ++i) {
        int number = 0, hour = -1, minute = -1, second = -1, text = -1;
        // %n records where the text begins, just after the stamp's trailing space, and does not
        // count toward sscanf's return value of 4.
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "%d %2d:%2d:%2d %n", &number, &hour, &minute,
                              &second, &text),
                  4)
            << lines[i];
        EXPECT_EQ(number, static_cast<int>(i + 1));
        char stamp[16];
        // Rebuilding the stamp from the parsed numbers checks the zero padding: "1 9:5:3 " would
        // parse, but it would not match "001 09:05:03 ".
        std::snprintf(stamp, sizeof stamp, "%03d %02d:%02d:%02d ", number, hour, minute, second);
        EXPECT_EQ(lines[i].substr(0, static_cast<size_t>(text)), stamp) << lines[i];
        EXPECT_LT(hour, 24);
        EXPECT_LT(minute, 60);
        // The limit of 61 allows for a leap second.
        EXPECT_LT(second, 61);
        texts.push_back(lines[i].substr(static_cast<size_t>(text)));
    }
    const std::string music = Home() + "/Music";
    EXPECT_EQ(lines[0].substr(0, 4), "001 ");
    EXPECT_EQ(texts[0], std::string(99, '-'));
    EXPECT_EQ(texts[1], "Start a new converting task.");
    EXPECT_EQ(texts[2], "Source:  " + a + ".");
    EXPECT_EQ(texts[3], "Destination: " + music + "/a.mp3.");
    EXPECT_EQ(texts[4], "Copied 1 tag field and 0 pictures.") << "the fixture's ENCODER";
    // Every MP3 is checked by default.
    EXPECT_EQ(texts[5], "Checked by decoding: 1.00 s of audio, 128 kbit/s CBR, 44100 Hz, stereo.");
    EXPECT_EQ(texts[7], "Converting status: OK.");
    // The second file's block starts 8 lines after the first, at texts[8].
    EXPECT_EQ(texts[11], "Destination: " + music + "/six.mp3.");
    EXPECT_EQ(texts[13], texts[5]);
    EXPECT_EQ(texts[15], "Converting status: OK.");
    EXPECT_EQ(texts[16], std::string(99, '-'));
    // After both blocks come a rule, the total time, the summary and the final line.
    EXPECT_EQ(texts[17].rfind("Total time elapsed ", 0), 0u);
    EXPECT_EQ(texts[18], "Summary: 2 converted, 0 skipped (already converted), 0 failed.");
    EXPECT_EQ(texts[19], "Finished converting, all done");

    ExpectMp3(music + "/a.mp3", 44100, 2, 128, 1.0);
    ExpectMp3(music + "/six.mp3", 44100, 2, 128, 1.0); // six channels become stereo
    EXPECT_FALSE(std::filesystem::exists(ConfigIni())) << "Config.ini is never written";
}

TEST_F(Cli, ConfigFileGivesDefaultsAndOptionsOverrideThemForOneRun) {
    const std::string a = Source("a.ogg", {44100, 2, 1.0});
    const std::string ini = "; mine\n[OUTPUT]\nDesDir=" + (root / "fromini") +
                            "\n[MP3]\nLameBits=7\nLameChannel=1\nFreq=5\n[Other]\nKeep=1\n";
    WriteConfig(ini);

    // With no options given, every setting comes from Config.ini.
    ProcessResult r = Run({a});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // A DesDir without its trailing "/" still names the folder.
    ExpectMp3(root / "fromini/a.mp3", 22050, 1, 64, 1.0);

    // Long options, with or without "=", override the file for this run only.
    r = Run(
        {"--output", root / "opt", "--bitrate=192", "--rate", "32000", "--channels", "stereo", a});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    ExpectMp3(root / "opt/a.mp3", 32000, 2, 192, 1.0);

    // Short options work the same way, whether their values are joined or separate and whether
    // they come before or after the file.
    r = Run({a, "-o", root / "short", "-b", "96", "-r16000", "-c", "stereo"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    ExpectMp3(root / "short/a.mp3", 16000, 2, 96, 1.0);

    // "auto" takes the rate from the source, while the channels and bitrate still come from
    // Config.ini, hence mono at 64 kbit/s.
    r = Run({"--rate", "auto", "--output", root / "auto", a});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    ExpectMp3(root / "auto/a.mp3", 44100, 1, 64, 1.0); // the rest still from the file

    // The runs never rewrite Config.ini, so its comment and the section the program does not use
    // come back byte for byte.
    EXPECT_EQ(ReadText(ConfigIni()), ini);
}

// A 12 kHz tone lies outside the voice band and inside full range.
TEST_F(Cli, FullRangeForOneRunOrFromTheConfigFile) {
    const std::string a = Source("a.ogg", {44100, 2, 1.5, 12000, 0.25, 0.5f});
    const fx::OggPcm source = fx::DecodeOgg(a);
    ASSERT_FALSE(source.pcm.empty());
    // The source's own level at 12 kHz is the reference, measured the same way as the outputs.
    const double level = fx::FitTone(source.pcm, 2, 0, 44100, 12000, 11025).levelDb;
    auto levelOf = [](const std::string& mp3) {
        const fx::Mp3Report r = fx::InspectMp3(mp3);
        EXPECT_TRUE(r.ok) << mp3 << ": " << r.error;
        return fx::FitTone(r.pcm, r.channels, 0, r.rate, 12000, 11025).levelDb;
    };

    ProcessResult r = Run({"--output", root / "voice", a});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // Without full range, the tone must lose at least 6 dB.
    EXPECT_LE(levelOf(root / "voice/a.mp3"), level - 6.0);

    r = Run({"--full-range", "--output", root / "full", a});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // Full range keeps the tone within 1 dB of the source.
    EXPECT_NEAR(levelOf(root / "full/a.mp3"), level, 1.0);

    const std::string ini = "[MP3]\nSound=1\n";
    WriteConfig(ini);
    // Sound=1 in [MP3] turns full range on from the file.
    r = Run({"--output", root / "fromini", a});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NEAR(levelOf(root / "fromini/a.mp3"), level, 1.0);
    EXPECT_EQ(ReadText(ConfigIni()), ini);
}

TEST_F(Cli, UnusableFilesAreNamedAndSkipped) {
    const std::string good = Source("good.ogg", {44100, 1, 0.5});
    // Text under an .ogg name is refused for its content rather than its extension.
    ASSERT_TRUE(fx::WriteText(root / "src/text.ogg", "no audio here"));
    ASSERT_TRUE(fx::WriteBytes(root / "src/empty.ogg", {}));
    // A valid Ogg stream under a .wav name is refused for its extension.
    ASSERT_TRUE(fx::WriteOgg(root / "src/valid.wav", {44100, 1, 0.5}));
    ASSERT_TRUE(fx::WriteOgg(root / "src/2 hz.ogg", {44100, 1, 0.5}));
    // Only the header's rate is patched after writing, so the stream is otherwise sound.
    ASSERT_TRUE(fx::PatchOggRate(root / "src/2 hz.ogg", 2));
    const ProcessResult r =
        Run({"--output", root / "out", root / "src/missing.ogg", root / "src/text.ogg", good,
             root / "src/empty.ogg", root / "src/valid.wav", root / "src/2 hz.ogg"});
    EXPECT_EQ(r.exitCode, 1) << "not every named file converted\n" << r.out << r.err;
    const auto err = Lines(r.err);
    // The skip messages appear on stderr in argument order; good.ogg between them does not
    // interrupt them.
    const std::vector<std::string> expected = {
        "Skipped " + root / "src/missing.ogg" + ": cannot be opened (No such file or directory).",
        "Skipped " + root / "src/text.ogg" + ": not an Ogg Vorbis stream.",
        "Skipped " + root / "src/empty.ogg" + ": the file is empty.",
        "Skipped " + root / "src/valid.wav" + ": unknown file type.",
        "Skipped " + root / "src/2 hz.ogg" +
            ": its header states a sampling rate of 2 Hz, outside 4000 to 384000 Hz.",
    };
    EXPECT_EQ(err, expected);
    // Only good.mp3 is written; skipped inputs leave nothing in out.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root / "out"), {}), 1);
    ExpectMp3(root / "out/good.mp3", 44100, 1, 128, 0.5);
}

// "tavora-convert *.ogg && rm *.ogg" must keep every source that did not
// convert: each kind of unusable named input alone makes the status 1, and
// the files after it still convert.
TEST_F(Cli, EachUnusableNamedInputMakesTheStatusOneAfterTheOthersConvert) {
    const std::string good = Source("good.ogg", {44100, 2, 0.5});
    std::filesystem::create_directories(root / "src");
    ASSERT_TRUE(fx::WriteText(root / "src/text.ogg", "no audio here"));
    ASSERT_TRUE(fx::WriteBytes(root / "src/empty.ogg", {}));
    // A chained stream whose first link has damaged headers.
    ASSERT_TRUE(fx::WriteChainedOgg(root / "src/bad headers.ogg", {{44100, 2, 0.5}}));
    ASSERT_TRUE(fx::DamageLinkHeaders(root / "src/bad headers.ogg", 0));
    const struct {
        const char* name;
        std::string input;
    } cases[] = {
        {"missing", root / "src/missing.ogg"},
        {"typo", root / "src/god.ogg"},
        {"not Ogg Vorbis", root / "src/text.ogg"},
        {"empty", root / "src/empty.ogg"},
        {"damaged headers", root / "src/bad headers.ogg"},
    };
    // run numbers the output folders out1 to out5, so one case's MP3 can never satisfy the next.
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = root / ("out" + std::to_string(++run));
        const ProcessResult r = Run({"--output", out, c.input, good});
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_TRUE(Contains(r.err, "Skipped " + c.input + ": ")) << r.err;
        // The summary counts the skipped input, and good.ogg still converts after it.
        EXPECT_TRUE(Contains(r.out, "\nConverted: 1. Failed: 0. Skipped: 1.\n")) << r.out;
        ExpectMp3(out + "/good.mp3", 44100, 2, 128, 0.5);
    }
    // The same run without the unusable input: every named file converted.
    const ProcessResult r = Run({"--output", root / "alone", good});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    ExpectMp3(root / "alone/good.mp3", 44100, 2, 128, 0.5);
}

TEST_F(Cli, NothingUsableExitsWithOne) {
    std::filesystem::create_directories(root / "src");
    ASSERT_TRUE(fx::WriteText(root / "src/text.ogg", "no audio here"));
    const ProcessResult r = Run({"--output", root / "out", root / "src/text.ogg"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Contains(r.err, "Skipped ")) << r.err;
    EXPECT_TRUE(Contains(r.err, "no usable file")) << r.err;
    // With nothing usable, nothing is logged on stdout and no output folder is created.
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::filesystem::exists(root / "out"));
}

TEST_F(Cli, OutputFolderThatCannotBeCreated) {
    const std::string a = Source("a.ogg", {44100, 1, 0.5});
    // A regular file in the way makes blocker/sub impossible to create.
    ASSERT_TRUE(fx::WriteText(root / "blocker", "a regular file"));
    const ProcessResult r = Run({"--output", root / "blocker/sub", a});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Contains(r.err, " Fail to create folder " + root / "blocker/sub" + " !\n"))
        << r.err;
    // The failure also appears in the summary on stdout, and the run does not end with "Finished
    // converting".
    EXPECT_TRUE(Contains(r.out, "  failed:  " + a + ": Fail to create folder ")) << r.out;
    EXPECT_FALSE(Contains(r.out, "Finished converting")) << r.out;
    EXPECT_EQ(ReadText(root / "blocker"), "a regular file");
}

TEST_F(Cli, RelativeNonAsciiNamesAndExistingFilesKept) {
    Source("Ünï cødé.ogg", {44100, 2, 0.5});
    std::filesystem::create_directories(root / "out");
    // out already holds an MP3 of the same name, to check that it is kept.
    ASSERT_TRUE(fx::WriteText(root / "out/Ünï cødé.mp3", "older"));
    auto spec = Spec({"--output", "../out", "Ünï cødé.ogg"});
    // The relative source and the relative output path "../out" both resolve against the working
    // folder src; the log shows the full paths.
    spec.workingDir = root / "src";
    const ProcessResult r = fx::RunProcess(spec);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "Source:  " + root / "src/Ünï cødé.ogg" + ".")) << r.out;
    // The existing MP3 is left alone, and the new one takes the first free " (2)" name.
    EXPECT_TRUE(Contains(r.out, "Destination: " + root / "out/Ünï cødé (2).mp3" + ".")) << r.out;
    EXPECT_EQ(ReadText(root / "out/Ünï cødé.mp3"), "older");
    ExpectMp3(root / "out/Ünï cødé (2).mp3", 44100, 2, 128, 0.5);
}

// A folder stands for its Ogg files and those of its subfolders, walked as
// Add Folder walks; a name that is not UTF-8 keeps its bytes from the walk or
// the argument to the MP3's name and the log; a file named twice is taken once.
TEST_F(Cli, FoldersAreWalkedAndNamesKeepTheirBytes) {
    ASSERT_TRUE(fx::WriteTree(
        root / "lib",
        {"Album/01 One.ogg", "Album/Disc 2/02 Two.OGA", "Album/.hidden/no.ogg", "Album/notes.txt"},
        {44100, 2, 0.3}));
    const std::string latin1 = root / "src/Caf\xE9.ogg";
    ASSERT_TRUE(fx::WriteTree(root / "src", {"Caf\xE9.ogg"}, {44100, 2, 0.3}));
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> mp3s;
    } cases[] = {
        {{root / "lib/Album", root / "lib/Album/01 One.ogg"}, {"01 One.mp3", "02 Two.mp3"}},
        {{latin1}, {"Caf\xE9.mp3"}},
        {{root / "src"}, {"Caf\xE9.mp3"}},
    };
    // The first case names a folder and a file inside it: the file converts once, the hidden
    // folder and the text file are passed over, and the .OGA file in the subfolder counts.
    for (const auto& c : cases) {
        // out is emptied in each round, so made lists only this run's files.
        std::filesystem::remove_all(root / "out");
        std::vector<std::string> args = {"--output", root / "out", "-j1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult r = Run(args);
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        std::vector<std::string> made;
        // Only the top of out is listed, because without --keep-folders the subfolder's file lands
        // directly in out.
        for (const auto& item : std::filesystem::directory_iterator(root / "out"))
            made.push_back(item.path().filename().string());
        std::sort(made.begin(), made.end());
        EXPECT_EQ(made, c.mp3s) << r.out;
        for (const std::string& mp3 : c.mp3s) {
            ExpectMp3(root / ("out/" + mp3), 44100, 2, 128, 0.3);
            EXPECT_TRUE(Contains(r.out, "Destination: " + root / ("out/" + mp3) + ".")) << r.out;
        }
        EXPECT_TRUE(Contains(r.out, "Finished converting, all done")) << r.out;
    }
}

class CliSignals : public Cli, public ::testing::WithParamInterface<int> {};

// Ctrl+C, SIGTERM and SIGHUP all cut the current file short and keep it,
// without the source's tags. Ctrl+C then ends the process by SIGINT, so that
// a calling shell loop stops too; the others keep the exit status.
TEST_P(CliSignals, CutTheCurrentFileShortKeepItAndStop) {
    // 90 s of audio leaves plenty of time to signal in the middle of the file.
    OggSpec tagged{44100, 2, 90.0};
    tagged.comments = {"TITLE=Whole song", "ARTIST=Someone"};
    const std::string a = Source("long.ogg", tagged);
    const std::string b = Source("next.ogg", {44100, 2, 0.5});
    // --jobs 1 keeps next.ogg queued behind long.ogg, so the run can show that no new job starts.
    auto spec = Spec({"--output", root / "out", "--jobs", "1", a, b});
    bool sent = false;
    const std::filesystem::path partial = root / "out/long.mp3";
    // The callback receives the output so far and the child's pid; sent makes sure the signal goes
    // only once.
    spec.onOutput = [&](const std::string& out, int pid) {
        if (!sent && Contains(out, "Destination: ")) {
            // Signal once the encoder has written audio: a signal that lands
            // before it starts leaves no file to keep.
            for (int i = 0; i < 2000; ++i) {
                std::error_code ec;
                // The wait needs a size above 8192 bytes with no error; after 2000 waits of 5 ms,
                // about 10 s, the signal is sent anyway.
                if (std::filesystem::file_size(partial, ec) > 8192 && !ec)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            sent = true;
            kill(pid, GetParam());
        }
    };
    const ProcessResult r = fx::RunProcess(spec);
    ASSERT_TRUE(sent);
    // A process ended by SIGINT has no exit status, which RunProcess reports as -1.
    if (GetParam() == SIGINT) {
        EXPECT_EQ(r.signal, SIGINT) << r.out << r.err;
        EXPECT_EQ(r.exitCode, -1);
    } else {
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    }
    EXPECT_TRUE(Contains(r.err, "Stopping: the current file is cut short, flushed and kept as an "
                                "incomplete MP3 without the source's tags;"))
        << r.err;
    EXPECT_TRUE(Contains(r.err, " Converting status: ERROR.")) << r.err;
    EXPECT_TRUE(Contains(r.out, "The file " + root / "out/long.mp3" + " is incomplete: it holds "))
        << r.out;
    EXPECT_FALSE(Contains(r.out, "Destination: " + root / "out/next.mp3")) << "no further job runs";
    EXPECT_TRUE(Contains(r.out, "Not started: 1.")) << r.out;
    EXPECT_FALSE(Contains(r.out, "Finished converting"));

    // Finished off: a whole MP3 file, however little of the source it holds,
    // and nothing in it that would pass it off as the whole song.
    const fx::Mp3Report mp3 = fx::InspectMp3(root / "out/long.mp3");
    ASSERT_TRUE(mp3.ok) << mp3.error;
    EXPECT_GT(mp3.frames, 0u);
    // Fewer frames than the full 90 s source proves the file was cut short.
    EXPECT_LT(mp3.frames, 90u * 44100);
    const fx::Id3Readback id3 = fx::ReadId3v2(root / "out/long.mp3");
    // No ID3v2 tag at all: a cut file carries none of the source's tags.
    EXPECT_EQ(id3.error, "no ID3v2 tag") << id3.Frame("TIT2");
    EXPECT_FALSE(Contains(r.out, "Copied ")) << r.out;
}

// Each instance is named by the signal's abbreviation, such as INT, TERM or HUP.
INSTANTIATE_TEST_SUITE_P(Cli, CliSignals, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& p) { return std::string(sigabbrev_np(p.param)); });

// A file that fails is reported on stderr, and the batch goes on.
TEST_F(Cli, AFailedFileDoesNotEndTheBatch) {
    const std::string a = Source("a.ogg", {44100, 2, 0.5});
    OggSpec long20{44100, 2, 20.0};
    long20.quality = 0.5f;
    const std::string bad = Source("damaged.ogg", long20);
    auto bytes = fx::ReadBytes(bad);
    // Flipping 400 bytes in the middle leaves the headers whole, so the file is accepted and then
    // fails while being decoded.
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 400; ++i)
        bytes[i] ^= 0x5A;
    ASSERT_TRUE(fx::WriteBytes(bad, bytes));
    const std::string c = Source("c.ogg", {44100, 1, 0.5});
    ASSERT_TRUE(fx::WriteText(root / "src/text.ogg", "no audio here"));

    const ProcessResult r = Run({"--output", root / "out", a, bad, c, root / "src/text.ogg"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    ExpectMp3(root / "out/a.mp3", 44100, 2, 128, 0.5);
    ExpectMp3(root / "out/c.mp3", 44100, 1, 128, 0.5);

    // Error lines on stderr, numbered in the one sequence; the rest on stdout.
    EXPECT_TRUE(Contains(r.err, " Fatal read error: -3\n")) << r.err;
    EXPECT_TRUE(Contains(r.err, " " + bad + ": a part of the stream is missing or damaged\n"))
        << r.err;
    EXPECT_FALSE(Contains(r.out, " Fatal read error: -3\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Destination: " + root / "out/c.mp3" + ".")) << r.out;
    // A failure means the final "all done" line is never written.
    EXPECT_FALSE(Contains(r.out, "Finished converting")) << r.out;

    const auto out = Lines(r.out);
    // The summary line is followed by one line for each failure and each skip.
    const auto summary = std::find(out.begin(), out.end(), "Converted: 2. Failed: 1. Skipped: 1.");
    ASSERT_NE(summary, out.end()) << r.out;
    ASSERT_GE(out.end() - summary, 3);
    // A failed file's errors are all joined on one line, separated by "; ".
    EXPECT_EQ(summary[1], "  failed:  " + bad + ": Fatal read error: -3; " + bad +
                              ": a part of the stream is missing or damaged");
    EXPECT_EQ(summary[2], "  skipped: " + root / "src/text.ogg" + ": not an Ogg Vorbis stream");
}

// --stop-on-error ends the run at a damaged file; without it the batch goes
// on. --skip-existing then converts nothing a second time, and --keep-folders
// keeps the folders of a named folder.
TEST_F(Cli, StopOnErrorSkipExistingAndKeepFolders) {
    const std::string a = Source("album/CD 1/a.ogg", {44100, 2, 0.5});
    OggSpec long20{44100, 2, 20.0};
    long20.quality = 0.5f;
    const std::string bad = Source("album/CD 1/damaged.ogg", long20);
    ASSERT_TRUE(fx::DamageMiddle(bad));
    const std::string c = Source("album/CD 2/c.ogg", {44100, 1, 0.5});

    // With -j1 the files run in order, so c is never started once bad has failed.
    const ProcessResult stopped =
        Run({"-j1", "--stop-on-error", "--output", root / "stop", a, bad, c});
    EXPECT_EQ(stopped.exitCode, 1) << stopped.out << stopped.err;
    EXPECT_FALSE(std::filesystem::exists(root / "stop/c.mp3")) << stopped.out;
    EXPECT_TRUE(Contains(stopped.out, "Not started: 1.")) << stopped.out;

    const std::vector<std::string> args = {"-j1",      "--keep-folders", "--skip-existing",
                                           "--output", root / "out",     root / "src/album"};
    const ProcessResult first = Run(args);
    EXPECT_EQ(first.exitCode, 1) << first.out << first.err;
    // --keep-folders rebuilds the named folder's layout from its own name down, so the files land
    // under out/album/CD 1 and out/album/CD 2.
    ExpectMp3(root / "out/album/CD 1/a.mp3", 44100, 2, 128, 0.5);
    ExpectMp3(root / "out/album/CD 2/c.mp3", 44100, 1, 128, 0.5);
    EXPECT_TRUE(
        Contains(first.out, "Summary: 2 converted, 0 skipped (already converted), 1 failed."))
        << first.out;
    // The failure is also logged on stderr with its line number.
    EXPECT_TRUE(Contains(first.err, " Failed: " + bad + ": ")) << first.err;

    // The damaged file out of the way, a second run converts nothing and succeeds.
    std::filesystem::remove(bad);
    // With the same arguments, both MP3s already exist, so both are reported as already converted
    // and nothing converts.
    const ProcessResult second = Run(args);
    // No failures remain, so the status is 0 even though nothing was converted.
    EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_TRUE(Contains(second.out, root / "out/album/CD 1/a.mp3" + " is already converted"))
        << second.out;
    EXPECT_TRUE(Contains(second.out, "\nConverted: 0. Already converted: 2. Failed: 0."))
        << second.out;
    // With every file already there, no job starts and no job block is logged.
    EXPECT_FALSE(Contains(second.out, "Start a new converting task.")) << second.out;
    // Skip-existing also rules out a " (2)" copy.
    EXPECT_FALSE(std::filesystem::exists(root / "out/album/CD 1/a (2).mp3"));
}

// A name with a line break or an escape sequence cannot break a log line or
// reach the terminal raw.
TEST_F(Cli, ControlCharactersInNamesAreEscaped) {
    const std::string name = "line\nbreak \x1b[31mred\t.ogg";
    const std::string source = Source(name, {44100, 1, 0.5});
    const ProcessResult r = Run({"--output", root / "out", source});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // The line break, escape and tab appear as \n, \x1b and \t.
    EXPECT_TRUE(Contains(r.out, "Source:  " + root / "src/line\\nbreak \\x1b[31mred\\t.ogg."))
        << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.out.find('\t'), std::string::npos);
    // Every line still starts with its number, so the name's line break split no log line.
    for (const auto& line : Lines(r.out))
        EXPECT_TRUE(line.empty() || std::isdigit(static_cast<unsigned char>(line[0]))) << line;
    // The MP3 itself keeps the raw name; only the log is escaped.
    ExpectMp3(root / "out/line\nbreak \x1b[31mred\t.mp3", 44100, 1, 128, 0.5);
}

// Two converters write the same name into one folder at the same moment:
// each gets a file of its own, and both are whole.
TEST_F(Cli, TwoConvertersNeverShareAnOutputFile) {
    const std::string a = Source("one/song.ogg", {44100, 2, 3.0});
    const std::string b = Source("two/song.ogg", {44100, 1, 3.0});
    // Both runs go at once; which one takes song.mp3 depends on timing, so the test reads the
    // winner from a's log.
    auto first = std::async(std::launch::async, [&] { return Run({"-o", root / "out", a}); });
    auto second = std::async(std::launch::async, [&] { return Run({"-o", root / "out", b}); });
    const ProcessResult ra = first.get(), rb = second.get();
    ASSERT_EQ(ra.exitCode, 0) << ra.out << ra.err;
    ASSERT_EQ(rb.exitCode, 0) << rb.out << rb.err;
    const bool aFirst = Contains(ra.out, "Destination: " + root / "out/song.mp3.");
    const std::string aFile = root / (aFirst ? "out/song.mp3" : "out/song (2).mp3");
    const std::string bFile = root / (aFirst ? "out/song (2).mp3" : "out/song.mp3");
    EXPECT_TRUE(Contains(rb.out, "Destination: " + bFile + ".")) << rb.out;
    ExpectMp3(aFile, 44100, 2, 128, 3.0);
    ExpectMp3(bFile, 44100, 1, 128, 3.0);
}

TEST_F(Cli, TerminalShowsALiveProgressLine) {
    const std::string a = Source("a.ogg", {44100, 2, 8.0});
    auto spec = Spec({"--output", root / "out", a});
    // The child runs on a terminal, where the live progress line appears.
    spec.terminal = true;
    const ProcessResult r = fx::RunProcess(spec);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "[1/1] a.ogg ")) << r.out;
    EXPECT_TRUE(Contains(r.out, "100.00% | all 100.00% |")) << r.out;
    // At 100% the estimated time left reaches zero.
    EXPECT_TRUE(Contains(r.out, "| ETA 00:00:00")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Finished converting, all done")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\r\033[K")) << "the line is redrawn in place";
}

TEST_F(Cli, CopiesTheTagsUnlessToldNotTo) {
    OggSpec spec{44100, 2, 0.5};
    spec.comments = {"TITLE=Tagged"};
    const std::string a = Source("a.ogg", spec);

    const ProcessResult tagged = Run({"--output", root / "tagged", a});
    ASSERT_EQ(tagged.exitCode, 0) << tagged.out << tagged.err;
    EXPECT_TRUE(Contains(tagged.out, " Copied 2 tag fields and 0 pictures.\n")) << tagged.out;
    // Copied tags make the file start with an ID3 header.
    EXPECT_EQ(ReadText(root / "tagged/a.mp3").substr(0, 3), "ID3");

    const ProcessResult plain = Run({"--no-tags", "--output", root / "plain", a});
    ASSERT_EQ(plain.exitCode, 0) << plain.out << plain.err;
    // --no-tags also drops the "Copied" line from the log.
    EXPECT_FALSE(Contains(plain.out, "Copied")) << plain.out;
    const auto bytes = fx::ReadBytes(root / "plain/a.mp3");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], 0xFF) << "the file starts with its first frame";
    ExpectMp3(root / "plain/a.mp3", 44100, 2, 128, 0.5);
}

TEST_F(Cli, ChecksEveryMp3UnlessToldNotTo) {
    const std::string a = Source("a.ogg", {44100, 2, 1.0});
    const ProcessResult checked = Run({"--output", root / "checked", a});
    ASSERT_EQ(checked.exitCode, 0) << checked.out << checked.err;
    EXPECT_TRUE(Contains(checked.out, " Checked by decoding: 1.00 s of audio, 128 kbit/s CBR, "
                                      "44100 Hz, stereo.\n"))
        << checked.out;

    const ProcessResult unchecked = Run({"--no-verify", "--output", root / "unchecked", a});
    ASSERT_EQ(unchecked.exitCode, 0) << unchecked.out << unchecked.err;
    // --no-verify drops the check line, but the MP3 is still whole.
    EXPECT_FALSE(Contains(unchecked.out, "Checked by decoding")) << unchecked.out;
    ExpectMp3(root / "unchecked/a.mp3", 44100, 2, 128, 1.0);
}

// Several files at once: each job's lines come as one block, numbered on
// from the block before, and the batch ends as one lane's would.
TEST_F(Cli, JobsConvertSideBySideInWholeNumberedBlocks) {
    std::vector<std::string> args = {"-j", "3", "--output", root / "out"};
    const std::pair<const char*, OggSpec> files[] = {{"a.ogg", {44100, 2, 1.0}},
                                                     {"b.ogg", {48000, 1, 1.5}},
                                                     {"c.ogg", {22050, 2, 0.5}},
                                                     {"d.ogg", {44100, 6, 0.7}}};
    for (const auto& [name, spec] : files)
        args.push_back(Source(name, spec));
    const ProcessResult r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

    const auto lines = Lines(r.out);
    // Four blocks of 8 lines, 4 closing lines, then an empty line and the summary: 38 lines.
    ASSERT_EQ(lines.size(), 4u * 8 + 4 + 2) << r.out;
    EXPECT_EQ(lines.back(), "Converted: 4. Failed: 0. Skipped: 0.") << "every job counted once";
    std::vector<std::string> texts;
    for (size_t i = 0; i < 4 * 8 + 4; ++i) {
        EXPECT_EQ(std::atoi(lines[i].c_str()), static_cast<int>(i + 1)) << lines[i];
        // Skips the 13-character stamp, such as "001 12:34:56 ".
        texts.push_back(lines[i].substr(13));
    }
    for (size_t block = 0; block < 4; ++block) {
        const size_t at = block * 8; // each block holds its MP3's check
        EXPECT_EQ(texts[at], std::string(99, '-'));
        EXPECT_EQ(texts[at + 1], "Start a new converting task.");
        // Drops the 9-character "Source:  " prefix and the 5-character ".ogg." tail, leaving the
        // path without its extension, for example ".../src/a".
        const std::string source = texts[at + 2].substr(9, texts[at + 2].size() - 14);
        EXPECT_EQ(texts[at + 3], "Destination: " + root / "out/" +
                                     std::filesystem::path(source).filename().string() + ".mp3.");
        EXPECT_EQ(texts[at + 5].rfind("Checked by decoding: ", 0), 0u) << r.out;
        EXPECT_EQ(texts[at + 7], "Converting status: OK.") << r.out;
    }
    // After four blocks of 8 lines, the four closing lines start at texts[32].
    EXPECT_EQ(texts[32], std::string(99, '-'));
    EXPECT_EQ(texts[33].rfind("Total time elapsed ", 0), 0u);
    EXPECT_EQ(texts[34], "Summary: 4 converted, 0 skipped (already converted), 0 failed.");
    EXPECT_EQ(texts[35], "Finished converting, all done");

    ExpectMp3(root / "out/a.mp3", 44100, 2, 128, 1.0);
    ExpectMp3(root / "out/b.mp3", 44100, 1, 128, 1.5);
    ExpectMp3(root / "out/c.mp3", 22050, 2, 128, 0.5);
    ExpectMp3(root / "out/d.mp3", 44100, 2, 128, 0.7);
}

TEST_F(Cli, InterruptStopsEveryJobAndStartsNoOther) {
    const std::string a = Source("a.ogg", {44100, 2, 60.0});
    const std::string b = Source("b.ogg", {44100, 2, 60.0});
    const std::string c = Source("queued.ogg", {44100, 2, 0.5});
    auto spec = Spec({"-j2", "--output", root / "out", a, b, c});
    spec.terminal = true;
    bool sent = false;
    spec.onOutput = [&](const std::string& out, int pid) {
        // "2 running]" on the live line means both lanes are busy, so the signal lands while two
        // files convert.
        if (!sent && Contains(out, "2 running]")) {
            sent = true;
            kill(pid, SIGINT);
        }
    };
    const ProcessResult r = fx::RunProcess(spec);
    ASSERT_TRUE(sent) << r.out;
    EXPECT_EQ(r.signal, SIGINT) << r.out;
    // The name of queued.ogg never appears, so it was not even logged as a source.
    EXPECT_FALSE(Contains(r.out, "queued")) << "no further job runs";
    EXPECT_FALSE(Contains(r.out, "Finished converting"));
    size_t errors = 0;
    for (size_t at = r.out.find("Converting status: ERROR."); at != std::string::npos;
         at = r.out.find("Converting status: ERROR.", at + 1))
        ++errors;
    // Exactly the two running jobs end in error.
    EXPECT_EQ(errors, 2u) << r.out;
    for (const char* name : {"a", "b"}) {
        const std::string mp3 = root / "out/" + std::string(name) + ".mp3";
        EXPECT_TRUE(Contains(r.out, "The file " + mp3 + " is incomplete")) << r.out;
        const fx::Mp3Report report = fx::InspectMp3(mp3);
        ASSERT_TRUE(report.ok) << report.error;
        // Each kept MP3 is whole but shorter than its 60 s source.
        EXPECT_LT(report.frames, 60u * 44100);
    }
}

// A reader that goes away ("| head -n 1", a closed terminal) neither kills
// the converter nor stops it: every MP3 is finished whole.
TEST_F(Cli, ClosedOutputStreamsNeitherKillNorStopTheConversion) {
    const std::string a = Source("a.ogg", {44100, 2, 2.0});
    const std::string b = Source("b.ogg", {44100, 1, 2.0});
    const struct {
        const char* name;
        int outLines, errLines;
        bool stdoutClosed;
        bool missingInput; // gives stderr something to say
        bool onlyA;
        int exitCode;
    } cases[] = {
        {"stdout closed after its first line", 1, -1, false, false, false, 0},
        {"stderr closed at once", -1, 0, false, true, false, 1},
        {"both closed at once", 0, 0, false, true, false, 1},
        // The lowest free descriptor goes to the next file opened: the MP3.
        {"no stdout from the start", -1, -1, true, false, true, 0},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = root / ("out" + std::to_string(++run));
        std::vector<std::string> args = {"-j1", "--output", out};
        // The missing input gives stderr a skip line to write and makes the status 1.
        if (c.missingInput)
            args.push_back(root / "src/missing.ogg");
        args.push_back(a);
        if (!c.onlyA)
            args.push_back(b);
        auto spec = Spec(args);
        // -1 leaves a stream open, 0 closes it at once, and 1 closes stdout after its first line.
        spec.outLines = c.outLines;
        spec.errLines = c.errLines;
        spec.stdoutClosed = c.stdoutClosed;
        const ProcessResult r = fx::RunProcess(spec);
        // Signal 0 means a closed stream did not kill the process, for example through SIGPIPE.
        EXPECT_EQ(r.signal, 0) << r.out << r.err;
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        ExpectMp3(out + "/a.mp3", 44100, 2, 128, 2.0);
        if (!c.onlyA)
            ExpectMp3(out + "/b.mp3", 44100, 1, 128, 2.0);
        // The log goes nowhere rather than into a file that took its place.
        EXPECT_FALSE(Contains(ReadText(out + "/a.mp3"), "Destination: "));
    }
}
