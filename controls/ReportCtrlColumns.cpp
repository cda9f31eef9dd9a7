// Columns, their visibility and widths, and the header's notifications and menu.
#include "controls/ReportCtrl.h"

#include "controls/ProcessFlags.h"
#include "controls/ReportHeader.h"
#include "controls/ReportImageList.h"
#include "controls/ReportModel.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>

namespace tavora::controls {

// Inserts the column at min(index, count), so with 3 columns an index of 10 appends at 3. A
// negative index is refused, but only after any open edit has been committed. Cells and header
// keep only the justification bits of format. A negative width is stored as 0 and becomes the
// column's saved width, which a later show restores. The column state at 'at' must already exist
// once InsertColumn returns, because it is indexed straight away.
int CReportCtrl::AddColumn(int index, const std::string& title, int format, int width,
                           int subItem) {
    // Each public method re-enters itself on the GUI thread when called from elsewhere. The
    // lambda's by-reference captures stay valid because the caller waits for the result.
    if (OffGuiThread())
        return OnGuiThread([&] { return AddColumn(index, title, format, width, subItem); });
    (void)subItem; // every column shows the cells of its own index
    // Commits any open edit before the column indexes change, even when the insert is then
    // refused.
    EndCellEdit(true);
    if (index < 0)
        return -1;
    const int at = std::min(index, model_->ColumnCount());
    ReportColumn column;
    column.title = title;
    column.format = format & HDF_JUSTIFYMASK;
    column.headerFormat = format & HDF_JUSTIFYMASK;
    model_->InsertColumn(at, std::move(column), SystemTextColour(), SystemBackColour());
    width = std::max(width, 0);
    columnStates_[static_cast<size_t>(at)].savedWidth = width;
    header_->resizeSection(at, width);
    return at;
}

bool CReportCtrl::DeleteColumn(int column) {
    if (OffGuiThread())
        return OnGuiThread([&] { return DeleteColumn(column); });
    // The edit is committed even for an invalid column. The column's state and editable entry are
    // dropped in OnColumnsRemoved, not here.
    EndCellEdit(true);
    if (!model_->ValidColumn(column))
        return false;
    model_->RemoveColumn(column);
    return true;
}

// Inserting one default state at each index from first upwards keeps the states in column order.
// Editable columns at or after first shift by the number inserted: editable {2,5} with columns
// 2..3 inserted becomes {4,7}.
void CReportCtrl::OnColumnsInserted(int first, int last) {
    // Whoever inserts columns, each gets its state, shown, at its index.
    for (int c = first; c <= last; ++c)
        columnStates_.insert(columnStates_.begin() + c, ColumnState{});
    for (int& editable : editableColumns_)
        if (editable >= first)
            editable += last - first + 1;
}

// Editable columns inside the removed range are dropped and later ones shift down. Example:
// {1,3,6} with columns 2..4 removed gives {1,3}, because 3 is dropped and 6 becomes 3.
void CReportCtrl::OnColumnsRemoved(int first, int last) {
    columnStates_.erase(columnStates_.begin() + first, columnStates_.begin() + last + 1);
    std::vector<int> kept;
    for (int editable : editableColumns_) {
        if (editable < first)
            kept.push_back(editable);
        else if (editable > last)
            kept.push_back(editable - (last - first + 1));
    }
    editableColumns_ = std::move(kept);
}

int CReportCtrl::GetColumnCount() const {
    if (OffGuiThread())
        return OnGuiThread([&] { return GetColumnCount(); });
    return model_->ColumnCount();
}

std::string CReportCtrl::GetColumnTitle(int column) const {
    if (OffGuiThread())
        return OnGuiThread([&] { return GetColumnTitle(column); });
    return model_->ValidColumn(column) ? model_->Column(column).title : std::string();
}

int CReportCtrl::GetColumnWidth(int column) const {
    if (OffGuiThread())
        return OnGuiThread([&] { return GetColumnWidth(column); });
    return model_->ValidColumn(column) ? header_->sectionSize(column) : 0;
}

int CReportCtrl::ContentWidth(int column) const {
    // Uses the widest cell's size hint, but never less than the header's minimum section size.
    return std::max(sizeHintForColumn(column), header_->minimumSectionSize());
}

// Other negative widths become 0. For AUTOSIZE_USEHEADER the title's size hint also counts. The
// last column in display order is widened to reach the viewport's right edge: a viewport of 800
// and a section starting at 600 with content 120 gives 200.
bool CReportCtrl::SetColumnWidth(int column, int width) {
    if (OffGuiThread())
        return OnGuiThread([&] { return SetColumnWidth(column, width); });
    // A hidden column keeps width 0, whatever asks for another one.
    if (!model_->ValidColumn(column) || !columnStates_[static_cast<size_t>(column)].shown)
        return false;
    if (width == LVSCW_AUTOSIZE) {
        width = ContentWidth(column);
    } else if (width == LVSCW_AUTOSIZE_USEHEADER) {
        width = std::max(ContentWidth(column), header_->sectionSizeHint(column));
        // The last column in display order also fills the rest of the list.
        if (header_->visualIndex(column) == header_->count() - 1)
            width = std::max(width, viewport()->width() - header_->sectionPosition(column));
    }
    header_->resizeSection(column, std::max(width, 0));
    return true;
}

std::vector<int> CReportCtrl::GetColumnOrder() const {
    if (OffGuiThread())
        return OnGuiThread([&] { return GetColumnOrder(); });
    // order[i] is the logical column at display position i. Hidden sections are included.
    std::vector<int> order(static_cast<size_t>(header_->count()));
    for (int i = 0; i < header_->count(); ++i)
        order[static_cast<size_t>(i)] = header_->logicalIndex(i);
    return order;
}

bool CReportCtrl::SetColumnOrder(const std::vector<int>& order) {
    if (OffGuiThread())
        return OnGuiThread([&] { return SetColumnOrder(order); });
    // The order must be a permutation of 0..n-1, so a wrong size, a duplicate or an out-of-range
    // index leaves the header unchanged. Trace of {2,0,1} from 0,1,2: column 2 moves from position
    // 2 to 0, giving 2,0,1. The other columns are then already in place.
    const int n = header_->count();
    if (static_cast<int>(order.size()) != n)
        return false;
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < n; ++i)
        if (sorted[static_cast<size_t>(i)] != i)
            return false;
    // Positions before i are final, so moving each column into place from the left
    // never disturbs them.
    for (int i = 0; i < n; ++i) {
        const int from = header_->visualIndex(order[static_cast<size_t>(i)]);
        if (from != i)
            header_->moveSection(from, i);
    }
    return true;
}

