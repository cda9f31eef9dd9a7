#pragma once

#include "filelist/gui/FileListHost.h"
#include "filelist/gui/ReportRowSink.h"

#include <atomic>
#include <memory>

namespace tavora::filelist {

class CFileCommands;
class CFileLoader;
class CQUIVDlg;

// Adding files and the file commands of the main window: the window as the
// loader's and the commands' host, with the loader and the commands it runs.
// The loader owns the list-busy flag that the window and its busy dialog use.
class MainWindowFiles : public FileListHost {
public:
    explicit MainWindowFiles(CQUIVDlg& window);
    ~MainWindowFiles() override;

    CFileLoader& Loader() { return *loader_; }
    CFileCommands& Commands() { return *commands_; }
    std::atomic<int>& ListBusyFlag();

    QWidget* Window() override;
    controls::CReportCtrl& List() override;
    controls::CProcessing& BusyDialog() override;
    FileRowSink& RowSink() override;
    void DeleteEntry(FileEntry* entry) override;
    FileTotals& Totals() override;
    void ShowFileTotals() override;
    void ShowSelectionSummary() override;
    void SetStatusPane(int pane, const std::string& text, const std::string& tooltip) override;
    void StartTotalsTimer() override;

private:
    CQUIVDlg& window_;
    std::unique_ptr<ReportRowSink> sink_; // made with the list, at the first load
    std::unique_ptr<CFileLoader> loader_;
    std::unique_ptr<CFileCommands> commands_;
};

} // namespace tavora::filelist
