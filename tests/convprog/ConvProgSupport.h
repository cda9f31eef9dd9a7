#pragma once

#include "filelist/MemoryFileTable.h"
#include "task/gui/DesktopProgress.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tavora::testing {

// The rows of probed files, as the main window's list would hold them.
class ProbedFiles {
public:
    explicit ProbedFiles(const std::vector<std::string>& paths);
    const filelist::MemoryFileTable& Table() const { return table_; }

private:
    filelist::MemoryFileTable table_;
};

// Records what the window shows on the task-bar entry and the notifications.
class RecordedDesktop : public task::DesktopProgress {
public:
    void SetProgress(double fraction) override;
    void ClearProgress() override;
    void Notify(const std::string& summary, const std::string& body) override;

    std::vector<double> Progress() const;
    int Clears() const;
    std::vector<std::string> Notifications() const;
    // Visible on the task-bar entry now.
    bool Showing() const;

private:
    mutable std::mutex mutex_;
    std::vector<double> progress_;
    int clears_ = 0;
    bool showing_ = false;
    std::vector<std::string> notifications_;
};

// Installs a RecordedDesktop for its lifetime.
class ScopedDesktop {
public:
    ScopedDesktop();
    ~ScopedDesktop();
    RecordedDesktop* operator->() const { return recorder_.get(); }

private:
    std::shared_ptr<RecordedDesktop> recorder_;
    std::shared_ptr<task::DesktopProgress> previous_;
};

} // namespace tavora::testing
