#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavora::bench {

struct Measure {
    double wall = 0; // seconds
    double cpu = 0;  // user + system seconds
    double peakMiB = 0;
    bool ok = false;
};

struct Command {
    std::vector<std::string> argv;
    std::string output; // removed before each run
    std::vector<Measure> runs;
};

// The comments of a typical album file: the usual fields, ReplayGain and a
// JPEG-sized front cover.
std::vector<std::string> AlbumComments();

// Writes a stereo Ogg Vorbis file of the given length that sounds more like
// music than a test tone, with AlbumComments.
bool WriteMusicLikeOgg(const std::string& path, long rate, double seconds);

// Runs one command to its end, output to /dev/null, and measures it with wait4.
Measure RunMeasured(const std::vector<std::string>& argv, const std::vector<std::string>& env);

// Runs the commands in turn, repeats rounds, so that a change in the
// machine's load falls on all of them alike. False when a run failed.
bool RunInterleaved(std::vector<Command>& commands, const std::vector<std::string>& env,
                    int repeats);

// The median wall and CPU time of a command's runs, and its largest peak.
Measure Median(const Command& c);

} // namespace tavora::bench
