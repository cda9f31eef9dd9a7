// Shared by the converter benchmarks: the generated music-like sources and
// the measured runs of command lines.
#include "bench/convert/BenchSupport.h"

#include "tests/support/OggFixture.h"
#include "tests/tags/TagFixture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavora::bench {

namespace fs = std::filesystem;

namespace {
constexpr size_t kCoverBytes = 200 * 1024;
} // namespace

// The comments of a typical album file: the usual fields, ReplayGain and a
// JPEG-sized front cover.
std::vector<std::string> AlbumComments() {
    std::mt19937 random(2);
    std::string cover = "\xFF\xD8\xFF\xE0";
    while (cover.size() < kCoverBytes)
        cover += static_cast<char>(random());
    using tavora::testing::Base64;
    using tavora::testing::PictureBlock;
    return {"TITLE=Benchmark Song",
            "ARTIST=The Benchmarks",
            "ALBUM=Three Minutes",
            "ALBUMARTIST=The Benchmarks",
            "TRACKNUMBER=4",
            "TRACKTOTAL=11",
            "DATE=2024-03-01",
            "GENRE=Electronic",
            "REPLAYGAIN_TRACK_GAIN=-7.12 dB",
            "REPLAYGAIN_TRACK_PEAK=0.998",
            "REPLAYGAIN_ALBUM_GAIN=-6.80 dB",
            "REPLAYGAIN_ALBUM_PEAK=1.000",
            "METADATA_BLOCK_PICTURE=" + Base64(PictureBlock(3, "image/jpeg", "Cover", cover))};
}

// Writes a stereo Ogg Vorbis file that sounds more like music than a test
// tone: a few gliding harmonics, a beat and some noise, so the encoder has
// real work to do.
bool WriteMusicLikeOgg(const std::string& path, long rate, double seconds) {
    std::mt19937 random(1);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    double phase[4] = {};
    const auto music = [&](uint64_t first, int count, float** buffer) {
        for (int i = 0; i < count; ++i) {
            const double t = double(first + uint64_t(i)) / double(rate);
            const double base = 220.0 * std::pow(2.0, std::floor(std::fmod(t * 2, 12)) / 12);
            double left = 0, right = 0;
            for (int h = 0; h < 4; ++h) {
                phase[h] += 2 * M_PI * base * (h + 1) / double(rate);
                const double v = std::sin(phase[h]) * 0.25 / (h + 1);
                left += v * (h % 2 ? 0.6 : 1.0);
                right += v * (h % 2 ? 1.0 : 0.6);
            }
            const double beat = std::fmod(t, 0.5) < 0.05 ? 0.3 * std::sin(t * 2 * M_PI * 60) : 0;
            buffer[0][i] = static_cast<float>(left + beat) + noise(random);
            buffer[1][i] = static_cast<float>(right + beat) + noise(random);
        }
    };
    return tavora::testing::WriteOggFrom(path, static_cast<uint32_t>(rate), 2,
                                         static_cast<uint64_t>(seconds * double(rate)), 0.4f, music,
                                         AlbumComments());
}

// Runs one command to its end and measures it with wait4.
Measure RunMeasured(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    Measure m;
    std::fflush(stdout); // or the child would inherit what is still buffered
    // The child's stderr, to say why a run failed.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> errors(std::tmpfile(), &std::fclose);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args, envp;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        const int null = open("/dev/null", O_WRONLY);
        const int err = errors ? fileno(errors.get()) : null;
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
            _exit(126);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return m;
    m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
            usage.ru_stime.tv_usec / 1e6;
    m.peakMiB = usage.ru_maxrss / 1024.0; // kilobytes on Linux
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!m.ok) {
        std::fprintf(stderr, "%s ended with status %d; its last words:\n", argv[0].c_str(),
                     WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        if (errors) {
            std::string text(4096, '\0');
            const long size = std::ftell(errors.get());
            std::fseek(errors.get(), std::max(0L, size - 4096), SEEK_SET);
            text.resize(std::fread(text.data(), 1, text.size(), errors.get()));
            std::fputs(text.c_str(), stderr);
        }
    }
    return m;
}

// Runs the commands in turn, repeats rounds, so that a change in the
// machine's load falls on all of them alike.
bool RunInterleaved(std::vector<Command>& commands, const std::vector<std::string>& env,
                    int repeats) {
    for (int round = 0; round < repeats; ++round)
        for (auto& c : commands) {
            fs::remove(c.output);
            c.runs.push_back(RunMeasured(c.argv, env));
            if (!c.runs.back().ok) {
                std::fprintf(stderr, "failed: %s\n", c.argv[0].c_str());
                return false;
            }
        }
    return true;
}

// The median wall and CPU time of a command's runs, and its largest peak.
Measure Median(const Command& c) {
    Measure m;
    m.ok = true;
    std::vector<double> wall, cpu;
    for (const auto& r : c.runs) {
        wall.push_back(r.wall);
        cpu.push_back(r.cpu);
        m.peakMiB = std::max(m.peakMiB, r.peakMiB);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    m.wall = wall[wall.size() / 2];
    m.cpu = cpu[cpu.size() / 2];
    return m;
}

} // namespace tavora::bench
