#pragma once

#include "settings/EncoderSettings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavora::cli {

// What one run of tavora-convert was asked for. Unset values keep the
// settings file's (or the defaults); nothing here is ever written back.
struct CliOptions {
    std::optional<std::string> outputFolder;
    std::optional<int16_t> bitrateIndex;
    std::optional<int16_t> frequencyIndex; // 0 = automatic
    std::optional<int16_t> channelMode;
    std::optional<unsigned> jobs; // files converted at once; unset: one per online CPU
    std::optional<int16_t> sound; // --full-range sets kSoundFullRange
    std::vector<std::string> files;
    bool help = false;
    bool version = false;
    bool copyTags = true;      // --no-tags clears it
    bool verify = true;        // --no-verify clears it
    bool stopOnError = false;  // --stop-on-error: a failed file ends the run
    bool skipExisting = false; // --skip-existing sets Existing to skip
    bool keepFolders = false;  // --keep-folders sets KeepFolders
};

struct ParseResult {
    bool ok = false;
    CliOptions options;
    std::string error; // why parsing failed, one line
};

// Parses the arguments after the program name. Options may come before,
// between or after the files, as "--name value", "--name=value", "-n value"
// or "-nvalue"; "--" ends the options. Values must be in the settings' tables.
ParseResult ParseCommandLine(const std::vector<std::string>& args);

// Overrides the settings with the given options (--no-verify turns the check off,
// --skip-existing and --keep-folders turn theirs on).
void ApplyOptions(const CliOptions& options, EncoderSettings& settings);

std::string UsageText(const std::string& program);
// What a usage error prints after its one line.
std::string TryHelpText(const std::string& program);

} // namespace tavora::cli
