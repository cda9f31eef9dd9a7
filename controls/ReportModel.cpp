/*
 * Implements the table model behind the report control. Rows, columns, cell texts, image indices,
 * check states and per-row colour records live in plain vectors, and data() and headerData() only
 * look them up by role. Every mutator changes the vectors inside the matching begin/end or
 * layout-change pair, or emits dataChanged afterwards, so attached views and their persistent
 * indexes stay in step. Shown colours are derived at read time from the stored ones and the
 * dark-palette flag, so switching the palette only repaints. ApplyOrder moves rows in place and
 * remaps persistent indexes, which is how selection and focus follow a sort.
 */
#include "controls/ReportModel.h"

#include "controls/PaletteColours.h"
#include "controls/ReportImageList.h"

#include <QColor>

namespace tavora::controls {
namespace {

// Only the red, green and blue parts are taken, so the result is always opaque.
QColor ToQColor(Colour c) {
    return QColor(ColourRed(c), ColourGreen(c), ColourBlue(c));
}

// Keeps only the justification bits of a cell or header format. Right and centre map to their Qt
// alignments, and every other value, left included, maps to left; vertical centring is always
// added.
Qt::Alignment AlignmentOf(int format) {
    switch (format & HDF_JUSTIFYMASK) {
    case LVCFMT_RIGHT:
        return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Text returns a reference, so cells outside the list need an empty string that outlives the call.
const std::string kNoText;

} // namespace

ReportModel::ReportModel(QObject* parent) : QAbstractTableModel(parent) {}
ReportModel::~ReportModel() = default;

int ReportModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RowCount();
}

int ReportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount();
}

// An index outside the stored rows and columns gets an empty QVariant for every role. So does any
// role with nothing stored, which lets the view fall back to its own defaults.
QVariant ReportModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !ValidCell(index.row(), index.column()))
        return {};
    const ReportRow& row = rows_[static_cast<size_t>(index.row())];
    const auto column = static_cast<size_t>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(row.cells[column].text);
    case Qt::DecorationRole:
        // An icon is given only when a list is set and it accepts the cell's index, so -1 (no
        // image) shows nothing.
        if (images_ && images_->Valid(row.cells[column].image))
            return images_->Icon(row.cells[column].image);
        return {};
    case Qt::ForegroundRole:
        // Colours come from the row's record; a row without one, or with fewer colours than
        // columns, is drawn in the view's defaults.
        if (row.record && column < row.record->textColours.size())
            return ShownTextColour(index.row(), index.column());
        return {};
    case Qt::BackgroundRole:
        if (row.record && column < row.record->backColours.size())
            return ShownBackColour(index.row(), index.column());
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(AlignmentOf(columns_[column].format));
    case Qt::CheckStateRole:
        // Only column 0 carries the check box, and only while check boxes are on.
        if (checkBoxes_ && column == 0)
            return row.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

// Only the shown colours depend on the flag, so a change needs no stored update, just a repaint of
// the foreground and background roles of every cell; an empty table emits nothing.
void ReportModel::SetDarkPalette(bool dark) {
    if (dark == darkPalette_)
        return;
    darkPalette_ = dark;
    if (!rows_.empty() && !columns_.empty())
        emit dataChanged(index(0, 0), index(RowCount() - 1, ColumnCount() - 1),
                         {Qt::ForegroundRole, Qt::BackgroundRole});
}

QColor ReportModel::ShownBackColour(int row, int column) const {
    const RowRecord* record = Record(row);
    if (!record || column < 0 || column >= static_cast<int>(record->backColours.size()))
        return {};
    const QColor stored = ToQColor(record->backColours[static_cast<size_t>(column)]);
    // Only pale colours are swapped on a dark palette: a stored white (lightness 1.0) is shown as
    // its dark counterpart, while a navy near 0.25 is kept as stored.
    return darkPalette_ && stored.lightnessF() >= 0.5 ? DarkCounterpart(stored) : stored;
}

