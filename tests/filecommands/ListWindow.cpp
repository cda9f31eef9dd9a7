#include "tests/filecommands/ListWindow.h"

#include "filelist/gui/LoadBatch.h"
#include "platform/Instance.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace tavora::testing {
namespace {

// One QApplication for the whole run, offscreen, with the settings and the
// profile in a folder of their own and no session bus, so the desktop's file
// manager is never asked.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        profile_ = std::make_unique<QTemporaryDir>();
        // The window's default output folder is under the home folder: keep it here.
        qputenv("HOME", profile_->path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", profile_->path().toLocal8Bit());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profile_->path());
        platform::SetInstanceName("filecommands_tests");
        static int argc = 1;
        static char name[] = "filecommands_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        // A close in a test must never end the test process.
        filelist::CQUIVDlg::SetProcessExit([](int) {});
    }
    void TearDown() override {
        app_.reset();
        profile_.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> profile_;
    std::unique_ptr<QApplication> app_;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

ListWindow::ListWindow() : dlg_(std::make_unique<filelist::CQUIVDlg>()) {
    dlg_->Create();
    dlg_->show();
    Settle();
}

ListWindow::~ListWindow() {
    Loader().WaitUntilIdle(5000);
}

QString ListWindow::windowTitle() const {
    return dlg_->windowTitle();
}

std::vector<std::string> ListWindow::Column(int column) const {
    std::vector<std::string> cells;
    for (int row = 0; row < Rows(); ++row)
        cells.push_back(dlg_->List()->GetCellText(row, column));
    return cells;
}

void ListWindow::BeforeEachFile(std::function<void()> hook) {
    Loader().SetFileStager([hook](filelist::LoadBatch& batch, const filelist::WalkedFile& file) {
        hook();
        return filelist::StageFile(batch, file);
    });
}

std::string NumberedOgg(const char* prefix, int n) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%d.ogg", prefix, n);
    return buffer;
}

void Settle() {
    QCoreApplication::processEvents();
    QTest::qWait(1);
}

} // namespace tavora::testing
