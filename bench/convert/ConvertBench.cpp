// Converter benchmark: tavora-convert at its defaults against the sox command
// line that runs the same chain into MP3, and against lame alone on audio that
// sox has already decoded and filtered; then full range against the voice band. Every figure comes
// from the same run, on the same generated files, so the ratios hold on any machine. The sources
// carry the tags and cover of a typical album file, and the time of the tag
// step is set against the whole conversion.
#include "bench/convert/BenchSupport.h"
#include "tags/TagCopy.h"
#include "tests/support/OggFixture.h"
#include "tests/tags/TagFixture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tavora::bench;

// Three-minute sources; the converters are compared on the median of five interleaved rounds, and
// the tag step alone on the median of fifteen timings.
constexpr double kSeconds = 180.0;
constexpr int kRepeats = 5;
constexpr int kTagRepeats = 15;

// The MP3 without the ID3v2 tag at its front, as the encoder left it.
bool WriteUntagged(const std::string& tagged, const std::string& untagged) {
    // An ID3v2 tag opens with a 10-byte header whose bytes 6 to 9 hold the tag's size in 7 bits
    // each; for example, bytes 00 00 02 01 give 2 << 7 | 1 = 257, so the audio starts at byte 267.
    const std::vector<uint8_t> bytes = tavora::testing::ReadBytes(tagged);
    size_t start = 0;
    if (bytes.size() > 10 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3')
        start = 10 + (size_t(bytes[6]) << 21 | size_t(bytes[7]) << 14 | size_t(bytes[8]) << 7 |
                      size_t(bytes[9]));
    // A tag that reaches the end of the file leaves no audio behind; the false here makes main
    // report the tag step as failed.
    if (start >= bytes.size())
        return false;
    return tavora::testing::WriteBytes(untagged, {bytes.begin() + long(start), bytes.end()});
}

// The median time of the tag step alone, each run on a fresh untagged copy;
// tagBytes gets the size of the tag it writes.
double MedianTagStep(const std::string& ogg, const std::string& untagged, const fs::path& dir,
                     size_t& tagBytes) {
    std::vector<double> times;
    const std::string work = (dir / "tagged.mp3").string();
    for (int i = 0; i < kTagRepeats; ++i) {
        // Overwriting restores the untagged file before each timing, so every run tags the same
        // input. The copy happens before the clock starts, so it is never counted.
        fs::copy_file(untagged, work, fs::copy_options::overwrite_existing);
        const auto start = std::chrono::steady_clock::now();
        const tavora::tags::TagCopyReport report = tavora::tags::CopyTags(ogg, work);
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // One incomplete copy makes the whole measurement -1, which main treats as a failure.
        if (!report.Complete())
            return -1;
    }
    // The tag's size is how much the last run's file grew over the untagged copy.
    tagBytes = fs::file_size(work) - fs::file_size(untagged);
    std::sort(times.begin(), times.end());
    // With fifteen sorted times, index 7 is the middle one.
    return times[times.size() / 2];
}

const char* Verdict(bool ok) {
    return ok ? "ok" : "MISSED";
}

} // namespace

