#pragma once

#include "filelist/FileRowSink.h"
#include "filelist/FileTotals.h"

#include <string>

class QWidget;

namespace tavora::controls {
class CProcessing;
class CReportCtrl;
} // namespace tavora::controls

namespace tavora::filelist {

// What adding files and the file commands need from the window that holds the
// file list (the main window). Every call is made on the GUI thread.
class FileListHost {
public:
    virtual ~FileListHost() = default;

    // Owner of boxes and dialogs; its caption shows that files are loading.
    virtual QWidget* Window() = 0;
    virtual controls::CReportCtrl& List() = 0;
    // The busy dialog, created hidden with the window.
    virtual controls::CProcessing& BusyDialog() = 0;
    // Puts rows into the list: its InsertRow is the window's insert-row request,
    // which attaches a new zero-filled entry owned by the window.
    virtual FileRowSink& RowSink() = 0;
    // Frees the entry of a row that was just removed from the list.
    virtual void DeleteEntry(FileEntry* entry) = 0;
    virtual FileTotals& Totals() = 0;

    // Status pane 0 and its tooltip <- the file totals.
    virtual void ShowFileTotals() = 0;
    // Status pane 1 <- the selection summary.
    virtual void ShowSelectionSummary() = 0;
    // Any pane, with its own tooltip.
    virtual void SetStatusPane(int pane, const std::string& text, const std::string& tooltip) = 0;
    // Timer 2: rewrites pane 0 once, 100 ms after a load.
    virtual void StartTotalsTimer() = 0;
};

} // namespace tavora::filelist
