#pragma once

#include <string>

namespace tavora::tags {

// A file descriptor closed on scope exit.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    void Adopt(int fd) {
        Reset();
        fd_ = fd;
    }
    bool Reset();

private:
    int fd_;
};

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path);

// A temporary file in a folder, named ".tavora-tags-" and six random
// characters: short whatever the name of the file it stands in for (so it
// stays within the file system's name limit), hidden and not ending in
// ".mp3" (so no walk or name check takes it for an output). It is locked
// while it lives, and removed unless released once renamed into place.
class TempCopy {
public:
    explicit TempCopy(const std::string& folder);
    ~TempCopy();
    TempCopy(const TempCopy&) = delete;
    TempCopy& operator=(const TempCopy&) = delete;

    bool Created() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    int Fd() const { return fd_.Get(); }
    void Release() { path_.clear(); }

private:
    std::string path_;
    tags::Fd fd_; // holds the lock
};

// Removes the temporary copies in folder that a killed process left: those
// whose lock no one holds. Runs once per folder in a process; copies that
// live (another lane's, another process's) are left alone.
void RemoveStaleTempCopies(const std::string& folder);

// Puts a file's data, and then its folder's entry for it, on disk. False with
// errno set on failure.
bool SyncFileAndFolder(const std::string& path);
// Puts a folder's entries on disk.
bool SyncFolder(const std::string& folder);

} // namespace tavora::tags