int main(int argc, char** argv) {
    // --sound-only runs the full-range comparison alone.
    const bool soundOnly = argc > 1 && std::string(argv[1]) == "--sound-only";
    // With "--sound-only", the converter's path moves from argv[1] to argv[2]; without a path, the
    // built-in TAVORA_CONVERT is used.
    const int first = soundOnly ? 2 : 1;
    const std::string tavora = argc > first ? argv[first] : TAVORA_CONVERT;
    const std::string sox = "/usr/bin/sox", lame = "/usr/bin/lame";
    for (const auto& tool : {tavora, sox, lame})
        if (access(tool.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "missing %s\n", tool.c_str());
            return 1;
        }

    // mkdtemp fills in the XXXXXX in place. The folder and everything in it is removed before the
    // end.
    char tmpl[] = "/tmp/tavora-bench-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    const fs::path dir = tmpl;
    fs::create_directories(dir / "home");
    fs::create_directories(dir / "config");
    // No Config.ini in this data folder: tavora-convert runs at its defaults.
    const std::vector<std::string> env = {"HOME=" + (dir / "home").string(),
                                          "XDG_CONFIG_HOME=" + (dir / "config").string(),
                                          "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};

    // Counts every target missed, at both rates and in the sound section; only the closing verdict
    // reads it.
    int missed = 0;
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("%.0f s stereo sources, median of %d interleaved runs, load average %.2f\n\n",
                kSeconds, kRepeats, load[0]);
    std::printf("%-10s %-24s %8s %8s %9s\n", "source", "command", "wall s", "CPU s", "peak MiB");
    for (long rate : {44100L, 48000L}) {
        // Breaking out before any file is written leaves the 44.1 kHz source to be written by the
        // sound section.
        if (soundOnly)
            break;
        const std::string name = "music" + std::to_string(rate);
        const std::string ogg = (dir / (name + ".ogg")).string();
        if (!WriteMusicLikeOgg(ogg, rate, kSeconds)) {
            std::fprintf(stderr, "cannot write %s\n", ogg.c_str());
            return 1;
        }
        std::vector<std::string> effects;
        // sox resamples the 48 kHz source to 44.1 kHz before filtering, so that both tools encode
        // at the same rate; a 44.1 kHz source needs no rate step.
        if (rate != 44100)
            effects = {"rate", "44100"};
        effects.insert(effects.end(), {"lowpass", "7000", "highpass", "100"});

        // The decoded, filtered audio that lame gets on its own (not timed).
        const std::string wav = (dir / (name + ".wav")).string();
        std::vector<std::string> prepare = {sox, ogg, wav};
        prepare.insert(prepare.end(), effects.begin(), effects.end());
        // This run's time is thrown away: lame's figure covers encoding only, so it sets a floor
        // for the converter.
        if (!RunMeasured(prepare, env).ok)
            return 1;

        const std::string outDir = (dir / "out").string();
        std::vector<std::string> soxArgs = {sox, ogg, "-C", "128.9", (dir / "sox.mp3").string()};
        soxArgs.insert(soxArgs.end(), effects.begin(), effects.end());
        // The order fixes the indices used below: tavora-convert at its defaults, sox, lame, and
        // tavora-convert without tags in a folder of its own. Each output is removed before every
        // run, and commands[0]'s output is later stripped for the tag step.
        std::vector<Command> commands = {
            {{tavora, "--output", outDir, ogg}, outDir + "/" + name + ".mp3", {}},
            {soxArgs, (dir / "sox.mp3").string(), {}},
            {{lame, "-q", "9", "-b", "128", "--cbr", "--nores", wav, (dir / "lame.mp3").string()},
             (dir / "lame.mp3").string(),
             {}},
            {{tavora, "--no-tags", "--output", outDir + "-plain", ogg},
             outDir + "-plain/" + name + ".mp3",
             {}},
        };
        if (!RunInterleaved(commands, env, kRepeats))
            return 1;
        const Measure t = Median(commands[0]), s = Median(commands[1]), l = Median(commands[2]),
                      p = Median(commands[3]);

        const std::string label = std::to_string(rate) + " Hz";
        std::printf("%-10s %-24s %8.3f %8.3f %9.1f\n", label.c_str(), "tavora-convert", t.wall,
                    t.cpu, t.peakMiB);
        std::printf("%-10s %-24s %8.3f %8.3f %9.1f\n", "", "tavora-convert --no-tags", p.wall,
                    p.cpu, p.peakMiB);
        std::printf("%-10s %-24s %8.3f %8.3f %9.1f\n", "", "sox -C 128.9 (chain)", s.wall, s.cpu,
                    s.peakMiB);
        std::printf("%-10s %-24s %8.3f %8.3f %9.1f\n", "", "lame -q 9 (WAV only)", l.wall, l.cpu,
                    l.peakMiB);
        // Ratios below 1 favour tavora-convert: 8 s of wall time against sox's 10 s gives 0.80,
        // which just meets the target.
        const double wallSox = t.wall / s.wall, wallLame = t.wall / l.wall, cpuSox = t.cpu / s.cpu;
        const bool okWallSox = wallSox <= 0.8, okWallLame = wallLame <= 1.2, okCpu = cpuSox <= 1.3,
                   okPeak = t.peakMiB <= 64.0;
        // Each false flag adds 1 to the count.
        missed += !okWallSox + !okWallLame + !okCpu + !okPeak;
        std::printf("%-10s wall/sox %.2fx (<= 0.80 %s)  wall/lame %.2fx (<= 1.20 %s)  "
                    "CPU/sox %.2fx (<= 1.30 %s)  peak %.1f MiB (<= 64 %s)\n",
                    "", wallSox, Verdict(okWallSox), wallLame, Verdict(okWallLame), cpuSox,
                    Verdict(okCpu), t.peakMiB, Verdict(okPeak));
        // The tag step on this conversion's own output, against its whole time.
        const std::string untagged = (dir / "untagged.mp3").string();
        size_t tagBytes = 0;
        // If no untagged copy can be written, the result is -1, the same as a failed tag copy.
        const double tagStep = WriteUntagged(commands[0].output, untagged)
                                   ? MedianTagStep(ogg, untagged, dir, tagBytes)
                                   : -1;
        if (tagStep < 0) {
            std::fprintf(stderr, "the tag step failed\n");
            return 1;
        }
        // For example, a 0.05 s tag step in a 5 s conversion is 1 %, inside the 2 % target.
        const double share = 100.0 * tagStep / t.wall;
        const bool okTags = share < 2.0;
        missed += !okTags;
        std::printf("%-10s tag step %.4f s (median of %d, %.0f KiB tag) = %.2f %% of the "
                    "conversion (< 2 %% %s); with/without tags end to end: %+.3f s wall, "
                    "%+.3f s CPU\n\n",
                    "", tagStep, kTagRepeats, double(tagBytes) / 1024.0, share, Verdict(okTags),
                    t.wall - p.wall, t.cpu - p.cpu);
    }
    // Full range against the voice band on the 44.1 kHz file, and what leaving
    // out the effects chain saves there (the chain would pass the samples unchanged).
    {
        const std::string ogg = (dir / "music44100.ogg").string();
        // The file is normally left over from the 44.1 kHz round; it has to be written here only
        // under --sound-only.
        if (!fs::exists(ogg) && !WriteMusicLikeOgg(ogg, 44100, kSeconds)) {
            std::fprintf(stderr, "cannot write %s\n", ogg.c_str());
            return 1;
        }
        const std::string out = (dir / "sound").string();
        // All runs share one environment, so each command is started through /usr/bin/env, which
        // lets a variable such as TAVORA_EFFECTS_CHAIN apply to that command alone. The folder
        // suffix keeps the three outputs apart.
        auto command = [&](std::vector<std::string> pre, std::vector<std::string> options,
                           const std::string& folder) {
            std::vector<std::string> args = {"/usr/bin/env"};
            args.insert(args.end(), pre.begin(), pre.end());
            args.insert(args.end(), {tavora, "--no-tags", "--output", out + folder});
            args.insert(args.end(), options.begin(), options.end());
            args.push_back(ogg);
            return Command{args, out + folder + "/music44100.mp3", {}};
        };
        // Indices 0 to 2 are the voice band (the default), full range, and full range with the
        // effects chain forced to run.
        std::vector<Command> commands = {
            command({}, {}, "-voice"),
            command({}, {"--full-range"}, "-full"),
            command({"TAVORA_EFFECTS_CHAIN=always"}, {"--full-range"}, "-chain"),
        };
        if (!RunInterleaved(commands, env, kRepeats))
            return 1;
        const Measure v = Median(commands[0]), f = Median(commands[1]), c = Median(commands[2]);
        // The load is read again because these runs started long after the first reading.
        getloadavg(load, 3);
        std::printf("44100 Hz stereo, sound (--no-tags, median of %d, load average %.2f)\n",
                    kRepeats, load[0]);
        std::printf("%-10s %-24s %8.3f %8.3f %9.1f\n", "", "voice band", v.wall, v.cpu, v.peakMiB);
        std::printf("%-10s %-24s %8.3f %8.3f %9.1f\n", "", "full range", f.wall, f.cpu, f.peakMiB);
        std::printf("%-10s %-24s %8.3f %8.3f %9.1f\n", "", "full range, chain kept", c.wall, c.cpu,
                    c.peakMiB);
        // Full range passes only if it costs no more than the voice band, so both ratios must stay
        // at or below 1.
        const double wall = f.wall / v.wall, cpu = f.cpu / v.cpu;
        const bool okWall = wall <= 1.0, okCpu = cpu <= 1.0;
        missed += !okWall + !okCpu;
        std::printf("%-10s full/voice wall %.2fx (<= 1.00 %s)  CPU %.2fx (<= 1.00 %s)\n", "", wall,
                    Verdict(okWall), cpu, Verdict(okCpu));
        // The savings are given as a share of the run that kept the chain.
        std::printf("%-10s leaving out the chain saves %.3f s wall (%.1f %%), %.3f s CPU "
                    "(%.1f %%), %.1f MiB peak\n\n",
                    "", c.wall - f.wall, 100.0 * (c.wall - f.wall) / c.wall, c.cpu - f.cpu,
                    100.0 * (c.cpu - f.cpu) / c.cpu, c.peakMiB - f.peakMiB);
    }

    std::error_code ec;
    // This overload reports errors through ec instead of throwing, so a leftover file cannot stop
    // the verdict from printing.
    fs::remove_all(dir, ec);
    // Missed targets still return 0; only a failed tool, file or run returns 1.
    std::printf("%s\n", missed == 0 ? "all targets met" : "some targets missed");
    return 0;
}
