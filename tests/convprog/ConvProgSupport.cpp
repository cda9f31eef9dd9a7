/*
 * Test helpers for the progress window. ProbedFiles passes each path through
 * filelist::AddFileEntry into an in-memory file table, which the window's FillTasks can read.
 * RecordedDesktop keeps every task-bar value, every clear and every notification behind one mutex,
 * so the task can write from any thread while the test reads copies. ScopedDesktop installs a
 * recorder for its lifetime and puts back whatever was installed before.
 */
#include "tests/convprog/ConvProgSupport.h"

#include "filelist/FileEntryFiller.h"

namespace tavora::testing {

ProbedFiles::ProbedFiles(const std::vector<std::string>& paths) {
    filelist::FileTotals totals;
    for (const auto& path : paths) {
        // The totals and the icon slot are only what AddFileEntry needs; neither is kept.
        int icon = -1;
        filelist::AddFileEntry(table_, totals, filelist::FoundFileFromPath(path), icon);
    }
}

void RecordedDesktop::SetProgress(double fraction) {
    std::lock_guard lock(mutex_);
    progress_.push_back(fraction);
    showing_ = true;
}

void RecordedDesktop::ClearProgress() {
    std::lock_guard lock(mutex_);
    ++clears_;
    showing_ = false;
}

void RecordedDesktop::Notify(const std::string& summary, const std::string& body) {
    std::lock_guard lock(mutex_);
    notifications_.push_back(summary + ": " + body);
}

std::vector<double> RecordedDesktop::Progress() const {
    std::lock_guard lock(mutex_);
    return progress_;
}

int RecordedDesktop::Clears() const {
    std::lock_guard lock(mutex_);
    return clears_;
}

std::vector<std::string> RecordedDesktop::Notifications() const {
    std::lock_guard lock(mutex_);
    return notifications_;
}

bool RecordedDesktop::Showing() const {
    std::lock_guard lock(mutex_);
    return showing_;
}

ScopedDesktop::ScopedDesktop()
    : recorder_(std::make_shared<RecordedDesktop>()),
      previous_(task::SetDesktopProgress(recorder_)) {}

ScopedDesktop::~ScopedDesktop() {
    task::SetDesktopProgress(previous_);
}

} // namespace tavora::testing
