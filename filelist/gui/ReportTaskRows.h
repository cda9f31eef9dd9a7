#pragma once

#include "controls/ReportCtrl.h"
#include "filelist/FileColumns.h"
#include "task/TaskRowSource.h"

#include <vector>

namespace tavora::filelist {

// The file list's rows as the job-list builder reads them. The selection is
// read once, when the reader is made, so building costs one pass. GUI thread.
class ReportTaskRows : public task::TaskRowSource {
public:
    explicit ReportTaskRows(const controls::CReportCtrl& list);

    int RowCount() const override { return rows_; }
    std::string NameCell(int row) const override { return list_.GetCellText(row, COL_NAME); }
    std::string PathCell(int row) const override { return list_.GetCellText(row, COL_PATH); }
    const FileEntry* Entry(int row) const override {
        return static_cast<const FileEntry*>(list_.GetRowData(row));
    }
    bool Selected(int row) const override {
        return row >= 0 && row < rows_ && selected_[static_cast<size_t>(row)];
    }

private:
    const controls::CReportCtrl& list_;
    int rows_ = 0;
    std::vector<bool> selected_;
};

} // namespace tavora::filelist
