#pragma once

#include <mutex>
#include <set>
#include <string>

namespace tavora::task {

// The MP3 files that one task has created so far, shared by its lanes. An MP3
// made earlier in the same task, from another source with the same planned
// name, must never pass for that source's own finished conversion.
class TaskOutputs {
public:
    void Add(const std::string& path) {
        std::lock_guard lock(mutex_);
        paths_.insert(path);
    }
    bool Contains(const std::string& path) const {
        std::lock_guard lock(mutex_);
        return paths_.count(path) != 0;
    }

private:
    mutable std::mutex mutex_;
    std::set<std::string> paths_;
};

} // namespace tavora::task
