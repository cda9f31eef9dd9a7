#include "filelist/gui/FileCommands.h"

#include "controls/ProcessFlags.h"
#include "controls/ReportCtrl.h"
#include "filelist/FileColumns.h"
#include "filelist/gui/FileListHost.h"
#include "filelist/gui/FileLoader.h"
#include "filelist/gui/FileShell.h"
#include "filelist/gui/ReportTaskRows.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "task/SettingsOptions.h"
#include "task/gui/ConvProg.h"

#include <algorithm>
#include <vector>

namespace tavora::filelist {
namespace {

using controls::CReportCtrl;
using controls::ITEM_ANY;
using controls::ITEM_SELECTED;

// A name the rename can give: one path component, so the file stays in its
// folder.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

// Sets the list-busy flag for one bulk command: the item changes it causes do
// not rewrite the panes row by row, and a running load stops after its file.
class BusyScope {
public:
    explicit BusyScope(std::atomic<int>& flag) : flag_(flag) {
        flag_.store(1, std::memory_order_release);
    }
    ~BusyScope() { flag_.store(0, std::memory_order_release); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    std::atomic<int>& flag_;
};

} // namespace

CFileCommands::CFileCommands(FileListHost& host, CFileLoader& loader)
    : host_(host), loader_(loader) {}

int CFileCommands::FirstSelectedRow() const {
    return host_.List().FindNextItem(ITEM_SELECTED, -1);
}

std::string CFileCommands::FullPath(int row) const {
    const CReportCtrl& list = host_.List();
    return list.GetCellText(row, COL_PATH) + list.GetCellText(row, COL_NAME);
}

void CFileCommands::OpenSelectedFile() {
    const int row = FirstSelectedRow();
    if (row < 0)
        return;
    const std::string path = FullPath(row);
    if (platform::FileExists(path)) {
        if (CurrentFileShell().Open(path) == FileShell::OpenResult::NoAssociation)
            platform::ShowMessage(host_.Window(), kNoAssociationText, platform::MsgButtons::Ok,
                                  platform::MsgIcon::Exclamation);
        return;
    }
    if (platform::ShowMessage(host_.Window(), kFileNotFoundText, platform::MsgButtons::YesNo,
                              platform::MsgIcon::Exclamation) != platform::MsgResult::Yes)
        return;
    loader_.SettleForCommand();
    BusyScope busy(loader_.ListBusyFlag());
    // The box let events run: find the row again rather than trust its index.
    const int now = FirstSelectedRow();
    if (now >= 0 && FullPath(now) == path)
        RemoveOneRow(now);
    RefreshAfterRemoval();
}

void CFileCommands::ShowSelectedProperties() {
    const int row = FirstSelectedRow();
    if (row < 0)
        return;
    CurrentFileShell().ShowProperties(host_.Window(), FullPath(row),
                                      static_cast<const FileEntry*>(host_.List().GetRowData(row)));
}

void CFileCommands::BeginRename() {
    const int row = FirstSelectedRow();
    if (row < 0)
        return;
    CReportCtrl& list = host_.List();
    list.SetEditOriginalText(list.GetCellText(row, COL_NAME));
    list.BeginCellEdit(row, COL_NAME);
}

void CFileCommands::FinishRename(const controls::ReportEditedCell& cell) {
    if (cell.column != COL_NAME)
        return;
    CReportCtrl& list = host_.List();
    const std::string folder = list.GetCellText(cell.row, COL_PATH);
    const std::string newName = list.GetCellText(cell.row, COL_NAME);
    const std::string oldName = list.EditOriginalText();
    const int error = IsPlainFileName(newName)
                          ? platform::MoveFileNoReplace(folder + oldName, folder + newName)
                          : EINVAL;
    if (error == 0)
        return;
    platform::ShowMessage(host_.Window(), kRenameFailedText, platform::MsgButtons::Ok,
                          platform::MsgIcon::Exclamation);
    list.SetCellText(cell.row, COL_NAME, oldName);
}

// Removing one row: the totals lose its entry, the row leaves the list, then
// the entry is freed, so the list never holds a freed one.
void CFileCommands::RemoveOneRow(int row) {
    CReportCtrl& list = host_.List();
    auto* entry = static_cast<FileEntry*>(list.GetRowData(row));
    if (entry)
        host_.Totals().RemoveEntry(*entry);
    else
        host_.Totals().fileCount -= 1;
    list.RemoveRow(row, false);
    if (entry)
        host_.DeleteEntry(entry);
}

// The same as removing the matching rows one by one from the top, in one
// change of the list.
void CFileCommands::RemoveRowsMatching(uint32_t filter) {
    CReportCtrl& list = host_.List();
    std::vector<FileEntry*> entries;
    for (int row : list.MatchingRows(filter)) {
        auto* entry = static_cast<FileEntry*>(list.GetRowData(row));
        if (entry)
            host_.Totals().RemoveEntry(*entry);
        else
            host_.Totals().fileCount -= 1;
        entries.push_back(entry);
    }
    list.RemoveRows(filter);
    for (FileEntry* entry : entries)
        if (entry)
            host_.DeleteEntry(entry);
}

void CFileCommands::RemoveFileRows(bool selectedOnly) {
    loader_.SettleForCommand();
    BusyScope busy(loader_.ListBusyFlag());
    CReportCtrl& list = host_.List();
    list.SetRedraw(false);
    RemoveRowsMatching(selectedOnly ? ITEM_SELECTED : ITEM_ANY);
    RefreshAfterRemoval();
    list.SetRedraw(true);
}

void CFileCommands::SelectAllRows() {
    loader_.SettleForCommand();
    {
        BusyScope busy(loader_.ListBusyFlag());
        host_.List().ApplyItemFlagsToAll(ITEM_ANY, ITEM_SELECTED);
    }
    host_.ShowSelectionSummary();
}

void CFileCommands::RefreshAfterRemoval() {
    host_.ShowFileTotals();
    host_.List().PaintRowBands(false);
    host_.ShowSelectionSummary();
}

bool CFileCommands::ConversionRefused() const {
    return controls::SortingFlag() != 0 ||
           loader_.ListBusyFlag().load(std::memory_order_acquire) != 0 || loader_.IsLoading();
}

bool CFileCommands::ConvertFiles(bool selectedOnly) {
    // Silently refused: a load, a bulk command or a sort is in progress.
    if (ConversionRefused())
        return false;
    CReportCtrl& list = host_.List();
    if (!selectedOnly && list.CountItems(ITEM_ANY) == 0)
        return false;
    // As the settings say when the task starts.
    task::CConvProg window(host_.Window(), task::WithSettings(conversionOptions_));
    // With no usable row to convert, no window is shown.
    if (window.FillTasks(ReportTaskRows(list), selectedOnly) == 0)
        return false;
    window.DoModal();
    return true;
}

} // namespace tavora::filelist
