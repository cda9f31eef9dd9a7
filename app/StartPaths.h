#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavora::app {

// The working folder as the kernel names it (no symbolic links in it), or
// nothing when it cannot be read (it was removed, or a parent is unreadable).
std::optional<std::string> WorkingFolder();

// arg made absolute against folder, as bytes. "." components and repeated
// slashes go; a leading ".." climbs out of folder, which holds no symbolic
// links; a ".." after a component of arg itself stays, since that component
// may be a link and only the file system knows where its ".." leads.
std::string AbsolutePath(const std::string& arg, const std::string& folder);

// The command line's files and folders, made absolute against the working
// folder. An argument that cannot be resolved or does not exist is left out
// and described in errors, one line each.
struct StartPaths {
    std::vector<std::string> paths;
    std::vector<std::string> errors;
};
StartPaths CollectStartPaths(int argc, char** argv);

} // namespace tavora::app
