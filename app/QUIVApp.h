#pragma once

#include "app/HandoverMessage.h"

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace tavora::app {

class SingleInstance;

// The application object: makes sure one instance runs per instance name and
// user, hands a second start's files to the running one and brings it
// forward, and runs the main window modally; that run is the program's life.
class CQUIVApp {
public:
    CQUIVApp();
    ~CQUIVApp();
    CQUIVApp(const CQUIVApp&) = delete;
    CQUIVApp& operator=(const CQUIVApp&) = delete;

    // paths: the command line's files and folders, absolute. Returns false in
    // every case: a second start once the first has answered (or not), the
    // first when its main window's run returns (the main window's close
    // sequence normally ends the process before that).
    bool InitInstance(std::vector<std::string> paths = {});
    // The process's exit status after InitInstance: 1 when a second start's
    // files were not taken by the running instance, else 0.
    int ExitCode() const { return exitCode_; }

    // Paths for the main window, from the command line or a later start. They
    // wait until the window runs; the window adds them after a load in
    // progress. Refused while the window closes.
    HandoverAnswer TakePaths(std::vector<std::string> paths);
    // The main window runs: the paths that waited go to it.
    void MainWindowUp();

    // How long a second start waits for the running instance to take its files.
    static constexpr int kHandoverTimeoutMs = 5000;

private:
    int HandOverToFirst(const std::vector<std::string>& paths);

    std::unique_ptr<SingleInstance> instance_;
    std::vector<std::string> waiting_;
    bool windowUp_ = false;
    int exitCode_ = 0;
};

// Restored if minimised, raised and activated; then its active modal dialog is
// raised too. Where the window system refuses activation (Wayland without an
// activation token) the window asks for attention instead.
void BringForward(QWidget* window);

// The dark palette on the Fusion style when the desktop asks for a dark
// colour scheme (TAVORA_COLOR_SCHEME=dark, for desktops whose Qt has no
// platform theme to say so).
void ApplyColourScheme();

} // namespace tavora::app
