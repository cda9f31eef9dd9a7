// The tag step on sources made to be slow or large, each against the tags of
// a typical album file, all timed in this run: forty thousand bad pictures,
// forty thousand tiny good ones, forty thousand fields of Latin-1 text, and
// pictures up to the size limits. Each case runs in its own child process, so
// its peak memory is its own.
#include "tags/TagCopy.h"
#include "tests/support/OggFixture.h"
#include "tests/tags/TagFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tavora;

constexpr int kRepeats = 5;
constexpr size_t kMiB = size_t(1) << 20;

// A short MPEG-1 Layer III file of silent 128 kbit/s frames, all a tag needs.
bool WriteSilentMp3(const std::string& path) {
    std::vector<uint8_t> bytes;
    for (int frame = 0; frame < 200; ++frame) {
        const uint8_t header[] = {0xFF, 0xFB, 0x90, 0x64};
        bytes.insert(bytes.end(), header, header + 4);
        bytes.resize(bytes.size() + 417 - 4, 0);
    }
    return testing::WriteBytes(path, bytes);
}

struct Case {
    const char* name;
    std::function<std::vector<std::string>()> comments;
    bool timed; // held to the one-second mark
};

// Writes the case's source in a child, so the parent that forks the
// measuring children stays small.
bool WriteSource(const Case& c, const std::string& ogg) {
    const pid_t child = fork();
    if (child == 0) {
        testing::OggSpec spec{44100, 1, 0.2};
        spec.comments = c.comments();
        _exit(testing::WriteOgg(ogg, spec) ? 0 : 1);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Result {
    double medianSeconds = -1;
    double medianCpuSeconds = 0; // user and system: the wall time also waits for the disk
    double peakMiB = 0;
    int problems = 0;
};

// The median time of the tag step on fresh copies of the MP3, in a child.
Result Measure(const std::string& ogg, const std::string& mp3, const fs::path& dir) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        std::vector<double> times, cpu;
        auto cpuNow = [] {
            rusage u{};
            getrusage(RUSAGE_SELF, &u);
            return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                   double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        };
        int problems = 0;
        const std::string work = (dir / "work.mp3").string();
        for (int i = 0; i < kRepeats; ++i) {
            fs::copy_file(mp3, work, fs::copy_options::overwrite_existing);
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = cpuNow();
            const tags::TagCopyReport report = tags::CopyTags(ogg, work);
            cpu.push_back(cpuNow() - cpuStart);
            times.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            problems = int(report.problems.size()) + report.moreProblems;
        }
        std::sort(times.begin(), times.end());
        std::sort(cpu.begin(), cpu.end());
        const double out[3] = {times[times.size() / 2], double(problems), cpu[cpu.size() / 2]};
        const bool ok = write(pipeFds[1], out, sizeof out) == ssize_t(sizeof out);
        _exit(ok ? 0 : 1);
    }
    close(pipeFds[1]);
    double in[3] = {-1, 0, 0};
    const bool got = read(pipeFds[0], in, sizeof in) == ssize_t(sizeof in);
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return {in[0], in[2], double(usage.ru_maxrss) / 1024.0, int(in[1])};
}

std::string PngOf(size_t n) {
    std::string data = testing::TinyPng();
    data.resize(n, 'p');
    return data;
}

} // namespace

int main() {
    char tmpl[] = "/tmp/tavora-tag-bench-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    const fs::path dir = tmpl;
    const std::string mp3 = (dir / "plain.mp3").string();
    if (!WriteSilentMp3(mp3))
        return 1;

    const std::vector<Case> cases = {
        {"typical album file (baseline)",
         [] {
             auto comments = testing::rich::Comments();
             comments.push_back("METADATA_BLOCK_PICTURE=" +
                                testing::Base64(testing::PictureBlock(3, "image/png", "Cover",
                                                                      PngOf(300 * 1024))));
             return comments;
         },
         false},
        {"40000 bad COVERART", [] { return std::vector<std::string>(40000, "COVERART=***"); },
         true},
        {"40000 tiny COVERART",
         [] { return std::vector<std::string>(40000, "COVERART=" + testing::Base64(PngOf(64))); },
         true},
        {"40000 Latin-1 fields",
         [] {
             std::vector<std::string> comments;
             for (int i = 0; i < 40000; ++i)
                 comments.push_back("FIELD" + std::to_string(i) + "=Caf\xE9 " + std::to_string(i));
             return comments;
         },
         false},
        {"pictures of 17+16+12+12 MiB",
         [] {
             std::vector<std::string> comments;
             for (size_t mib : {17, 16, 12, 12})
                 comments.push_back("COVERART=" + testing::Base64(PngOf(mib * kMiB)));
             return comments;
         },
         false},
    };

    double load[3] = {};
    getloadavg(load, 3);
    std::printf("tag step, median of %d runs each, load average %.2f\n\n", kRepeats, load[0]);
    std::printf("%-32s %9s %8s %9s %8s %9s %9s\n", "source", "wall s", "x base", "CPU s", "x base",
                "peak MiB", "problems");
    double baseline = 0, cpuBaseline = 0;
    bool missed = false;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string ogg = (dir / ("case" + std::to_string(i) + ".ogg")).string();
        if (!WriteSource(cases[i], ogg))
            return 1;
        const Result r = Measure(ogg, mp3, dir);
        if (r.medianSeconds < 0) {
            std::fprintf(stderr, "%s failed\n", cases[i].name);
            return 1;
        }
        if (i == 0) {
            baseline = r.medianSeconds;
            cpuBaseline = std::max(r.medianCpuSeconds, 1e-4);
        }
        std::printf("%-32s %9.4f %8.1f %9.4f %8.1f %9.1f %9d\n", cases[i].name, r.medianSeconds,
                    r.medianSeconds / baseline, r.medianCpuSeconds,
                    r.medianCpuSeconds / cpuBaseline, r.peakMiB, r.problems);
        // Held to its CPU time: on a loaded machine, the wall time mostly
        // measures how long the step waited for a processor.
        if (cases[i].timed && r.medianCpuSeconds >= 1.0)
            missed = true;
        fs::remove(ogg);
    }
    std::printf("\n40000 COVERART entries under 1 s of CPU time: %s\n", missed ? "MISSED" : "ok");
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
