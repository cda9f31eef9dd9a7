#pragma once

#include <string>

namespace tavora::platform {

// An open file descriptor, closed with the object. Move-only.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Get() const { return fd_; }
    // Hands the descriptor over to the caller, who closes it from then on.
    int Release();
    // Closes the descriptor. Returns 0 or an errno value (a write that the
    // system could only refuse at close shows here).
    int Close();

    // Whether path names this very file (it was not renamed or replaced).
    bool Is(const std::string& path) const;

private:
    int fd_ = -1;
};

// Creates path as a new, empty file open for writing. Fails with EEXIST when
// an entry of that name exists in any form, a dangling link included, so two
// writers can never get the same file. Returns 0 or an errno value.
int CreateFileExclusive(const std::string& path, FileHandle& file);

} // namespace tavora::platform
