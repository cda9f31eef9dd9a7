// The main window's Add command, file commands and conversion commands.
#include "filelist/gui/QUIVDlg.h"

#include "filelist/gui/FileCommands.h"
#include "filelist/gui/FileLoader.h"
#include "filelist/gui/MainWindowFiles.h"

namespace tavora::filelist {

// Each handler here only forwards to the loader or command object held by files_, which must be
// set before any command arrives.
void CQUIVDlg::OnAddFiles() {
    files_->Loader().OnAddFiles();
}

void CQUIVDlg::OnAddFolder() {
    files_->Loader().OnAddFolder();
}

// The paths and the completion callback are moved into the loader, which decides when done runs.
void CQUIVDlg::AddPaths(std::vector<std::string> paths, std::function<void()> done) {
    files_->Loader().AddPaths(std::move(paths), std::move(done));
}

// The flag is the only difference between the two conversion commands: false comes from Convert
// All, true from Convert Selected.
void CQUIVDlg::OnConvertAll() {
    files_->Commands().ConvertFiles(false);
}

void CQUIVDlg::OnConvertSelected() {
    files_->Commands().ConvertFiles(true);
}

void CQUIVDlg::OnOpenFile() {
    files_->Commands().OpenSelectedFile();
}

void CQUIVDlg::OnFileProperties() {
    files_->Commands().ShowSelectedProperties();
}

void CQUIVDlg::OnRenameFile() {
    files_->Commands().BeginRename();
}

// Same pattern: true comes from Remove Selected, false from Remove All.
void CQUIVDlg::OnRemoveSelected() {
    files_->Commands().RemoveFileRows(true);
}

void CQUIVDlg::OnRemoveAll() {
    files_->Commands().RemoveFileRows(false);
}

void CQUIVDlg::OnSelectAll() {
    files_->Commands().SelectAllRows();
}

// The list reports the edited cell here, which completes a rename that BeginRename started.
void CQUIVDlg::OnCellEdited(const controls::ReportEditedCell& cell) {
    files_->Commands().FinishRename(cell);
}

bool CQUIVDlg::Loading() const {
    return files_->Loader().IsLoading();
}

// The returned reference stays valid only while files_ holds its object.
MainWindowFiles& CQUIVDlg::Files() {
    return *files_;
}

} // namespace tavora::filelist
