#include "task/DirectoryTree.h"

#include "platform/Files.h"

#include <cerrno>

namespace tavora::task {

namespace {
bool Fail(int* error, int value) {
    if (error)
        *error = value;
    return false;
}
} // namespace

bool CreateDirectoryTree(const std::string& path, int* errorOut) {
    if (path.empty())
        return Fail(errorOut, ENOENT);
    if (path.size() > kMaxTreePath)
        return Fail(errorOut, ENAMETOOLONG);
    // Walk back to the deepest folder that can be created, then forward again
    // to the end, one separator at a time.
    std::string buffer = path;
    const size_t end = path.size();
    size_t cut = end;
    bool walkingBack = true;
    for (;;) {
        const int error = platform::CreateFolder(buffer);
        if (error == ENOENT) {
            // On the way forward the parent exists by now: a folder that still
            // cannot be created never will be (a pseudo file system like /proc).
            if (!walkingBack)
                return Fail(errorOut, ENOENT);
            const size_t slash = cut == 0 ? std::string::npos : buffer.rfind('/', cut - 1);
            if (slash == std::string::npos || slash == 0)
                return Fail(errorOut, ENOENT); // nothing left to create beneath
            cut = slash;
            buffer.resize(cut);
            continue;
        }
        // EEXIST is also what a file of that name gives: only a folder will do.
        if (error != 0 && !(error == EEXIST && platform::FolderExists(buffer)))
            return Fail(errorOut, error == EEXIST ? ENOTDIR : error);
        walkingBack = false;
        if (cut == end)
            return true;
        cut = path.find('/', cut + 1);
        if (cut == std::string::npos)
            cut = end;
        buffer = path.substr(0, cut);
    }
}

std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace tavora::task
