#pragma once

#include "controls/ReportDefs.h"
#include "task/TaskOptions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavora::filelist {

class CFileLoader;
class FileListHost;

inline constexpr const char* kNoAssociationText =
    "There is no application associated with the given file name extension.";
inline constexpr const char* kFileNotFoundText = "File NOT Found!  Remove It from the List?";
inline constexpr const char* kRenameFailedText = "Fail to Rename File!";

// The main window's commands on the rows of the file list. Each command that
// works on one file takes the first selected row in list order. GUI thread.
class CFileCommands {
public:
    CFileCommands(FileListHost& host, CFileLoader& loader);

    // Opens the first selected file with its program; a file that is gone may
    // be removed from the list.
    void OpenSelectedFile();
    // The properties of the first selected file.
    void ShowSelectedProperties();
    // Opens the in-place editor on the first selected row's name.
    void BeginRename();
    // The list's WM_REPORT_EDITED: renames the file on disk to the edited name,
    // never over an existing file; on failure the name goes back.
    void FinishRename(const controls::ReportEditedCell& cell);
    // Removes the selected rows, or every row; asks nothing.
    void RemoveFileRows(bool selectedOnly);
    void SelectAllRows();
    // Status panes and row bands after rows went.
    void RefreshAfterRemoval();

    // Whether a conversion must be refused now: while files load, a bulk
    // command runs or the list sorts.
    bool ConversionRefused() const;
    // Converts every usable row, or the selected usable ones, in a modal
    // progress window. Returns whether the window ran.
    bool ConvertFiles(bool selectedOnly);
    // How the progress window runs its task (tests shorten the start delay).
    void SetConversionOptions(const task::TaskOptions& options) { conversionOptions_ = options; }

    // Full path of a row: its Path cell followed by its Name cell.
    std::string FullPath(int row) const;

private:
    int FirstSelectedRow() const;
    void RemoveOneRow(int row);
    void RemoveRowsMatching(uint32_t filter);

    FileListHost& host_;
    CFileLoader& loader_;
    task::TaskOptions conversionOptions_;
};

} // namespace tavora::filelist
