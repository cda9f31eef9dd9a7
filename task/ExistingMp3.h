#pragma once

#include "engine/ConversionTask.h"

#include <string>

namespace tavora::task {

// Log texts of the look at an MP3 that already has a job's planned name.
inline constexpr const char* kAlreadyConvertedFormat = "%s is already converted; skipped.";
inline constexpr const char* kExistingKeptFormat =
    "%s exists but %s: it is kept, and the new MP3 gets a number.";
inline constexpr const char* kMadeByThisTaskFormat =
    "%s was made from another source in this task: it is kept, and the new MP3 gets a number.";

// What is at a job's planned MP3 name.
struct ExistingMp3 {
    bool exists = false;
    // A whole MP3 of this job: its Info tag counts the frames of the source's
    // probed length (within one frame) at the planned rate and channels, and
    // the file holds every byte the tag counts.
    bool complete = false;
    std::string why; // why an existing file is not complete, as a clause
};

// Looks at path (reading its first few kilobytes only) for job.
ExistingMp3 LookAtExistingMp3(const std::string& path, const engine::CConversionTask& job);

} // namespace tavora::task