bool CReportCtrl::SetColumnVisible(int column, bool show) {
    if (OffGuiThread())
        return OnGuiThread([&] { return SetColumnVisible(column, show); });
    if (!model_->ValidColumn(column))
        return false;
    // Updates stay off while the order and section change, and the viewports are repainted after
    // they are turned back on.
    SetUpdates(false);
    std::vector<int> order = GetColumnOrder();
    ColumnState& state = columnStates_[static_cast<size_t>(column)];
    // The reorder helpers see the column's old shown flag, because state.shown changes only after
    // the new order is applied.
    if (show)
        ReorderForShow(order, column, columnStates_);
    else
        ReorderForHide(order, column, columnStates_);
    SetColumnOrder(order);
    // Showing a shown column or hiding a hidden one keeps its width: hiding twice
    // must not overwrite the width saved the first time.
    if (show && !state.shown) {
        // shown is set before SetColumnWidth, which refuses a hidden column. The saved width is
        // read back as its low 16 bits taken as a signed value.
        state.shown = 1;
        header_->showSection(column);
        SetColumnWidth(column, static_cast<int16_t>(state.savedWidth & 0xFFFF));
    } else if (!show && state.shown) {
        // The width is read before hideSection, since a hidden section reports size 0.
        const int width = GetColumnWidth(column);
        header_->hideSection(column);
        state.shown = 0;
        state.savedWidth = width;
    }
    SetUpdates(true);
    viewport()->update();
    header_->viewport()->update();
    return true;
}

bool CReportCtrl::IsColumnShown(int column) const {
    if (OffGuiThread())
        return OnGuiThread([&] { return IsColumnShown(column); });
    return model_->ValidColumn(column) && columnStates_[static_cast<size_t>(column)].shown != 0;
}

ColumnState CReportCtrl::GetColumnState(int column) const {
    if (OffGuiThread())
        return OnGuiThread([&] { return GetColumnState(column); });
    return model_->ValidColumn(column) ? columnStates_[static_cast<size_t>(column)] : ColumnState{};
}

