/*
 * Runs the application. InitInstance claims the single-instance lock. A second start hands its
 * paths to the first instance and leaves with an exit code; the first start connects the socket's
 * requests to the main window and runs that window modally. Paths from the command line and from
 * later starts both pass through TakePaths, which parks them in waiting_ until MainWindowUp marks
 * the window as running and passes them on. BringForward raises the window on request, and
 * ApplyColourScheme installs the dark style and palette when the environment asks for it.
 */
#include "app/QUIVApp.h"

#include "app/DarkStyle.h"
#include "app/SingleInstance.h"
#include "filelist/gui/QUIVDlg.h"
#include "platform/Instance.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace tavora::app {

CQUIVApp::CQUIVApp() = default;
CQUIVApp::~CQUIVApp() = default;

bool CQUIVApp::InitInstance(std::vector<std::string> paths) {
    // Kept for the app object's lifetime, because the SingleInstance destructor closes the server
    // and the lock file.
    instance_ = std::make_unique<SingleInstance>(platform::InstanceName());
    if (instance_->Claim() == SingleInstance::Role::Second) {
        exitCode_ = HandOverToFirst(paths);
        return false;
    }
    // A request that comes before the main window exists finds nothing to raise.
    QObject::connect(instance_.get(), &SingleInstance::comeForwardRequested, [] {
        if (QWidget* window = filelist::CQUIVDlg::InstanceWindow())
            BringForward(window);
    });
    // The handler captures this; it is stored in instance_, which this object owns, so it cannot
    // outlive the object.
    instance_->SetPathsHandler(
        [this](std::vector<std::string> handed) { return TakePaths(std::move(handed)); });
    // Command-line paths take the same route as handed paths. The window does not exist yet, so
    // they wait in waiting_.
    if (!paths.empty())
        TakePaths(std::move(paths));

    auto dialog = std::make_unique<filelist::CQUIVDlg>();
    // Runs once the modal loop has the window shown.
    QTimer::singleShot(0, dialog.get(), [this] { MainWindowUp(); });
    dialog->DoModal();
    // The close sequence ends the process; reaching this means the run ended
    // some other way.
    dialog.reset();
    return false;
}

int CQUIVApp::HandOverToFirst(const std::vector<std::string>& paths) {
    const SingleInstance::Outcome outcome =
        instance_->HandOver(paths, paths.empty() ? 3000 : kHandoverTimeoutMs);
    // Without files nothing is said and nothing fails: the running instance
    // comes forward when it can.
    if (paths.empty() || outcome == SingleInstance::Outcome::Confirmed)
        return 0;
    const std::string name = platform::InstanceName();
    const char* why = "";
    switch (outcome) {
    case SingleInstance::Outcome::NoAnswer:
        // Only reached with paths, so the wait was kHandoverTimeoutMs; this text states that value
        // in seconds, so the two must change together.
        why = "the running instance did not confirm within 5 seconds";
        break;
    case SingleInstance::Outcome::Refused:
        why = "the running instance refused them";
        break;
    case SingleInstance::Outcome::Unreachable:
        why = "the running instance cannot be reached (it has no socket)";
        break;
    case SingleInstance::Outcome::Confirmed:
        break;
    }
    std::fprintf(stderr, "%s: %zu file(s) or folder(s) not added: %s\n", name.c_str(), paths.size(),
                 why);
    return 1;
}

HandoverAnswer CQUIVApp::TakePaths(std::vector<std::string> paths) {
    filelist::CQUIVDlg* window = filelist::CQUIVDlg::InstanceWindow();
    // A closing window refuses paths before anything else is checked.
    if (window && window->Closing())
        return HandoverAnswer::Closing;
    // Until MainWindowUp has run, paths are appended in arrival order, so several starts' paths
    // all wait together. The answer is still Accepted because they will be added later.
    if (!windowUp_ || !window) {
        waiting_.insert(waiting_.end(), std::make_move_iterator(paths.begin()),
                        std::make_move_iterator(paths.end()));
        return HandoverAnswer::Accepted;
    }
    window->AddPaths(std::move(paths));
    return HandoverAnswer::Accepted;
}

void CQUIVApp::MainWindowUp() {
    windowUp_ = true;
    filelist::CQUIVDlg* window = filelist::CQUIVDlg::InstanceWindow();
    // std::exchange empties waiting_, so each path is passed on at most once. Without a window the
    // paths keep waiting, and later ones join them.
    if (window && !waiting_.empty())
        window->AddPaths(std::exchange(waiting_, {}));
}

void BringForward(QWidget* window) {
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
    // A modal dialog would otherwise stay hidden behind the freshly raised main window.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window) {
        modal->raise();
        modal->activateWindow();
    }
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        QApplication::alert(window);
}

void ApplyColourScheme() {
    // toLower makes "DARK" and "Dark" match. Any other value, or no variable at all, keeps the
    // default style and palette.
    const QByteArray scheme = qgetenv("TAVORA_COLOR_SCHEME").toLower();
    if (scheme != "dark")
        return;
    QApplication::setStyle(CreateDarkStyle().release()); // the application owns its style
    QPalette p;
    const QColor window(45, 45, 48), base(30, 30, 32), text(230, 230, 230), mid(70, 70, 74);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(38, 38, 41));
    p.setColor(QPalette::ToolTipBase, QColor(55, 55, 58));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    p.setColor(QPalette::Text, text);
    // Buttons share the window colour, so they blend into the window; Light is Midlight lightened
    // by 30%.
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 90, 90));
    p.setColor(QPalette::Light, mid.lighter(130));
    p.setColor(QPalette::Midlight, mid);
    p.setColor(QPalette::Mid, QColor(55, 55, 58));
    p.setColor(QPalette::Dark, QColor(25, 25, 27));
    p.setColor(QPalette::Shadow, QColor(10, 10, 10));
    p.setColor(QPalette::Highlight, QColor(42, 110, 187));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(110, 170, 255));
    p.setColor(QPalette::LinkVisited, QColor(190, 150, 255));
    // These three set only the Disabled group; every other role applies to all groups through the
    // calls above.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(130, 130, 130));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(130, 130, 130));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 130, 130));
    QApplication::setPalette(p);
}

} // namespace tavora::app
