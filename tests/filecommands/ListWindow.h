#pragma once

#include "controls/Processing.h"
#include "controls/ReportCtrl.h"
#include "filelist/gui/FileCommands.h"
#include "filelist/gui/FileLoader.h"
#include "filelist/gui/MainWindowFiles.h"
#include "filelist/gui/QUIVDlg.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavora::testing {

// The real main window, opened modeless on the offscreen platform, with what
// the tests read from it.
class ListWindow {
public:
    ListWindow();
    ~ListWindow();

    filelist::CQUIVDlg& Dlg() { return *dlg_; }
    filelist::CFileLoader& Loader() { return dlg_->Files().Loader(); }
    filelist::CFileCommands& Commands() { return dlg_->Files().Commands(); }
    controls::CReportCtrl& List() { return *dlg_->List(); }
    controls::CProcessing& BusyDialog() { return *dlg_->BusyDialog(); }
    filelist::FileTotals& Totals() { return dlg_->Totals(); }
    std::string Pane(int pane) const { return dlg_->PaneText(pane); }
    std::string PaneTip(int pane) const { return dlg_->PaneToolTip(pane); }
    QString windowTitle() const;

    // Column of every row, in list order.
    std::vector<std::string> Column(int column) const;
    int Rows() const { return dlg_->List()->CountItems(controls::ITEM_ANY); }

    // Runs on the loading worker before each file it reads: a slow disk, or a
    // failure while adding.
    void BeforeEachFile(std::function<void()> hook);

private:
    std::unique_ptr<filelist::CQUIVDlg> dlg_;
};

// Lets pending events run.
void Settle();
// "<prefix><n>.ogg".
std::string NumberedOgg(const char* prefix, int n);

} // namespace tavora::testing
