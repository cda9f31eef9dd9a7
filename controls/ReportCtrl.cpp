/*
 * A QTreeView that shows flat report rows kept in a ReportModel, with a CReportHeader for its
 * columns. Nearly every public method first checks OffGuiThread. If the call comes from another
 * thread, it hands the same call to OnGuiThread and returns that result; its lambdas capture by
 * reference, and the destructor's Close releases callers still waiting. Calls that change rows or
 * text first end any open cell edit. Signals from the model, the selection and the header are
 * turned into itemsChanged and into the header and column handlers.
 */
#include "controls/ReportCtrl.h"

#include "controls/ReportRowStates.h"

#include "controls/PaletteColours.h"
#include "controls/ProcessFlags.h"
#include "controls/ReportEditor.h"
#include "controls/ReportGuiCaller.h"
#include "controls/ReportHeader.h"
#include "controls/ReportImageList.h"
#include "controls/ReportModel.h"
#include "controls/ReportRowReader.h"
#include "controls/ReportTheme.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QThread>
#include <QToolTip>

#include <algorithm>
#include <charconv>

namespace tavora::controls {
namespace {

// A negative decimals value means six places with trailing zeros and then the point removed. For
// example 2.5 gives "2.500000", which becomes "2.5", and 3.0 becomes "3". A failed conversion
// yields an empty string.
std::string FormatCellNumber(double value, int decimals) {
    const bool trim = decimals < 0;
    const int precision = trim ? 6 : decimals;
    // Up to 309 integer digits, a sign, a point and the decimals.
    std::string text(static_cast<size_t>(precision) + 320, '\0');
    auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value,
                                   std::chars_format::fixed, precision);
    if (ec != std::errc())
        return {};
    text.resize(static_cast<size_t>(end - text.data()));
    if (trim) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        while (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    return text;
}

} // namespace

// The row reader starts as LeadingFlagRowReader, the same default SetRowReader restores when given
// null.
CReportCtrl::CReportCtrl(QWidget* parent) : QTreeView(parent) {
    model_ = new ReportModel(this);
    header_ = new CReportHeader(*this);
    setHeader(header_);
    setModel(model_);
    reader_ = std::make_shared<LeadingFlagRowReader>();

    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setTextElideMode(Qt::ElideRight);

    header_->setStretchLastSection(false);
    header_->setSectionsMovable(false);
    // Sections as a whole stay fixed here until ApplyExtendedStyle enables moving from
    // LVS_EX_HEADERDRAGDROP.
    header_->setFirstSectionMovable(true);
    header_->setSectionsClickable(true);
    header_->setHighlightSections(false);
    header_->setSectionResizeMode(QHeaderView::Interactive);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Fitting a column measures every row, not a sample of them.
    header_->setResizeContentsPrecision(-1);

    guiCaller_ = std::make_unique<ReportGuiCaller>(this);
    model_->SetDarkPalette(IsDarkPalette(palette()));

    connect(model_, &QAbstractItemModel::columnsInserted, this,
            [this](const QModelIndex&, int first, int last) { OnColumnsInserted(first, last); });
    connect(model_, &QAbstractItemModel::columnsRemoved, this,
            [this](const QModelIndex&, int first, int last) { OnColumnsRemoved(first, last); });
    connect(model_, &ReportModel::checkToggled, this, [this] { emit itemsChanged(); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit itemsChanged(); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { emit itemsChanged(); });
    connect(header_, &QHeaderView::sectionClicked, this, [this](int c) { OnColumnClick(c); });
    connect(header_, &QHeaderView::sectionMoved, this,
            [this](int logical, int from, int to) { OnSectionMoved(logical, from, to); });
    // Resizes are forwarded only while the header reports a divider drag, so resizes made in code
    // do not reach OnHeaderTrack.
    connect(header_, &QHeaderView::sectionResized, this, [this] {
        if (header_->TrackingDivider())
            OnHeaderTrack();
    });
    // Scrolling by the user discards an edit; programmatic scrolling does not.
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] {
        EndCellEdit(false);
        OldOsRepaint(true);
    });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this] { EndCellEdit(false); });
}

// The edit is cleared without ending it, so no commit runs during destruction.
CReportCtrl::~CReportCtrl() {
    // Release callers waiting on other threads; their calls are dropped.
    guiCaller_->Close();
    // The base classes tear down the view after this; nothing may call back here.
    model_->disconnect(this);
    selectionModel()->disconnect(this);
    header_->disconnect(this);
    horizontalScrollBar()->disconnect(this);
    verticalScrollBar()->disconnect(this);
    if (editor_)
        editor_->removeEventFilter(this);
    // An open edit is discarded silently; the rows and their records go with the
    // model, the owner's row data stays with the owner.
    editCell_ = {};
}

