#include "tags/TempCopy.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavora::tags {

namespace {

constexpr std::string_view kPrefix = ".tavora-tags-";

bool IsTempCopyName(std::string_view name) {
    return name.size() == kPrefix.size() + 6 && name.substr(0, kPrefix.size()) == kPrefix;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool Fd::Reset() {
    const bool ok = fd_ < 0 || ::close(fd_) == 0;
    fd_ = -1;
    return ok;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

TempCopy::TempCopy(const std::string& folder) {
    // A cleaner in another process may take a fresh copy for a stale one in
    // the moment before it is locked; a copy found unlinked once locked is
    // given up for another.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string path = folder + "/" + std::string(kPrefix) + "XXXXXX";
        fd_.Adopt(::mkostemp(path.data(), O_CLOEXEC));
        if (fd_.Get() < 0)
            return;
        struct stat info {};
        while (::flock(fd_.Get(), LOCK_EX) != 0 && errno == EINTR) {
        }
        if (::fstat(fd_.Get(), &info) == 0 && info.st_nlink > 0) {
            path_ = std::move(path);
            return;
        }
        fd_.Reset();
    }
    errno = EEXIST;
}

TempCopy::~TempCopy() {
    if (!path_.empty())
        ::unlink(path_.c_str());
    fd_.Reset(); // the lock goes with the descriptor, after the name
}

void RemoveStaleTempCopies(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> cleaned;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!cleaned.insert(folder).second)
            return;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!IsTempCopyName(entry->d_name))
            continue;
        const std::string path = folder + "/" + entry->d_name;
        Fd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened {
        }, named{};
        // A free lock means its process is gone; the name must still be that file.
        if (file.Get() >= 0 && ::fstat(file.Get(), &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            SameFile(opened, named))
            ::unlink(path.c_str());
    }
}

bool SyncFolder(const std::string& folder) {
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0)
        return false;
    // Some file systems cannot sync a folder, and need not.
    return ::fsync(dir.Get()) == 0 || errno == EINVAL || errno == EROFS;
}

bool SyncFileAndFolder(const std::string& path) {
    Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0 || (::fsync(file.Get()) != 0 && errno != EINVAL))
        return false;
    return SyncFolder(FolderOf(path));
}

} // namespace tavora::tags
