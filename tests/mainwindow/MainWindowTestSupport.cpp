/*
 * Provides the shared setup for the main window tests: one QApplication on a private profile home,
 * helpers that clear stored state and run events, and a fixture that opens windows, fills the list
 * and makes Ogg files. Each test's SetUp clears the profile and swaps the process exit for a
 * recorder, so a close records its code in exitCodes_ instead of ending the run. AddFiles fills
 * rows on a worker thread while the test thread keeps running events.
 */
#include "tests/mainwindow/MainWindowTestSupport.h"

#include "app/QUIVApp.h"
#include "controls/ReportCtrl.h"
#include "filelist/FileEntryFiller.h"
#include "filelist/gui/ReportRowSink.h"
#include "platform/Instance.h"
#include "settings/EncoderSettings.h"
#include "settings/SettingsFile.h"
#include "tests/support/OggFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <thread>

namespace tavora::testing {
namespace {

// One QApplication for the whole run, on the offscreen platform unless the
// caller chose another (to watch the windows on a real display).
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // A death test's child inherits the parent's home, so both see one profile.
        if (qEnvironmentVariableIsEmpty("TAVORA_TEST_HOME")) {
            // A folder is made only when no home is set yet: a death-test child inherits the
            // variable, so it owns no folder and removes nothing.
            dir_ = std::make_unique<QTemporaryDir>();
            ASSERT_TRUE(dir_->isValid());
            qputenv("TAVORA_TEST_HOME", dir_->path().toLocal8Bit());
        }
        const QString home = qEnvironmentVariable("TAVORA_TEST_HOME");
        QDir().mkpath(home + "/config");
        QDir().mkpath(home + "/run");
        // The runtime folder is limited to its owner, the mode Qt expects of XDG_RUNTIME_DIR.
        QFile::setPermissions(home + "/run",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_CONFIG_HOME", (home + "/config").toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", (home + "/run").toLocal8Bit());
        // Both QSettings formats point at the test home, so no user's own settings are read or
        // changed.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home + "/config");
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home + "/config");
        platform::SetInstanceName("tavora");
        // Static because QApplication keeps the argc and argv it is given for its whole life.
        static int argc = 1;
        static char name[] = "mainwindow_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        // As the program does: TAVORA_COLOR_SCHEME=dark for the dark palette.
        app::ApplyColourScheme();
    }
    void TearDown() override {
        // The application goes before the folder that holds its profile.
        app_.reset();
        dir_.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QApplication> app_;
};

// Registered during static start-up, so the environment is set up before any test runs.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

std::string TestHome() {
    return qEnvironmentVariable("TAVORA_TEST_HOME").toStdString();
}

void ClearStoredState() {
    // Clears every value stored for the program and writes that out, removes the settings file,
    // and resets the in-memory encoder settings to their defaults.
    QSettings settings("Brenvik Corporation", "Tavora");
    settings.clear();
    settings.sync();
    std::filesystem::remove(SettingsFilePath());
    g_settings() = EncoderSettings{};
}

void Settle() {
    // Three rounds also catch events that are posted while an earlier event is handled.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

bool WaitFor(const std::function<bool()>& pred, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // Returns true as soon as pred holds, and false once timeoutMs has passed without it.
    while (!pred()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Blocks until an event comes (a worker's call wakes it) or 2 ms pass.
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void MainWindowFixture::SetUp() {
    ClearStoredState();
    // A close records its exit code here instead of ending the test process.
    filelist::CQUIVDlg::SetProcessExit([this](int code) { exitCodes_.push_back(code); });
    // Each test gets a folder named after it, emptied first, so files left by an earlier failed
    // run do not carry over.
    folder_ =
        TestHome() + "/files-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
}

void MainWindowFixture::TearDown() {
    window_.reset();
    Settle();
    std::filesystem::remove_all(folder_);
}

filelist::CQUIVDlg& MainWindowFixture::Open(bool show) {
    // Assigning destroys any earlier window first.
    window_ = std::make_unique<filelist::CQUIVDlg>();
    window_->InitDialog();
    if (show) {
        window_->show();
        WaitFor([&] { return window_->isVisible(); });
        Settle();
    }
    return *window_;
}

void MainWindowFixture::AddFiles(const std::vector<std::string>& paths) {
    // Rows reach the list through the sink. They are fed on a worker thread while this thread
    // keeps handling events.
    filelist::ReportRowSink sink(*window_->List(), window_->Target());
    filelist::FileTotals& totals = window_->Totals();
    std::atomic<bool> done{false};
    // As a load does: the list is laid out once, at the end.
    window_->List()->SetRedraw(false);
    std::thread worker([&] {
        for (const std::string& path : paths) {
            // A fresh icon cache for every file.
            int iconCache = -1;
            filelist::AddFileEntry(sink, totals, filelist::FoundFileFromPath(path), iconCache);
        }
        done = true;
    });
    // Waits up to 60000 ms while running events, then joins; the join still waits if the worker
    // takes longer.
    WaitFor([&] { return done.load(); }, 60000);
    worker.join();
    window_->List()->SetRedraw(true);
    Settle();
}

std::vector<std::string> MainWindowFixture::MakeOggCopies(int n, const std::string& prefix) {
    const std::string source = folder_ + "/source.ogg";
    OggSpec spec;
    spec.seconds = 0.3;
    // The 0.3 s source tone is written once per folder and then copied.
    if (!std::filesystem::exists(source)) {
        EXPECT_TRUE(WriteOgg(source, spec));
    }
    std::vector<std::string> paths;
    for (int i = 0; i < n; ++i) {
        char name[64];
        // Names are the prefix plus a four-digit index, as "x 0000.ogg"; a name that does not fit
        // in 64 bytes is cut.
        std::snprintf(name, sizeof name, "%s %04d.ogg", prefix.c_str(), i);
        const std::string path = folder_ + "/" + name;
        std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
        paths.push_back(path);
    }
    return paths;
}

} // namespace tavora::testing