bool CReportCtrl::OffGuiThread() const {
    return QThread::currentThread() != thread();
}

bool CReportCtrl::RunOnGuiThread(std::function<void()> call) const {
    return guiCaller_->Call(std::move(call));
}

// --- Setup ---

void CReportCtrl::SetNotifyWindow(platform::TargetRef target) {
    if (OffGuiThread())
        return OnGuiThread([&] { SetNotifyWindow(target); });
    notify_ = std::move(target);
}

void CReportCtrl::EnableEmptyHints(bool enable) {
    if (OffGuiThread())
        return OnGuiThread([&] { EnableEmptyHints(enable); });
    showHints_ = enable;
    viewport()->update();
}

void CReportCtrl::ApplyExtendedStyle(uint32_t style) {
    if (OffGuiThread())
        return OnGuiThread([&] { ApplyExtendedStyle(style); });
    // kForcedExtendedStyle is always ORed in, so GetExtendedStyle always reports those bits. The
    // checkbox and header drag settings follow the new style.
    extendedStyle_ = style | kForcedExtendedStyle;
    model_->SetCheckBoxes((extendedStyle_ & LVS_EX_CHECKBOXES) != 0);
    header_->setSectionsMovable((extendedStyle_ & LVS_EX_HEADERDRAGDROP) != 0);
}

uint32_t CReportCtrl::GetExtendedStyle() const {
    if (OffGuiThread())
        return OnGuiThread([&] { return GetExtendedStyle(); });
    return extendedStyle_;
}

int CReportCtrl::ApplyExplorerTheme() {
    return ApplyWindowTheme(this, "ListView", "Explorer");
}

// The old list is returned to the caller. A null list leaves the icon size as it was.
std::shared_ptr<ReportImageList>
CReportCtrl::SetSmallImageList(std::shared_ptr<ReportImageList> images) {
    if (OffGuiThread())
        return OnGuiThread([&] { return SetSmallImageList(images); });
    auto previous = std::move(smallImages_);
    smallImages_ = std::move(images);
    if (smallImages_)
        setIconSize(smallImages_->IconSize());
    model_->SetImageList(smallImages_);
    return previous;
}

std::shared_ptr<ReportImageList> CReportCtrl::GetSmallImageList() const {
    if (OffGuiThread())
        return OnGuiThread([&] { return GetSmallImageList(); });
    return smallImages_;
}

void CReportCtrl::SetRowReader(std::shared_ptr<const ReportRowReader> reader) {
    if (OffGuiThread())
        return OnGuiThread([&] { SetRowReader(reader); });
    reader_ = reader ? std::move(reader) : std::make_shared<LeadingFlagRowReader>();
}

void CReportCtrl::SetRedraw(bool redraw) {
    if (OffGuiThread())
        return OnGuiThread([&] { SetRedraw(redraw); });
    // Turning redraw back on repaints the rows at once and schedules the header.
    SetUpdates(redraw);
    if (redraw)
        RepaintNow();
}

void CReportCtrl::RepaintNow() {
    viewport()->repaint();
    header_->viewport()->update();
}

// --- Rows and cells ---

int CReportCtrl::InsertRow(uint32_t mask, int index, const std::string& text, uint32_t state,
                           uint32_t stateMask, int image, void* data) {
    if (OffGuiThread())
        return OnGuiThread(
            [&] { return InsertRow(mask, index, text, state, stateMask, image, data); });
    // An open edit is ended with true before anything else, even when the index is then rejected.
    EndCellEdit(true);
    if (index < 0)
        return -1;
    // An index past the end appends: with 10 rows, index 99 inserts at 10, and that index is
    // returned.
    const int at = std::min(index, model_->RowCount());
    const auto columns = static_cast<size_t>(model_->ColumnCount());

    ReportRow row;
    row.cells.resize(columns);
    // Text and image go only into column 0, and only when there is at least one column. Every
    // column gets the system text and back colours.
    if (columns > 0) {
        if (mask & LVIF_TEXT)
            row.cells[0].text = text;
        if (mask & LVIF_IMAGE)
            row.cells[0].image = image;
    }
    row.record = std::make_unique<RowRecord>();
    row.record->data = (mask & LVIF_PARAM) ? data : nullptr;
    row.record->textColours.assign(columns, SystemTextColour());
    row.record->backColours.assign(columns, SystemBackColour());
    const bool setState = (mask & LVIF_STATE) != 0;
    if (setState && (stateMask & LVIS_STATEIMAGEMASK))
        row.checked = (state & LVIS_STATEIMAGEMASK) == StateImage(2);
    model_->InsertRow(at, std::move(row));

    // A bit applies only when it is set in both stateMask and state.
    if (setState && (stateMask & state & LVIS_SELECTED))
        SelectRowRuns({at}, true);
    if (setState && (stateMask & state & LVIS_FOCUSED))
        SetFocusRow(at);
    return at;
}