void CReportCtrl::FitColumnWidth(int column, bool toHeader) {
    if (OffGuiThread())
        return OnGuiThread([&] { FitColumnWidth(column, toHeader); });
    // With column -1, hidden columns stay at 0 because SetColumnWidth refuses them. Any other
    // invalid index is ignored there as well.
    const int width = toHeader ? LVSCW_AUTOSIZE_USEHEADER : LVSCW_AUTOSIZE;
    if (column != -1) {
        SetColumnWidth(column, width);
        return;
    }
    for (int c = 0; c < model_->ColumnCount(); ++c)
        SetColumnWidth(c, width);
}

bool CReportCtrl::ScrollColumnIntoView(int column, bool partialOk) {
    if (OffGuiThread())
        return OnGuiThread([&] { return ScrollColumnIntoView(column, partialOk); });
    if (!model_->ValidColumn(column))
        return false;
    // left is in viewport coordinates, so it already accounts for the current horizontal scroll.
    const int left = header_->sectionViewportPosition(column);
    const int right = left + header_->sectionSize(column);
    const int width = viewport()->width();
    if (partialOk && left < width && right > 0)
        return true;
    // A column that fits and starts inside the viewport is scrolled until its right edge meets the
    // viewport's. With width 500, left 450 and right 600, the scroll is 100. Otherwise its left
    // edge is brought to the viewport's left: left -50 scrolls by -50. This also applies to a
    // column wider than the viewport.
    int amount = left;
    if (right - left <= width && left >= 0) {
        if (right <= width)
            return true;
        amount = right - width;
    }
    if (amount != 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + amount);
    return true;
}

std::shared_ptr<ReportImageList>
CReportCtrl::SetHeaderImageList(std::shared_ptr<ReportImageList> images) {
    if (OffGuiThread())
        return OnGuiThread([&] { return SetHeaderImageList(images); });
    // Returns the previous list; the header is only repainted, not re-laid out.
    auto previous = std::move(headerImages_);
    headerImages_ = std::move(images);
    header_->viewport()->update();
    return previous;
}

bool CReportCtrl::EnableHeaderSort(bool enable) {
    if (OffGuiThread())
        return OnGuiThread([&] { return EnableHeaderSort(enable); });
    // Refused while the header is hidden; otherwise the header is repainted at once rather than
    // queued.
    if (isHeaderHidden())
        return false;
    headerSort_ = enable;
    header_->viewport()->repaint();
    return true;
}

bool CReportCtrl::SetHeaderItemImage(int column, int image, bool imageOnLeft) {
    if (OffGuiThread())
        return OnGuiThread([&] { return SetHeaderItemImage(column, image, imageOnLeft); });
    // Without a header list, the header shares the small image list. This happens even when the
    // column turns out invalid.
    if (!headerImages_)
        headerImages_ = smallImages_;
    if (!model_->ValidColumn(column))
        return false;
    int format = model_->Column(column).headerFormat | HDF_IMAGE;
    // The side follows every call, so an image can also move back to the left.
    if (imageOnLeft)
        format &= ~HDF_BITMAP_ON_RIGHT;
    else
        format |= HDF_BITMAP_ON_RIGHT;
    model_->SetHeaderImage(column, format, image);
    header_->viewport()->update();
    return true;
}

int CReportCtrl::GetHeaderItemFormat(int column) const {
    if (OffGuiThread())
        return OnGuiThread([&] { return GetHeaderItemFormat(column); });
    return model_->ValidColumn(column) ? model_->Column(column).headerFormat : -1;
}

int CReportCtrl::GetHeaderItemImage(int column) const {
    if (OffGuiThread())
        return OnGuiThread([&] { return GetHeaderItemImage(column); });
    return model_->ValidColumn(column) ? model_->Column(column).headerImage : -1;
}

std::unique_ptr<QMenu> CReportCtrl::CreateHeaderMenu() {
    // Callers on other threads get a null menu. RunHeaderMenu never reaches here off the GUI
    // thread, so its menu is never null.
    if (OffGuiThread())
        return nullptr; // menus live on the GUI thread only
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("ReportHeaderMenu"));
    QAction* third = nullptr;
    for (int c = 0; c < model_->ColumnCount(); ++c) {
        QAction* action = menu->addAction(QString::fromStdString(model_->Column(c).title));
        action->setData(c);
        action->setCheckable(true);
        action->setChecked(IsColumnShown(c));
        // The file list always keeps its name and path.
        action->setEnabled(c >= 2);
        // The action for column 3 gets a separator before it, so a list with fewer than four
        // columns has no separator.
        if (c == 3)
            third = action;
    }
    if (third)
        menu->insertSeparator(third);
    return menu;
}

