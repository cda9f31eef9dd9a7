#include "tests/convprog/ConvProgSupport.h"

#include "filelist/FileEntryFiller.h"

namespace tavora::testing {

ProbedFiles::ProbedFiles(const std::vector<std::string>& paths) {
    filelist::FileTotals totals;
    for (const auto& path : paths) {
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

QPalette DarkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(45, 45, 48));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(30, 30, 32));
    p.setColor(QPalette::AlternateBase, QColor(40, 40, 44));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Button, QColor(55, 55, 60));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
    p.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
    return p;
}

} // namespace tavora::testing