bool CReportCtrl::RemoveRow(int row, bool selectNext) {
    if (OffGuiThread())
        return OnGuiThread([&] { return RemoveRow(row, selectNext); });
    if (!model_->ValidRow(row))
        return false;
    // An edit on the row being removed is discarded; an edit on another row is ended with true.
    if (IsCellEditing())
        EndCellEdit(editCell_.row != row);
    if (!model_->ValidRow(row)) // the edit's owner may have changed the rows
        return false;
    // Selecting the next row before removal means that, afterwards, the selection sits on the same
    // index.
    if (selectNext && model_->ValidRow(row + 1))
        SelectRowRuns({row + 1}, true);
    // The record goes with the row; the owner's data stays with the owner.
    model_->RemoveRows(row, 1);
    return true;
}

int CReportCtrl::RemoveRows(uint32_t filter) {
    if (OffGuiThread())
        return OnGuiThread([&] { return RemoveRows(filter); });
    EndCellEdit(false);
    const bool wasEnabled = updatesEnabled();
    SetUpdates(false);
    int removed = 0;
    // ITEM_ANY clears every row regardless of the other bits, and a filter of 0 removes nothing.
    if (filter & ITEM_ANY) {
        removed = model_->RowCount();
        model_->Clear();
    } else if (filter != 0) {
        // The flags are captured once before any removal and indexed by the original row numbers.
        const RowStates states = CaptureRowStates();
        // From the end, a run of matching rows at a time; the rows before a run keep
        // their indexes, so the matches found up front stay valid.
        int row = model_->RowCount() - 1;
        // For example, with matches at rows 1, 2 and 4 out of rows 0 to 5: row 4 is removed alone,
        // then rows 1 and 2 together, for 3 in all.
        while (row >= 0) {
            if (!Matches(FlagsOf(states, row), filter)) {
                --row;
                continue;
            }
            int first = row;
            while (first > 0 && Matches(FlagsOf(states, first - 1), filter))
                --first;
            model_->RemoveRows(first, row - first + 1);
            removed += row - first + 1;
            row = first - 1;
        }
    }
    // The previous update state is restored, and a repaint happens only if updates were on before.
    SetUpdates(wasEnabled);
    if (wasEnabled)
        RepaintNow();
    return removed;
}

void* CReportCtrl::GetRowData(int row) const {
    if (OffGuiThread())
        return OnGuiThread([&] { return GetRowData(row); });
    // A row without a record, such as an invalid index, gives null.
    const RowRecord* record = model_->Record(row);
    return record ? record->data : nullptr;
}

bool CReportCtrl::SetRowData(int row, void* data) {
    if (OffGuiThread())
        return OnGuiThread([&] { return SetRowData(row, data); });
    RowRecord* record = model_->Record(row);
    if (!record)
        return false;
    record->data = data;
    return true;
}

std::string CReportCtrl::GetCellText(int row, int column) const {
    if (OffGuiThread())
        return OnGuiThread([&] { return GetCellText(row, column); });
    return model_->Text(row, column);
}

bool CReportCtrl::SetCellText(int row, int column, const std::string& text) {
    if (OffGuiThread())
        return OnGuiThread([&] { return SetCellText(row, column, text); });
    EndCellEdit(true);
    return model_->SetText(row, column, text);
}

bool CReportCtrl::SetCellNumber(int row, int column, double value, int decimals) {
    if (OffGuiThread())
        return OnGuiThread([&] { return SetCellNumber(row, column, value, decimals); });
    // Goes through SetCellText, so an open edit is ended here too.
    return SetCellText(row, column, FormatCellNumber(value, decimals));
}

bool CReportCtrl::SetCellImage(int row, int column, int image) {
    if (OffGuiThread())
        return OnGuiThread([&] { return SetCellImage(row, column, image); });
    return model_->SetImage(row, column, image);
}

int CReportCtrl::GetCellImage(int row, int column) const {
    if (OffGuiThread())
        return OnGuiThread([&] { return GetCellImage(row, column); });
    return model_->Image(row, column);
}

} // namespace tavora::controls
