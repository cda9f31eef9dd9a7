// The report control's item flags: selection, focus and check state of rows.
#include "controls/ReportCtrl.h"

#include "controls/ReportModel.h"
#include "controls/ReportRowStates.h"

#include <QItemSelectionModel>

#include <algorithm>

namespace tavora::controls {

// ITEM_ANY matches every row. Any other filter needs all its bits set, and a zero filter matches
// nothing. Example: SELECTED|CHECKED matches only rows that are both.
bool CReportCtrl::Matches(uint32_t flags, uint32_t filter) {
    if (filter & ITEM_ANY)
        return true;
    return filter != 0 && (flags & filter) == filter;
}

// Reads the whole selection once into one byte per row, plus the focused row. The row loops below
// then query no selection model per row. Each call counts in rowStateReads_.
CReportCtrl::RowStates CReportCtrl::CaptureRowStates() const {
    ++rowStateReads_;
    RowStates states;
    const int rows = model_->RowCount();
    states.selected.assign(static_cast<size_t>(rows), 0);
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        // Ranges are clamped to 0..rows-1, so a range can never write outside the vector.
        const int last = std::min(range.bottom(), rows - 1);
        for (int r = std::max(range.top(), 0); r <= last; ++r)
            states.selected[static_cast<size_t>(r)] = 1;
    }
    const QModelIndex current = selectionModel()->currentIndex();
    states.focused = current.isValid() ? current.row() : -1;
    return states;
}

// Each row gets exactly one flag of each pair, so filters such as ITEM_UNSELECTED or
// ITEM_UNFOCUSED match too. row must lie inside states.selected.
uint32_t CReportCtrl::FlagsOf(const RowStates& states, int row) const {
    uint32_t flags = states.selected[static_cast<size_t>(row)] ? ITEM_SELECTED : ITEM_UNSELECTED;
    flags |= model_->Checked(row) ? ITEM_CHECKED : ITEM_UNCHECKED;
    flags |= states.focused == row ? ITEM_FOCUSED : ITEM_UNFOCUSED;
    return flags;
}

// Reads the live selection model rather than a snapshot. An invalid row gives 0, which only an
// ITEM_ANY filter matches.
uint32_t CReportCtrl::QueryItemFlags(int row) const {
    if (OffGuiThread())
        return OnGuiThread([&] { return QueryItemFlags(row); });
    if (!model_->ValidRow(row))
        return 0;
    uint32_t flags = selectionModel()->rowIntersectsSelection(row, QModelIndex()) ? ITEM_SELECTED
                                                                                  : ITEM_UNSELECTED;
    flags |= model_->Checked(row) ? ITEM_CHECKED : ITEM_UNCHECKED;
    const QModelIndex current = selectionModel()->currentIndex();
    flags |= current.isValid() && current.row() == row ? ITEM_FOCUSED : ITEM_UNFOCUSED;
    return flags;
}

