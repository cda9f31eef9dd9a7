#pragma once

#include "controls/Processing.h"
#include "controls/ReportCtrl.h"
#include "filelist/gui/FileCommands.h"
#include "filelist/gui/FileListHost.h"
#include "filelist/gui/FileLoader.h"

#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace tavora::testing {

// A window that holds a file list the way the main window does, for driving
// the loader and the commands: the eight columns, the busy dialog, three
// status panes and the entries it owns.
class ListWindow : public QWidget, public filelist::FileListHost {
public:
    ListWindow();
    ~ListWindow() override;

    QWidget* Window() override { return this; }
    controls::CReportCtrl& List() override { return *list_; }
    controls::CProcessing& BusyDialog() override { return *busy_; }
    filelist::FileRowSink& RowSink() override;
    void DeleteEntry(filelist::FileEntry* entry) override;
    filelist::FileTotals& Totals() override { return totals_; }
    void ShowFileTotals() override;
    void ShowSelectionSummary() override;
    void SetStatusPane(int pane, const std::string& text, const std::string& tooltip) override;
    void StartTotalsTimer() override { ++totalsTimerStarts; }

    filelist::CFileLoader& Loader() { return *loader_; }
    filelist::CFileCommands& Commands() { return *commands_; }

    // Column of every row, in list order.
    std::vector<std::string> Column(int column) const;
    int Rows() const { return list_->CountItems(controls::ITEM_ANY); }
    size_t LiveEntries() const { return entries_.size(); }

    std::array<std::string, 3> pane;
    std::array<std::string, 3> paneTip;
    int totalsTimerStarts = 0;
    // Runs before every row the window inserts (a slow or failing window).
    std::function<void()> beforeInsert;

private:
    class Sink;
    controls::CReportCtrl* list_ = nullptr;
    controls::CProcessing* busy_ = nullptr;
    std::unique_ptr<Sink> sink_;
    filelist::FileTotals totals_;
    std::map<filelist::FileEntry*, std::unique_ptr<filelist::FileEntry>> entries_;
    std::unique_ptr<filelist::CFileLoader> loader_;
    std::unique_ptr<filelist::CFileCommands> commands_;
};

// Lets pending events run.
void Settle();
// "<prefix><n>.ogg".
std::string NumberedOgg(const char* prefix, int n);

} // namespace tavora::testing