QColor ReportModel::ShownTextColour(int row, int column) const {
    const RowRecord* record = Record(row);
    if (!record || column < 0 || column >= static_cast<int>(record->textColours.size()))
        return {};
    // A colour chosen for the text (red on the pale unusable band) is darkened or
    // lightened just enough to read on the band it is shown on.
    const QColor stored = ToQColor(record->textColours[static_cast<size_t>(column)]);
    // The background passed is the shown one, so on a dark palette the text is adjusted against
    // the counterpart, not the stored colour.
    return ReadableOn(stored, ShownBackColour(row, column));
}

bool ReportModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // The view can change only the check state of column 0 while check boxes are on; anything else
    // is refused.
    if (role != Qt::CheckStateRole || !checkBoxes_ || !index.isValid() || index.column() != 0)
        return false;
    // Any value other than Qt::Checked, the partial state included, unchecks the row.
    const bool checked = value.toInt() == Qt::Checked;
    if (!SetChecked(index.row(), checked))
        return false;
    // SetChecked succeeds for any valid row, so checkToggled is emitted even when the view sets
    // the state the row already had.
    emit checkToggled(index.row());
    return true;
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the horizontal header has titles; rows get no header data.
    if (orientation != Qt::Horizontal || !ValidColumn(section))
        return {};
    const ReportColumn& column = columns_[static_cast<size_t>(section)];
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(column.title);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(AlignmentOf(column.headerFormat));
    default:
        return {};
    }
}

