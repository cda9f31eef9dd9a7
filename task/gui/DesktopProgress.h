#pragma once

#include <memory>
#include <string>

namespace tavora::task {

// What the desktop shows of a running conversion outside its window: the task-bar
// entry's progress and a notification when a long task ends unseen.
class DesktopProgress {
public:
    virtual ~DesktopProgress() = default;
    // Shows fraction (0 to 1) on the program's task-bar entry.
    virtual void SetProgress(double fraction) = 0;
    // Takes the progress off the task-bar entry.
    virtual void ClearProgress() = 0;
    // One desktop notification; nothing happens where no service answers.
    virtual void Notify(const std::string& summary, const std::string& body) = 0;
};

// The session bus: the launcher-entry signal (com.canonical.Unity.LauncherEntry,
// keyed by "application://tavora.desktop") that KDE Plasma and the GNOME docks
// show, and org.freedesktop.Notifications. Without a bus it does nothing.
std::shared_ptr<DesktopProgress> MakeSessionBusProgress();

// The one the progress windows use (the session bus unless replaced, as tests
// do); returns the previous one.
std::shared_ptr<DesktopProgress> SetDesktopProgress(std::shared_ptr<DesktopProgress> progress);
std::shared_ptr<DesktopProgress> CurrentDesktopProgress();

} // namespace tavora::task
