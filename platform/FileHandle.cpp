/*
 * Owns one POSIX descriptor with move-only semantics. Moves and Release leave the source at -1, so
 * only one object ever closes a given descriptor.
 */
#include "platform/FileHandle.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tavora::platform {

FileHandle::~FileHandle() {
    Close();
}

FileHandle::FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    // The self-move check keeps the descriptor from being closed and then taken back.
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

int FileHandle::Release() {
    return std::exchange(fd_, -1);
}

int FileHandle::Close() {
    if (fd_ < 0)
        return 0;
    // The descriptor is gone whatever close answers; it is never retried.
    const int result = ::close(std::exchange(fd_, -1));
    // EINTR counts as success, because the descriptor is already given up.
    return result == 0 || errno == EINTR ? 0 : errno;
}

// lstat does not follow a symbolic link, so a link at path never matches the file it points to.
bool FileHandle::Is(const std::string& path) const {
    struct stat open {
    }, named{};
    return fd_ >= 0 && ::fstat(fd_, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

int CreateFileExclusive(const std::string& path, FileHandle& file) {
    // O_CLOEXEC keeps the descriptor out of programs that are exec'd, and the 0666 mode is further
    // reduced by the umask.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    file = FileHandle(fd);
    return 0;
}

} // namespace tavora::platform
