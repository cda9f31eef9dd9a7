/*
 * Takes a snapshot of the list's row count and its selection as one flag per row. Selected answers
 * from that snapshot, while names, paths and entries are still read live from the list.
 */
#include "filelist/gui/ReportTaskRows.h"

#include <QItemSelectionModel>

namespace tavora::filelist {

ReportTaskRows::ReportTaskRows(const controls::CReportCtrl& list)
    : list_(list), rows_(list.CountItems(controls::ITEM_ANY)),
      selected_(static_cast<size_t>(rows_), false) {
    if (const QItemSelectionModel* selection = list.selectionModel()) {
        // Each range is clamped to 0..rows_-1, so a range beyond the counted rows cannot index
        // past selected_.
        for (const QItemSelectionRange& range : selection->selection())
            for (int row = std::max(range.top(), 0); row <= std::min(range.bottom(), rows_ - 1);
                 ++row)
                selected_[static_cast<size_t>(row)] = true;
    }
}

} // namespace tavora::filelist