// No cell is editable; the view may change only the check state, through setData.
Qt::ItemFlags ReportModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (checkBoxes_ && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// Cells are sized to the current column count first, so every row keeps one cell per column; index
// must lie in 0..RowCount().
void ReportModel::InsertRow(int index, ReportRow row) {
    row.cells.resize(columns_.size());
    beginInsertRows(QModelIndex(), index, index);
    rows_.insert(rows_.begin() + index, std::move(row));
    endInsertRows();
}

void ReportModel::RemoveRows(int first, int count) {
    if (count <= 0)
        return;
    // Rows first..first+count-1 must lie inside the list; a count of zero or less is ignored.
    beginRemoveRows(QModelIndex(), first, first + count - 1);
    rows_.erase(rows_.begin() + first, rows_.begin() + first + count);
    endRemoveRows();
}

void ReportModel::Clear() {
    // A reset rather than a row removal, so views drop every index at once; the columns stay.
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void ReportModel::ApplyOrder(int first, const std::vector<int>& order) {
    const int n = static_cast<int>(order.size());
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    // Rows are moved out before any is written back, since a target row may still be the source
    // for a later k.
    std::vector<ReportRow> moved;
    moved.reserve(order.size());
    for (int source : order)
        moved.push_back(std::move(rows_[static_cast<size_t>(source)]));
    std::vector<int> newRow(order.size());
    for (int k = 0; k < n; ++k) {
        rows_[static_cast<size_t>(first + k)] = std::move(moved[static_cast<size_t>(k)]);
        // newRow maps an old row to its new place. For first = 2 and order {4, 2, 3}, row 2 takes
        // old row 4, row 3 takes old row 2 and row 4 takes old row 3, so newRow holds {3, 4, 2}
        // for old rows 2, 3 and 4.
        newRow[static_cast<size_t>(order[static_cast<size_t>(k)] - first)] = first + k;
    }

    // Persistent indexes inside the moved range are pointed at their rows' new places and the rest
    // are kept, which is how selection and focus follow their rows.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        const int row = index.row();
        if (row >= first && row < first + n)
            to.append(createIndex(newRow[static_cast<size_t>(row - first)], index.column()));
        else
            to.append(index);
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Null for a row outside the list and for a row without a record.
RowRecord* ReportModel::Record(int row) const {
    return ValidRow(row) ? rows_[static_cast<size_t>(row)].record.get() : nullptr;
}

const std::string& ReportModel::Text(int row, int column) const {
    if (!ValidCell(row, column))
        return kNoText;
    return rows_[static_cast<size_t>(row)].cells[static_cast<size_t>(column)].text;
}

// Each cell setter changes one cell and tells the views only the role it touched; a cell outside
// the list is refused with false.
bool ReportModel::SetText(int row, int column, std::string text) {
    if (!ValidCell(row, column))
        return false;
    rows_[static_cast<size_t>(row)].cells[static_cast<size_t>(column)].text = std::move(text);
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
    return true;
}

int ReportModel::Image(int row, int column) const {
    if (!ValidCell(row, column))
        return -1;
    return rows_[static_cast<size_t>(row)].cells[static_cast<size_t>(column)].image;
}

bool ReportModel::SetImage(int row, int column, int image) {
    if (!ValidCell(row, column))
        return false;
    rows_[static_cast<size_t>(row)].cells[static_cast<size_t>(column)].image = image;
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell, {Qt::DecorationRole});
    return true;
}

bool ReportModel::Checked(int row) const {
    return ValidRow(row) && rows_[static_cast<size_t>(row)].checked;
}

// True for any valid row, even when the state is unchanged. The view hears of a change only while
// check boxes are shown and there is a column 0.
bool ReportModel::SetChecked(int row, bool checked) {
    if (!ValidRow(row))
        return false;
    ReportRow& r = rows_[static_cast<size_t>(row)];
    if (r.checked != checked) {
        r.checked = checked;
        if (checkBoxes_ && ColumnCount() > 0) {
            const QModelIndex cell = index(row, 0);
            emit dataChanged(cell, cell, {Qt::CheckStateRole});
        }
    }
    return true;
}

void ReportModel::ColoursChanged(int firstRow, int lastRow, int firstColumn, int lastColumn) {
    // An empty block is ignored; otherwise the bounds must name cells inside the table for the
    // indexes to be valid.
    if (firstRow > lastRow || firstColumn > lastColumn)
        return;
    emit dataChanged(index(firstRow, firstColumn), index(lastRow, lastColumn),
                     {Qt::ForegroundRole, Qt::BackgroundRole});
}

// Every row gains an empty cell at index, and rows with a record also gain the given colours
// there, so cells and colours stay aligned with the columns.
void ReportModel::InsertColumn(int index, ReportColumn column, Colour textColour,
                               Colour backColour) {
    beginInsertColumns(QModelIndex(), index, index);
    columns_.insert(columns_.begin() + index, std::move(column));
    for (ReportRow& row : rows_) {
        row.cells.insert(row.cells.begin() + index, ReportCell{});
        if (row.record) {
            row.record->textColours.insert(row.record->textColours.begin() + index, textColour);
            row.record->backColours.insert(row.record->backColours.begin() + index, backColour);
        }
    }
    endInsertColumns();
}

void ReportModel::RemoveColumn(int column) {
    beginRemoveColumns(QModelIndex(), column, column);
    columns_.erase(columns_.begin() + column);
    for (ReportRow& row : rows_) {
        row.cells.erase(row.cells.begin() + column);
        if (row.record) {
            auto& text = row.record->textColours;
            auto& back = row.record->backColours;
            // A colour list shorter than the column is left as it is.
            if (static_cast<size_t>(column) < text.size())
                text.erase(text.begin() + column);
            if (static_cast<size_t>(column) < back.size())
                back.erase(back.begin() + column);
        }
    }
    endRemoveColumns();
}

// Both values are stored and the header is told that the section changed; headerData itself
// returns neither.
void ReportModel::SetHeaderImage(int column, int format, int image) {
    if (!ValidColumn(column))
        return;
    columns_[static_cast<size_t>(column)].headerFormat = format;
    columns_[static_cast<size_t>(column)].headerImage = image;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

// Swapping the list may change every icon, so all decorations are refreshed; a null list shows
// none.
void ReportModel::SetImageList(std::shared_ptr<ReportImageList> images) {
    images_ = std::move(images);
    if (RowCount() > 0 && ColumnCount() > 0)
        emit dataChanged(index(0, 0), index(RowCount() - 1, ColumnCount() - 1),
                         {Qt::DecorationRole});
}

void ReportModel::SetCheckBoxes(bool enabled) {
    if (checkBoxes_ == enabled)
        return;
    // Check boxes change the layout of column 0, not only its data.
    emit layoutAboutToBeChanged();
    checkBoxes_ = enabled;
    emit layoutChanged();
}

} // namespace tavora::controls
