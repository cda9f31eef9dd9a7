#pragma once

#include "platform/FileHandle.h"

#include <string>

namespace tavora::task {

// The first of "base (2).ext", "base (3).ext", ... that names no file or
// folder, where ext is the path's extension with its "." (empty when the file
// name has none). Called when a job starts, so jobs of one task never collide.
std::string MakeUniqueName(const std::string& path);

// The name MakeUniqueName tries for counter k (k >= 2).
std::string UniqueNameCandidate(const std::string& path, int k);

struct CreatedDestination {
    std::string path;          // the name created, or path as given when none was
    platform::FileHandle file; // open when a file was created
    int error = 0;             // errno of a create that failed for a reason other than the name
};

// Creates a job's destination exclusively: path itself when the name is free,
// otherwise the next name of MakeUniqueName's counter that can be created. A
// name taken between the look and the create (another program, another
// converter) is simply skipped, so no two writers ever share a file.
CreatedDestination CreateUniqueDestination(const std::string& path);

} // namespace tavora::task
