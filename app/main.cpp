// tavora: the desktop program.
#include "app/QUIVApp.h"
#include "app/StartPaths.h"
#include "filelist/gui/FileTypeIcons.h"
#include "platform/Instance.h"
#include "platform/MessageBox.h"
#include "platform/gui/QtMessagePresenter.h"
#include "resources/Icons.h"

#include <QApplication>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    using namespace tavora;
    // Copies under other file names are other programs; the name also captions
    // message boxes and names the profile group.
    platform::SetInstanceName(platform::InstanceNameFromArgv0(argc > 0 ? argv[0] : nullptr));
    QApplication app(argc, argv);
    // Desktop shells match the windows to tavora.desktop (its icon and name).
    QGuiApplication::setDesktopFileName(QStringLiteral("tavora"));
    QApplication::setWindowIcon(resources::LoadIcon(resources::IDI_APPLICATION_ICON));
    app::ApplyColourScheme();
    filelist::FileTypeIcons::ChooseFallbackTheme();
    platform::SetMessageBoxPresenter(std::make_shared<platform::QtMessagePresenter>());

    // What QApplication left of the command line are files and folders, kept
    // as the bytes they came as.
    app::StartPaths start = app::CollectStartPaths(argc, argv);
    for (const std::string& error : start.errors)
        std::fprintf(stderr, "%s: %s\n", platform::InstanceName().c_str(), error.c_str());

    app::CQUIVApp theApp;
    theApp.InitInstance(std::move(start.paths));
    return start.errors.empty() ? theApp.ExitCode() : 1;
}