// Consecutive rows are merged into full-width ranges. Example: {2,3,4,7} gives rows 2–4 and row 7
// in one selection change. Unsorted input still works, only with more ranges.
void CReportCtrl::SelectRowRuns(const std::vector<int>& rows, bool select) {
    const int lastColumn = model_->ColumnCount() - 1;
    if (rows.empty() || lastColumn < 0)
        return;
    QItemSelection selection;
    size_t i = 0;
    while (i < rows.size()) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        selection.select(model_->index(rows[i], 0), model_->index(rows[j], lastColumn));
        i = j + 1;
    }
    selectionModel()->select(selection,
                             select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

// -1 clears the current index. Otherwise the current column is kept, NoUpdate leaves the selection
// as it is, and auto-scroll is paused so the list does not move.
void CReportCtrl::SetFocusRow(int row) {
    if (row < 0) {
        selectionModel()->clearCurrentIndex();
        return;
    }
    const QModelIndex current = selectionModel()->currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    // Focusing a row does not scroll the list.
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(model_->index(row, column), QItemSelectionModel::NoUpdate);
    setAutoScroll(scrolls);
}

// Returns false for zero flags, an invalid row or no columns. When opposing bits are both set the
// later step wins: the row ends unselected, unchecked and unfocused. itemsChanged is emitted once
// for any check change.
bool CReportCtrl::ApplyItemFlags(int row, uint32_t flags) {
    if (OffGuiThread())
        return OnGuiThread([&] { return ApplyItemFlags(row, flags); });
    if (flags == 0 || !model_->ValidRow(row) || model_->ColumnCount() == 0)
        return false;
    if (flags & ITEM_SELECTED)
        SelectRowRuns({row}, true);
    if (flags & ITEM_UNSELECTED)
        SelectRowRuns({row}, false);
    if (flags & (ITEM_CHECKED | ITEM_UNCHECKED)) {
        if (flags & ITEM_CHECKED)
            model_->SetChecked(row, true);
        if (flags & ITEM_UNCHECKED)
            model_->SetChecked(row, false);
        emit itemsChanged();
    }
    if (flags & ITEM_FOCUSED)
        SetFocusRow(row);
    if ((flags & ITEM_UNFOCUSED) && selectionModel()->currentIndex().row() == row)
        SetFocusRow(-1);
    return true;
}

// Rows are matched against a snapshot taken before any change, so changes made in the loop never
// alter which rows match. Returns the number matched. UNSELECTED wins over SELECTED and UNCHECKED
// over CHECKED. With FOCUSED the last matching row takes the focus.
int CReportCtrl::ApplyItemFlagsToAll(uint32_t filter, uint32_t flags) {
    if (OffGuiThread())
        return OnGuiThread([&] { return ApplyItemFlagsToAll(filter, flags); });
    if (filter == 0 || flags == 0 || model_->ColumnCount() == 0)
        return 0;
    // The same as ApplyItemFlags row by row, with one selection change for all rows.
    const RowStates states = CaptureRowStates();
    std::vector<int> select, deselect;
    // Focus is tracked locally and applied once, only if it ends different from the snapshot.
    int focus = states.focused;
    int changed = 0;
    bool checks = false;
    for (int row = 0; row < model_->RowCount(); ++row) {
        if (!Matches(FlagsOf(states, row), filter))
            continue;
        ++changed;
        if (flags & ITEM_UNSELECTED)
            deselect.push_back(row);
        else if (flags & ITEM_SELECTED)
            select.push_back(row);
        if (flags & (ITEM_CHECKED | ITEM_UNCHECKED)) {
            model_->SetChecked(row, (flags & ITEM_UNCHECKED) == 0);
            checks = true;
        }
        if (flags & ITEM_FOCUSED)
            focus = row;
        if ((flags & ITEM_UNFOCUSED) && focus == row)
            focus = -1;
    }
    // All selection changes are applied after the loop, in at most two selection calls.
    SelectRowRuns(select, true);
    SelectRowRuns(deselect, false);
    if (focus != states.focused)
        SetFocusRow(focus);
    if (checks)
        emit itemsChanged();
    return changed;
}

// ITEM_ANY returns the row count without taking a snapshot.
int CReportCtrl::CountItems(uint32_t filter) const {
    if (OffGuiThread())
        return OnGuiThread([&] { return CountItems(filter); });
    if (filter & ITEM_ANY)
        return model_->RowCount();
    if (filter == 0)
        return 0;
    const RowStates states = CaptureRowStates();
    int count = 0;
    for (int row = 0; row < model_->RowCount(); ++row)
        count += Matches(FlagsOf(states, row), filter) ? 1 : 0;
    return count;
}

// The search starts just after `after`; -1 or less starts at row 0. Example: after 5 searches from
// row 6. Returns -1 when no later row matches.
int CReportCtrl::FindNextItem(uint32_t filter, int after) const {
    if (OffGuiThread())
        return OnGuiThread([&] { return FindNextItem(filter, after); });
    if (filter == 0)
        return -1;
    const RowStates states = CaptureRowStates();
    for (int row = after < -1 ? 0 : after + 1; row < model_->RowCount(); ++row) {
        if (Matches(FlagsOf(states, row), filter))
            return row;
    }
    return -1;
}

// Rows come back in ascending order.
std::vector<int> CReportCtrl::MatchingRows(uint32_t filter) const {
    if (OffGuiThread())
        return OnGuiThread([&] { return MatchingRows(filter); });
    std::vector<int> rows;
    if (filter == 0)
        return rows;
    const RowStates states = CaptureRowStates();
    for (int row = 0; row < model_->RowCount(); ++row)
        if (Matches(FlagsOf(states, row), filter))
            rows.push_back(row);
    return rows;
}

} // namespace tavora::controls
