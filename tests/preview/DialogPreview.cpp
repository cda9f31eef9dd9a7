// tavora_dialog_preview options|about [--dark]: runs one dialog modally over the
// settings in the user's Config.ini, on the Fusion style's light or dark palette.
#include "controls/AboutDlg.h"
#include "platform/Instance.h"
#include "platform/MessageBox.h"
#include "platform/gui/QtMessagePresenter.h"
#include "settings/SettingsFile.h"
#include "settings/gui/Option.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

QPalette DarkPalette() {
    QPalette p;
    const QColor window(0x35, 0x35, 0x35), base(0x25, 0x25, 0x25), text(0xe8, 0xe8, 0xe8);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return p;
}

} // namespace

int main(int argc, char** argv) {
    tavora::platform::SetInstanceName("tavora");
    QApplication app(argc, argv);
    const bool about = argc > 1 && std::strcmp(argv[1], "about") == 0;
    const bool dark = argc > 2 && std::strcmp(argv[2], "--dark") == 0;
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
    tavora::platform::SetMessageBoxPresenter(
        std::make_shared<tavora::platform::QtMessagePresenter>());

    if (about)
        return tavora::controls::CAboutDlg().DoModal();
    auto& settings = tavora::g_settings();
    settings.outputFolder = tavora::DefaultOutputFolder();
    tavora::EnsureDataFolder();
    tavora::EnsureSettingsFile(settings);
    const int result = tavora::RunOptionsDialog(
        nullptr, [&] { std::printf("  %s\n", tavora::SettingsSummaryText(settings).c_str()); });
    return result;
}
