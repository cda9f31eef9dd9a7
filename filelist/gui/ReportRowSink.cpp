/*
 * Implements the loading worker's row sink on top of the main window's report list. Row creation
 * and file-icon lookups are sent to the window as messages; the worker waits on each until it is
 * handled or keepWaiting returns false. The busy caption is posted without waiting. Cell text,
 * colours, images and row data go straight to the list.
 */
#include "filelist/gui/ReportRowSink.h"

#include "controls/ReportCtrl.h"

namespace tavora::filelist {

ReportRowSink::ReportRowSink(controls::CReportCtrl& list, platform::TargetRef window,
                             std::function<bool()> keepWaiting)
    : list_(list), window_(std::move(window)), keepWaiting_(std::move(keepWaiting)) {}

// Returns -1 when the send fails or is abandoned, so the caller gets no row.
int ReportRowSink::InsertRow() {
    if (!platform::SendMessageTo(window_, platform::Message(WM_INSERT_ROW_REQUEST), keepWaiting_))
        return -1;
    // The request appends, so the new row is the last one.
    return list_.CountItems(controls::ITEM_ANY) - 1;
}

FileEntry* ReportRowSink::Entry(int row) {
    return static_cast<FileEntry*>(list_.GetRowData(row));
}

void ReportRowSink::SetCellText(int row, int column, const std::string& text) {
    list_.SetCellText(row, column, text);
}

void ReportRowSink::SetCellTextColour(int row, int column, CellColour colour) {
    list_.SetCellTextColour(row, column,
                            controls::MakeColour(colour.red, colour.green, colour.blue), true);
}

// The index is shared before the request is moved into the message, so it can be read here after
// the handler writes it. A failed send returns 0, the same as the index's initial value.
int ReportRowSink::FileIconIndex(const std::string& path) {
    auto request = std::make_unique<FileIconRequest>(path);
    const std::shared_ptr<int> index = request->index;
    if (!platform::SendMessageTo(window_,
                                 platform::Message(WM_FILE_ICON_REQUEST, 0, 0, std::move(request)),
                                 keepWaiting_))
        return 0;
    return *index;
}

void ReportRowSink::SetRowImage(int row, int image) {
    list_.SetCellImage(row, COL_NAME, image);
}

void ReportRowSink::EntryUpdated(int row) {
    // Attaching the entry again lets the list see its new unusable flag.
    list_.SetRowData(row, list_.GetRowData(row));
}

// Posted, so the worker does not wait for the caption to change; the request carries its own copy
// of the text.
void ReportRowSink::SetBusyCaption(const std::string& caption) {
    platform::PostMessageTo(
        window_,
        platform::Message(WM_BUSY_CAPTION, 0, 0, std::make_unique<BusyCaptionRequest>(caption)));
}

} // namespace tavora::filelist
