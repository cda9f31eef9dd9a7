/*
 * Exposes the main window through the FileListHost interface that the loader and the file commands
 * use, mostly by forwarding each call to the window. The constructor makes the loader with this
 * host, then the commands with this host and the loader. That order holds because loader_ is
 * declared before commands_, and the commands are destroyed first.
 */
#include "filelist/gui/MainWindowFiles.h"

#include "filelist/gui/FileCommands.h"
#include "filelist/gui/FileLoader.h"
#include "filelist/gui/MainWindowIds.h"
#include "filelist/gui/QUIVDlg.h"

namespace tavora::filelist {

MainWindowFiles::MainWindowFiles(CQUIVDlg& window)
    : window_(window), loader_(std::make_unique<CFileLoader>(*this)),
      commands_(std::make_unique<CFileCommands>(*this, *loader_)) {}

MainWindowFiles::~MainWindowFiles() = default;

std::atomic<int>& MainWindowFiles::ListBusyFlag() {
    // The flag lives in the loader, so it lasts only as long as this object.
    return loader_->ListBusyFlag();
}

QWidget* MainWindowFiles::Window() {
    return &window_;
}

controls::CReportCtrl& MainWindowFiles::List() {
    return *window_.List();
}

controls::CProcessing& MainWindowFiles::BusyDialog() {
    return *window_.BusyDialog();
}

FileRowSink& MainWindowFiles::RowSink() {
    // Used on the GUI thread only: its insert-row request is the window's own.
    if (!sink_)
        sink_ = std::make_unique<ReportRowSink>(*window_.List(), window_.Target());
    return *sink_;
}

void MainWindowFiles::DeleteEntry(FileEntry* entry) {
    window_.FreeEntry(entry);
}

FileTotals& MainWindowFiles::Totals() {
    return window_.Totals();
}

void MainWindowFiles::ShowFileTotals() {
    const std::string text = window_.FileTotalsText();
    // The totals text is both the pane text and its tooltip.
    window_.SetPane(kPaneTotals, text, text);
}

void MainWindowFiles::ShowSelectionSummary() {
    // The selection pane keeps the tooltip it already has.
    window_.SetPane(kPaneSelection, window_.SelectionSummaryText(),
                    window_.PaneToolTip(kPaneSelection));
}

void MainWindowFiles::SetStatusPane(int pane, const std::string& text, const std::string& tooltip) {
    window_.SetPane(pane, text, tooltip);
}

void MainWindowFiles::StartTotalsTimer() {
    window_.StartTotalsTimer();
}

} // namespace tavora::filelist
