// Batch benchmark: ten generated three-minute files converted by
// tavora-convert at its default number of lanes, against xargs running the
// sox command line's same chain over the same files, as many at once as the
// machine has CPUs. Then tavora-convert with 1, 2 and 4 lanes, so that the
// scaling shows, and the batch with its longest file given last, to see what
// starting the longest job first is worth, and the batch without the check of
// every MP3 by decoding it, to see what that check costs. Every figure comes
// from one run. "--check-only" runs just the two batches that price the check.
#include "bench/convert/BenchSupport.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tavora::bench;

constexpr double kSeconds = 180.0;
constexpr int kFiles = 10;
constexpr int kRepeats = 3;

const char* Verdict(bool ok) {
    return ok ? "ok" : "MISSED";
}

void Print(const char* name, const Measure& m) {
    std::printf("%-34s %8.2f %8.2f %9.1f\n", name, m.wall, m.cpu, m.peakMiB);
}

} // namespace

int main(int argc, char** argv) {
    const bool checkOnly = argc > 1 && std::string(argv[1]) == "--check-only";
    if (checkOnly) {
        --argc;
        ++argv;
    }
    const std::string tavora = argc > 1 ? argv[1] : TAVORA_CONVERT;
    const std::string sox = "/usr/bin/sox", xargs = "/usr/bin/xargs";
    for (const auto& tool : {tavora, sox, xargs})
        if (access(tool.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "missing %s\n", tool.c_str());
            return 1;
        }
    const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));

    char tmpl[] = "/tmp/tavora-batch-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    const fs::path dir = tmpl;
    for (const char* sub : {"home", "config", "in", "out", "sox"})
        fs::create_directories(dir / sub);
    const std::vector<std::string> env = {"HOME=" + (dir / "home").string(),
                                          "XDG_CONFIG_HOME=" + (dir / "config").string(),
                                          "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};

    // One generated file, copied under ten names: every job has the same work.
    const std::string first = (dir / "in/song01.ogg").string();
    if (!WriteMusicLikeOgg(first, 44100, kSeconds)) {
        std::fprintf(stderr, "cannot write %s\n", first.c_str());
        return 1;
    }
    std::vector<std::string> sources = {first};
    for (int i = 2; i <= kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "in/song%02d.ogg", i);
        fs::copy_file(first, dir / name);
        sources.push_back((dir / name).string());
    }
    // The same batch with a file three times as long given last.
    const std::string longest = (dir / "in/zlong.ogg").string();
    if (!WriteMusicLikeOgg(longest, 44100, 3 * kSeconds))
        return 1;

    const std::string out = (dir / "out").string();
    auto tavoraRun = [&](std::vector<std::string> extra, std::vector<std::string> files) {
        std::vector<std::string> args = {tavora, "--output", out};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), files.begin(), files.end());
        return Command{args, out, {}};
    };
    // The sox command line's chain at 44.1 kHz: into MP3 at 128 kbit/s, low and high pass.
    const std::string soxScript = "exec " + sox + " \"$1\" -C 128.9 \"" + (dir / "sox").string() +
                                  "/$(basename \"$1\" .ogg).mp3\" lowpass 7000 highpass 100";
    // xargs reads the names from its standard input; give them as arguments instead.
    std::vector<std::string> xargsCommand = {"/bin/sh", "-c",
                                             "printf '%s\\n' \"$@\" | " + xargs + " -P " +
                                                 std::to_string(cores) + " -n 1 /bin/sh -c '" +
                                                 soxScript + "' sh",
                                             "sh"};
    xargsCommand.insert(xargsCommand.end(), sources.begin(), sources.end());

    std::vector<std::string> withLongLast = sources;
    withLongLast.resize(kFiles - 1);
    withLongLast.push_back(longest);

    std::vector<Command> commands = {
        tavoraRun({}, sources),          {xargsCommand, (dir / "sox").string(), {}},
        tavoraRun({"-j", "1"}, sources), tavoraRun({"-j", "2"}, sources),
        tavoraRun({"-j", "4"}, sources), tavoraRun({}, withLongLast),
        tavoraRun({}, withLongLast),     tavoraRun({"--no-verify"}, sources),
    };
    // The seventh run takes the jobs in list order: what longest-first saves.
    for (auto& c : commands)
        c.output.clear();
    commands[6].output = "list order";
    constexpr size_t kDefault = 0, kUnchecked = 7;
    std::vector<size_t> chosen(commands.size());
    for (size_t i = 0; i < chosen.size(); ++i)
        chosen[i] = i;
    if (checkOnly)
        chosen = {kDefault, kUnchecked};
    std::vector<std::string> listOrderEnv = env;
    listOrderEnv.push_back("TAVORA_JOB_ORDER=list");
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("%d files of %.0f s (stereo, 44.1 kHz), %ld online CPUs, median of %d "
                "interleaved runs, load average %.2f\n\n",
                kFiles, kSeconds, cores, kRepeats, load[0]);
    // Each run starts with empty output folders.
    for (int round = 0; round < kRepeats; ++round) {
        for (size_t index : chosen) {
            Command& c = commands[index];
            for (const char* sub : {"out", "sox"}) {
                fs::remove_all(dir / sub);
                fs::create_directories(dir / sub);
            }
            c.runs.push_back(RunMeasured(c.argv, c.output.empty() ? env : listOrderEnv));
            if (!c.runs.back().ok) {
                std::fprintf(stderr, "failed: %s\n", c.argv[0].c_str());
                return 1;
            }
        }
    }
    std::printf("%-34s %8s %8s %9s\n", "command", "wall s", "CPU s", "peak MiB");
    const std::string defName = "tavora-convert (default, " + std::to_string(cores) + " lanes)";
    // The check's price: the default batch (every MP3 checked) against --no-verify.
    const Measure checked = Median(commands[kDefault]), unchecked = Median(commands[kUnchecked]);
    Print(defName.c_str(), checked);
    Print("the same, --no-verify", unchecked);
    const double checkCpu = checked.cpu / unchecked.cpu - 1.0;
    const bool okCheck = checkCpu <= 0.08;
    std::printf("\nthe check adds %.1f%% CPU (<= 8%% %s) and %+.1f%% wall at %ld lanes\n\n",
                100.0 * checkCpu, Verdict(okCheck), 100.0 * (checked.wall / unchecked.wall - 1.0),
                cores);
    if (checkOnly) {
        std::error_code ec;
        fs::remove_all(dir, ec);
        std::printf("%s\n", okCheck ? "all targets met" : "some targets missed");
        return 0;
    }

    const Measure def = checked, sx = Median(commands[1]);
    const std::string soxName = "xargs -P " + std::to_string(cores) + " sox (chain)";
    Print(soxName.c_str(), sx);
    Print("tavora-convert -j 1", Median(commands[2]));
    Print("tavora-convert -j 2", Median(commands[3]));
    Print("tavora-convert -j 4", Median(commands[4]));
    const Measure longLast = Median(commands[5]);
    Print("default, a 9-minute file given last", longLast);
    const Measure listOrder = Median(commands[6]);
    Print("the same, jobs in list order", listOrder);

    const double wallRatio = def.wall / sx.wall;
    const double peakLimit = 24.0 + 10.0 * static_cast<double>(cores);
    const bool okWall = wallRatio <= 0.9, okPeak = def.peakMiB < peakLimit;
    std::printf("\nwall/xargs sox %.2fx (<= 0.90 %s)  peak %.1f MiB (< %.0f %s)  "
                "CPU/xargs sox %.2fx\n",
                wallRatio, Verdict(okWall), def.peakMiB, peakLimit, Verdict(okPeak),
                def.cpu / sx.cpu);
    const double scale2 = Median(commands[2]).wall / Median(commands[3]).wall;
    const double scale4 = Median(commands[2]).wall / Median(commands[4]).wall;
    std::printf("speed-up over one lane: 2 lanes %.2fx, 4 lanes %.2fx\n", scale2, scale4);
    std::printf("longest first / list order: %.2fx wall\n", longLast.wall / listOrder.wall);
    std::printf("(the sox peak is that of one sox process; %ld run at once)\n", cores);
    std::error_code ec;
    fs::remove_all(dir, ec);
    std::printf("%s\n", okWall && okPeak && okCheck ? "all targets met" : "some targets missed");
    return 0;
}
