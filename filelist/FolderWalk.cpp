/*
 * Walks a folder tree depth-first and hands each Ogg audio file to a callback. One Walker carries
 * the visited set and the summary through every level of recursion. Each Walk reads its folder's
 * whole listing, closes it, sorts the names, then calls back for the files before descending into
 * the subfolders. relativeFolder starts as the folder's own name and grows by "/name" at each
 * level.
 */
#include "filelist/FolderWalk.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tavora::filelist {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Case is folded for ASCII letters only. The name must be longer than the suffix, so ".ogg" on its
// own never matches.
bool EndsWithNoCase(const std::string& name, const char* suffix) {
    const std::string s(suffix);
    if (name.size() <= s.size())
        return false;
    return std::equal(s.begin(), s.end(), name.end() - static_cast<std::ptrdiff_t>(s.size()),
                      [](char a, char b) {
                          const auto lower = [](char c) {
                              return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                          };
                          return lower(a) == lower(b);
                      });
}

class Walker {
public:
    // The callback is held by reference, so it must outlive the walker; WalkFolder's parameter
    // does.
    explicit Walker(const std::function<bool(const WalkedFile&)>& onFile) : onFile_(onFile) {}

    // Walks one folder; false when the callback stopped the walk.
    bool Walk(const std::string& path, const std::string& relative) {
        // With O_DIRECTORY, a path that is not a folder fails here and is counted as unreadable.
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            ++summary.unreadableFolders;
            return true;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            ++summary.unreadableFolders;
            return true;
        }
        // Each folder once: a link back up the tree, or a second link to the
        // same folder, adds nothing more.
        if (!visited_.emplace(st.st_dev, st.st_ino).second) {
            ::close(fd);
            return true;
        }
        // fdopendir takes over the descriptor only when it succeeds, which is why the failure
        // branch closes it itself.
        DirHandle dir(::fdopendir(fd));
        if (!dir) {
            ::close(fd);
            ++summary.unreadableFolders;
            return true;
        }
        std::vector<std::string> files;
        std::vector<std::string> folders;
        int listError = 0;
        for (;;) {
            // readdir returns null both at the end of the listing and on an error; only a cleared
            // errno tells the two apart.
            errno = 0;
            const dirent* item = ::readdir(dir.get());
            if (!item) {
                listError = errno;
                break;
            }
            const std::string name = item->d_name;
            if (name.empty() || name[0] == '.')
                continue; // ".", ".." and hidden names
            unsigned char type = item->d_type;
            if (type == DT_LNK || type == DT_UNKNOWN) {
                // Follow the link (or ask the file system) for what it names.
                struct stat target {};
                // With flags 0, fstatat follows a link to its target. Anything that is neither a
                // folder nor a regular file becomes type 0 and is skipped.
                if (::fstatat(::dirfd(dir.get()), item->d_name, &target, 0) != 0)
                    continue; // a dangling link
                type = S_ISDIR(target.st_mode) ? DT_DIR : S_ISREG(target.st_mode) ? DT_REG : 0;
            }
            if (type == DT_DIR)
                folders.push_back(name);
            else if (type == DT_REG && IsOggAudioName(name))
                files.push_back(name);
        }
        // A listing cut short by an error counts as unreadable, but what was
        // read of it is still added.
        if (listError != 0)
            ++summary.unreadableFolders;
        // The listing is closed before recursing, so descending never stacks open handles.
        dir.reset();

        std::sort(files.begin(), files.end());
        std::sort(folders.begin(), folders.end());
        // Example: a path of "/" with name "a" gives "/a", not "//a".
        const std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
        for (const std::string& name : files) {
            ++summary.files;
            // A file is counted before its callback, so a stopping file is included in
            // summary.files. A false return unwinds every level through the false returned for
            // subfolders below.
            if (!onFile_(WalkedFile{prefix + name, relative})) {
                summary.stopped = true;
                return false;
            }
        }
        for (const std::string& name : folders)
            if (!Walk(prefix + name, relative.empty() ? name : relative + "/" + name))
                return false;
        return true;
    }

    WalkSummary summary;

private:
    const std::function<bool(const WalkedFile&)>& onFile_;
    std::set<std::pair<dev_t, ino_t>> visited_;
};

} // namespace

bool IsOggAudioName(const std::string& name) {
    return EndsWithNoCase(name, ".ogg") || EndsWithNoCase(name, ".oga");
}

std::string FolderOwnName(const std::string& folder) {
    size_t end = folder.size();
    while (end > 0 && folder[end - 1] == '/')
        --end;
    const size_t slash = folder.rfind('/', end == 0 ? 0 : end - 1);
    // Example: "/a/b//" trims to end 4, finds the slash at index 2, and returns "b". "/" gives end
    // 0 and returns "".
    const size_t begin = slash == std::string::npos || end == 0 ? 0 : slash + 1;
    return folder.substr(begin, end - begin);
}

WalkSummary WalkFolder(const std::string& folder,
                       const std::function<bool(const WalkedFile&)>& onFile) {
    Walker walker(onFile);
    // Walk's result is dropped here; summary.stopped records whether the callback stopped it.
    walker.Walk(folder, FolderOwnName(folder));
    return walker.summary;
}

} // namespace tavora::filelist
