#pragma once

#include <memory>
#include <string>

class QWidget;

namespace tavora::app {

class SingleInstance;

// The application object: makes sure one instance runs per instance name and
// user, brings the running one forward on a second start, and runs the main
// window modally; that run is the program's life.
class CQUIVApp {
public:
    CQUIVApp();
    ~CQUIVApp();
    CQUIVApp(const CQUIVApp&) = delete;
    CQUIVApp& operator=(const CQUIVApp&) = delete;

    // Returns false in every case: a second start after bringing the first
    // forward, the first when its main window's run returns (the main window's
    // close sequence normally ends the process before that).
    bool InitInstance();

private:
    std::unique_ptr<SingleInstance> instance_;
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
