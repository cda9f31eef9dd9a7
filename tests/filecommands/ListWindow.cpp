#include "tests/filecommands/ListWindow.h"

#include "filelist/FileColumns.h"
#include "platform/Instance.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdio>

namespace tavora::testing {
namespace {

using filelist::FileEntry;

// One QApplication for the whole run, offscreen, with the profile in a folder
// of its own and no session bus, so the desktop's file manager is never asked.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        profile_ = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", profile_->path().toLocal8Bit());
        platform::SetInstanceName("filecommands_tests");
        static int argc = 1;
        static char name[] = "filecommands_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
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

std::string Hms(double seconds) {
    const unsigned whole = static_cast<unsigned>(seconds);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u", whole / 3600, whole % 3600 / 60,
                  whole % 60);
    return buffer;
}

} // namespace

class ListWindow::Sink : public filelist::FileRowSink {
public:
    explicit Sink(ListWindow& window) : window_(window) {}

    int InsertRow() override {
        if (window_.beforeInsert)
            window_.beforeInsert();
        auto entry = std::make_unique<FileEntry>();
        const int row = window_.list_->InsertRow(controls::LVIF_TEXT | controls::LVIF_IMAGE,
                                                 window_.Rows(), "", 0, 0, 0, nullptr);
        if (row < 0)
            return -1;
        window_.list_->SetRowData(row, entry.get());
        window_.entries_[entry.get()] = std::move(entry);
        return row;
    }
    FileEntry* Entry(int row) override {
        return static_cast<FileEntry*>(window_.list_->GetRowData(row));
    }
    void SetCellText(int row, int column, const std::string& text) override {
        window_.list_->SetCellText(row, column, text);
    }
    void SetCellTextColour(int row, int column, filelist::CellColour c) override {
        window_.list_->SetCellTextColour(row, column, controls::MakeColour(c.red, c.green, c.blue),
                                         true);
    }
    void EntryUpdated(int row) override {
        window_.list_->SetRowData(row, window_.list_->GetRowData(row));
    }

private:
    ListWindow& window_;
};

ListWindow::ListWindow() {
    setWindowTitle("Tavora");
    resize(900, 500);
    list_ = new controls::CReportCtrl(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    for (int c = 0; c < filelist::kFileColumnCount; ++c) {
        const auto& info = filelist::kFileColumns[static_cast<size_t>(c)];
        list_->AddColumn(c, info.header,
                         info.align == filelist::ColumnAlign::Left ? controls::LVCFMT_LEFT
                                                                   : controls::LVCFMT_RIGHT,
                         info.defaultWidth);
    }
    list_->SetSortKeys({{0, 1}});
    list_->EnableHeaderSort(true);
    list_->EnableCellEdit(true);
    list_->AddEditableColumn(filelist::COL_NAME);
    busy_ = new controls::CProcessing(this);
    busy_->Create();
    busy_->hide();
    sink_ = std::make_unique<Sink>(*this);
    loader_ = std::make_unique<filelist::CFileLoader>(*this);
    busy_->BindListBusyFlag(&loader_->ListBusyFlag());
    commands_ = std::make_unique<filelist::CFileCommands>(*this, *loader_);
    show();
}

ListWindow::~ListWindow() {
    loader_->WaitUntilIdle(5000);
    loader_.reset();
}

filelist::FileRowSink& ListWindow::RowSink() {
    return *sink_;
}

void ListWindow::DeleteEntry(FileEntry* entry) {
    entries_.erase(entry);
}

void ListWindow::ShowFileTotals() {
    std::string text = "No file";
    if (totals_.fileCount != 0) {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "%d file(s)   %.2f MB   ", totals_.fileCount,
                      totals_.totalSize);
        text = buffer + Hms(totals_.totalDuration);
    }
    SetStatusPane(0, text, text);
}

void ListWindow::ShowSelectionSummary() {
    int count = 0;
    double size = 0, duration = 0;
    for (int row = list_->FindNextItem(controls::ITEM_SELECTED, -1); row >= 0;
         row = list_->FindNextItem(controls::ITEM_SELECTED, row)) {
        const auto* entry = static_cast<const FileEntry*>(list_->GetRowData(row));
        ++count;
        size += entry->size;
        duration += entry->duration;
    }
    std::string text = "No file selected";
    if (count != 0) {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "%d file(s) selected, %.2f MB   ", count, size);
        text = buffer + Hms(duration);
    }
    pane[1] = text;
}

void ListWindow::SetStatusPane(int p, const std::string& text, const std::string& tooltip) {
    pane.at(static_cast<size_t>(p)) = text;
    paneTip.at(static_cast<size_t>(p)) = tooltip;
}

std::vector<std::string> ListWindow::Column(int column) const {
    std::vector<std::string> cells;
    for (int row = 0; row < Rows(); ++row)
        cells.push_back(list_->GetCellText(row, column));
    return cells;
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
