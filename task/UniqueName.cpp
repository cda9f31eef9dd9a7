#include "task/UniqueName.h"

#include "engine/Progress.h"
#include "platform/Files.h"

#include <cerrno>

namespace tavora::task {

namespace {
// Past this many taken names something other than a crowded folder is wrong.
constexpr int kMostCandidates = 1000000;
} // namespace

std::string UniqueNameCandidate(const std::string& path, int k) {
    // Only a "." in the file name starts the extension, not one in a folder.
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string base = hasExtension ? path.substr(0, dot) : path;
    const std::string ext = hasExtension ? path.substr(dot) : std::string();
    return engine::FormatText("%s (%d)%s", base.c_str(), k, ext.c_str());
}

std::string MakeUniqueName(const std::string& path) {
    for (int k = 2;; ++k) {
        std::string candidate = UniqueNameCandidate(path, k);
        if (!platform::FileExists(candidate))
            return candidate;
    }
}

CreatedDestination CreateUniqueDestination(const std::string& path) {
    CreatedDestination created;
    created.path = path;
    int error = platform::CreateFileExclusive(path, created.file);
    for (int k = 2; error == EEXIST && k <= kMostCandidates; ++k) {
        // Names seen taken are passed over without trying them.
        const std::string candidate = UniqueNameCandidate(path, k);
        if (platform::FileExists(candidate))
            continue;
        error = platform::CreateFileExclusive(candidate, created.file);
        if (error == 0)
            created.path = candidate;
    }
    created.error = error;
    return created;
}

} // namespace tavora::task
