// tavora: the desktop program.
#include "app/QUIVApp.h"
#include "filelist/gui/FileTypeIcons.h"
#include "platform/Instance.h"
#include "platform/MessageBox.h"
#include "platform/gui/QtMessagePresenter.h"
#include "resources/Icons.h"

#include <QApplication>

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

    app::CQUIVApp theApp;
    theApp.InitInstance();
    return 0;
}
