// tavora_dialog_preview options|about|progress [--dark]: runs one dialog modally
// over the settings in the user's Config.ini, on the Fusion style's light or dark
// palette. "progress [FOLDER]" converts a few generated Ogg files in FOLDER/Ogg
// (a temporary folder by default) into FOLDER/MP3.
#include "controls/AboutDlg.h"
#include "filelist/FileEntryFiller.h"
#include "filelist/MemoryFileTable.h"
#include "platform/Instance.h"
#include "platform/MessageBox.h"
#include "platform/gui/QtMessagePresenter.h"
#include "settings/SettingsFile.h"
#include "settings/gui/Option.h"
#include "task/MemoryTableRows.h"
#include "task/gui/ConvProg.h"
#include "tests/support/OggFixture.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <cstdio>
#include <cstring>
#include <filesystem>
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

// Converts a few long generated files, so the window can be looked at while
// it runs and after it has finished.
int RunProgress(const char* where) {
    static tavora::testing::TempFolder temp;
    const std::string folder = where ? std::string(where) : temp.Path();
    std::filesystem::create_directories(folder + "/Ogg");
    tavora::filelist::MemoryFileTable table;
    tavora::filelist::FileTotals totals;
    const char* names[] = {"Morning Raga.ogg", "Harbour Lights.ogg", "Slow Tide.ogg",
                           "North Wind.ogg"};
    int seconds = 240;
    for (const char* name : names) {
        const std::string path = folder + "/Ogg/" + name;
        tavora::testing::OggSpec spec;
        spec.seconds = seconds;
        spec.frequency = 440.0;
        seconds += 60;
        if (!tavora::testing::WriteOgg(path, spec))
            return 3;
        int iconCache = -1;
        tavora::filelist::AddFileEntry(table, totals, tavora::filelist::FoundFileFromPath(path),
                                       iconCache);
    }
    tavora::EncoderSettings settings = tavora::g_settings();
    settings.outputFolder = folder + "/MP3/";
    tavora::task::CConvProg window;
    if (window.FillTasks(tavora::task::MemoryTableRows(table), false, settings) == 0)
        return 4;
    return window.DoModal();
}

} // namespace

int main(int argc, char** argv) {
    tavora::platform::SetInstanceName("tavora");
    QApplication app(argc, argv);
    const bool about = argc > 1 && std::strcmp(argv[1], "about") == 0;
    const bool dark = std::strcmp(argv[argc - 1], "--dark") == 0;
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
    tavora::platform::SetMessageBoxPresenter(
        std::make_shared<tavora::platform::QtMessagePresenter>());

    if (about)
        return tavora::controls::CAboutDlg().DoModal();
    if (argc > 1 && std::strcmp(argv[1], "progress") == 0)
        return RunProgress(argc > 2 && std::strcmp(argv[2], "--dark") != 0 ? argv[2] : nullptr);
    auto& settings = tavora::g_settings();
    settings.outputFolder = tavora::DefaultOutputFolder();
    tavora::EnsureDataFolder();
    tavora::EnsureSettingsFile(settings);
    const int result = tavora::RunOptionsDialog(
        nullptr, [&] { std::printf("  %s\n", tavora::SettingsSummaryText(settings).c_str()); });
    return result;
}
