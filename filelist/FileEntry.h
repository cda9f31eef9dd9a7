#pragma once

#include <cstdint>
#include <string>

namespace tavora::filelist {

// What the program trusts about one file in the list. Filled once when the file
// is added and never probed again.
struct FileEntry {
    int32_t unusable = 0; // 1 when the file cannot be opened or probed
    uint8_t type = 0;     // an AudioType, from the extension
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    uint64_t totalSamples = 0; // frames of the whole stream times channels
    double size = 0.0;         // MB (bytes / 1048576)
    double duration = 0.0;     // seconds
    // The file's identity on disk, so the same file is never listed twice
    // under two names; both 0 when it could not be looked at.
    uint64_t device = 0;
    uint64_t inode = 0;
    // For a file that came with an added folder: that folder's own name and
    // the subfolders below it, joined by "/"; empty for a file added on its own.
    std::string relativeFolder;

    bool Usable() const { return unusable == 0; }
};

} // namespace tavora::filelist