void CReportCtrl::OnContextMenu(QContextMenuEvent* event) {
    // Consumed in every case: a menu opened from the keyboard or outside the
    // header is not this control's.
    event->accept();
    // Keyboard-raised menus and menus raised while the header is hidden are swallowed without
    // showing anything.
    if (event->reason() == QContextMenuEvent::Keyboard || isHeaderHidden())
        return;
    const QPoint inHeader = header_->mapFromGlobal(event->globalPos());
    if (!header_->rect().contains(inHeader))
        return;
    RunHeaderMenu(event->globalPos());
}

void CReportCtrl::RunHeaderMenu(QPoint globalPos) {
    if (OffGuiThread() || isHeaderHidden())
        return;
    auto menu = CreateHeaderMenu();
    // exec blocks until the menu closes. The chosen action's data holds the column index, whose
    // visibility is then toggled.
    QAction* chosen = menu->exec(globalPos);
    if (!chosen)
        return;
    const int column = chosen->data().toInt();
    SetColumnVisible(column, !IsColumnShown(column));
}

void CReportCtrl::RunHeaderMenuFromKeyboard() {
    const QModelIndex current = currentIndex();
    // Falls back to the logical column at the header's x = 0, which is the leftmost one at the
    // current scroll. When there is no such column, logicalIndexAt gives -1 and nothing opens.
    int column = current.isValid() ? current.column() : 0;
    if (!model_->ValidColumn(column) || header_->isSectionHidden(column))
        column = header_->logicalIndexAt(0);
    if (column < 0)
        return;
    // The menu opens under the column's title, 4 pixels in from its visible left edge, with that
    // edge clamped to 0 when scrolled past.
    const QPoint below(std::max(header_->sectionViewportPosition(column), 0) + 4,
                       header_->height());
    RunHeaderMenu(header_->viewport()->mapToGlobal(below));
}

void CReportCtrl::OldOsRepaint(bool onlyWhenEmpty) {
    // Does nothing while ModernOsFlag() is set. With onlyWhenEmpty, it also does nothing while the
    // list has rows.
    if (ModernOsFlag() || (onlyWhenEmpty && model_->RowCount() != 0))
        return;
    viewport()->update();
}

bool CReportCtrl::OnHeaderBeginTrack(int column) {
    // Resizing cancels any open edit rather than committing it. The returned false for a hidden
    // column refuses the drag.
    EndCellEdit(false);
    OldOsRepaint(true);
    // A hidden column's divider never moves.
    return IsColumnShown(column);
}

void CReportCtrl::OnHeaderTrack() {
    OldOsRepaint(true);
}

void CReportCtrl::OnHeaderEndDrag() {
    EndCellEdit(false);
    OldOsRepaint(true);
}

void CReportCtrl::OnSectionMoved(int logical, int oldVisual, int newVisual) {
    // Only column drops are handled here; programmatic moves such as SetColumnOrder's pass
    // through.
    if (!header_->DroppingColumn())
        return;
    // The first shown column's position in the order before the drop: a column
    // dropped in front of it lands right after the hidden columns instead.
    std::vector<int> before = GetColumnOrder();
    // Rebuilds the order before the move. Example: before [4h,0,1,2,3], column 2 is dropped from
    // position 3 to 0, giving [2,4h,0,1,3]. The rebuilt order has firstShown 1, so column 2 moves
    // to position 1, giving [4h,2,0,1,3].
    before.erase(before.begin() + newVisual);
    before.insert(before.begin() + oldVisual, logical);
    int firstShown = 0;
    while (firstShown < static_cast<int>(before.size()) &&
           !columnStates_[static_cast<size_t>(before[static_cast<size_t>(firstShown)])].shown)
        ++firstShown;
    if (newVisual < firstShown)
        header_->moveSection(newVisual, firstShown);
}

void CReportCtrl::OnHeaderDividerDoubleClick(int column) {
    // A divider double-click fits the cells only, not the title.
    FitColumnWidth(column, false);
}

} // namespace tavora::controls
