#pragma once

#include <string>

namespace tavora::task {

// Longest folder path CreateDirectoryTree accepts, in bytes.
inline constexpr size_t kMaxTreePath = 4095;

// Creates path with every missing parent, outermost first. True when path is a
// folder afterwards (also when it already was); false when a parent cannot be
// created, when a file is in the way, or when path is longer than kMaxTreePath.
// On failure *error (when given) holds the errno value that says why.
bool CreateDirectoryTree(const std::string& path, int* error = nullptr);

// The folder of a file path, without its trailing "/": "/" for a file in the
// root folder, empty when the path names no folder.
std::string FolderOfPath(const std::string& path);

} // namespace tavora::task
