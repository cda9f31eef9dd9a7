/*
 * Shows the task log as a four-column report list. ConvLogModel keeps rows of number, time, text
 * and level, and colours them by row parity and level. CConvLog, a tree view over that model,
 * stamps each added line with the next log number and the current time, and tracks the widest text
 * for FitDescription. It also shows tooltips for cut-off cells and copies the current line on the
 * copy key. Prepare sets the look and the scaled column widths.
 */
#include "task/gui/ConvLog.h"

#include "controls/DialogUnits.h"
#include "controls/ProcessFlags.h"
#include "controls/ReportTheme.h"
#include "engine/Progress.h"
#include "task/LogLineFormat.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QToolTip>

#include <ctime>

namespace tavora::task {
namespace {

struct ColumnSpec {
    const char* header;
    Qt::Alignment alignment;
    int width; // pixels at 96 dpi with the 8-point dialog font
};
// data and headerData index this table by column, so its order must follow the model's column
// numbers, with the blank column first.
constexpr ColumnSpec kColumns[ConvLogModel::COLUMN_COUNT] = {
    {"", Qt::AlignLeft, 0},
    {"#", Qt::AlignHCenter, 55},
    {"Time", Qt::AlignHCenter, 63},
    {"Description", Qt::AlignLeft, 500},
};

// The dialog font's average character width at 96 dpi is 6 base units' worth.
constexpr double kReferenceBaseX = 6.0;

} // namespace

// A flat list: only the invalid root parent has rows.
int ConvLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ConvLogModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

QVariant ConvLogModel::data(const QModelIndex& index, int role) const {
    // A row past the end yields an empty value instead of reading outside rows_.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case COL_NUMBER:
            return row.number;
        case COL_TIME:
            return row.time;
        case COL_TEXT:
            return row.text;
        default:
            return QString();
        }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(kColumns[index.column()].alignment | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // Even and odd rows alternate between two bands.
        return index.row() % 2 == 0 ? colours_.evenBand : colours_.oddBand;
    case Qt::ForegroundRole:
        // Levels other than info and error keep the view's default text colour.
        if (row.level == engine::LOG_INFO)
            return colours_.infoText;
        if (row.level == engine::LOG_ERROR)
            return colours_.errorText;
        return {};
    case kLevelRole:
        // kLevelRole hands out the raw level for code that needs more than the colour.
        return static_cast<int>(row.level);
    default:
        return {};
    }
}

QVariant ConvLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= COLUMN_COUNT)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(kColumns[section].header);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(kColumns[section].alignment | Qt::AlignVCenter);
    return {};
}

void ConvLogModel::Append(QString number, QString time, QString text, int level) {
    const int row = rowCount();
    // Announcing the insert around the push_back lets attached views add just the new row.
    beginInsertRows({}, row, row);
    rows_.push_back(
        {std::move(number), std::move(time), std::move(text), static_cast<int16_t>(level)});
    endInsertRows();
}

void ConvLogModel::Clear() {
    // A reset drops every row at once instead of announcing each removal.
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void ConvLogModel::SetColours(const LogColours& colours) {
    colours_ = colours;
    // On an empty model, index(rowCount() - 1, ...) would be invalid, so nothing is signalled;
    // otherwise only the two colour roles change.
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, COLUMN_COUNT - 1),
                         {Qt::BackgroundRole, Qt::ForegroundRole});
}

// The model is parented to the view, so it goes with it.
CConvLog::CConvLog(QWidget* parent) : QTreeView(parent), model_(new ConvLogModel(this)) {
    model_->SetColours(LogColours::For(palette()));
    setModel(model_);
}

void CConvLog::Prepare() {
    // A plain report list: every row selectable as a whole, the selection kept
    // when the list loses focus, a header that does not sort.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setFrameShape(QFrame::StyledPanel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The inactive highlight copies the active one, so the selection looks the same without focus.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight,
               p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
    header()->setSectionsClickable(false);
    header()->setSortIndicatorShown(false);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(controls::ModernOsFlag() != 0);
    header()->setFirstSectionMovable(false);
    header()->setMinimumSectionSize(0);
    if (controls::ModernOsFlag())
        controls::ApplyWindowTheme(this, "ListView", "Explorer");

    // The widths scale with the font: with BaseX 7.5 the scale is 1.25, and the 500-pixel
    // description becomes 625; the + 0.5 rounds.
    const double scale = controls::DialogUnits(font()).BaseX() / kReferenceBaseX;
    for (int c = 0; c < ConvLogModel::COLUMN_COUNT; ++c)
        setColumnWidth(c, static_cast<int>(kColumns[c].width * scale + 0.5));
    // Column 0 holds nothing and stays out of sight.
    header()->setSectionResizeMode(ConvLogModel::COL_BLANK, QHeaderView::Fixed);
}

void CConvLog::AddLogLine(const std::string& text, int level) {
    const QString number = QString::fromStdString(FormatLogNumber(NextLogLineNumber()));
    const QString time = QString::fromStdString(FormatLogTime(std::time(nullptr)));
    const QString line = QString::fromStdString(text);
    // widestText_ only grows until ClearLog resets it, so FitDescription fits every line added so
    // far.
    widestText_ = std::max(widestText_, TextWidth(line));
    model_->Append(number, time, line, level);
    // Down to the new line, but never sideways: the numbers and times stay in sight,
    // or the part of the long lines the user scrolled to.
    const int across = horizontalScrollBar()->value();
    scrollTo(model_->index(model_->rowCount() - 1, ConvLogModel::COL_NUMBER),
             QAbstractItemView::EnsureVisible);
    horizontalScrollBar()->setValue(across);
}

void CConvLog::ClearLog() {
    model_->Clear();
    widestText_ = 0;
}

int CConvLog::TextWidth(const QString& text) const {
    // The delegate's margins on both sides of the text, as the view's own fit uses.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return fontMetrics().horizontalAdvance(text) + 2 * margin + 4;
}

void CConvLog::FitDescription() {
    const int headerWidth = header()->sectionSizeHint(ConvLogModel::COL_TEXT);
    // The column never ends narrower than its own header.
    setColumnWidth(ConvLogModel::COL_TEXT, std::max(widestText_, headerWidth));
}

bool CConvLog::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString text = index.data(Qt::DisplayRole).toString();
        // A tip appears only for text wider than its cell; returning true either way keeps the
        // base view from showing its own.
        if (index.isValid() && !text.isEmpty() && TextWidth(text) > visualRect(index).width())
            QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
        else
            QToolTip::hideText();
        return true;
    }
    return QTreeView::viewportEvent(event);
}

// Joins number, time and text into one line for copying; empty when there is no current row.
QString CConvLog::CurrentLineText() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return {};
    const auto cell = [&](int column) {
        return model_->index(current.row(), column).data().toString();
    };
    // The number ends with its own blank.
    return cell(ConvLogModel::COL_NUMBER) + cell(ConvLogModel::COL_TIME) + ' ' +
           cell(ConvLogModel::COL_TEXT);
}

void CConvLog::keyPressEvent(QKeyEvent* event) {
    // The copy key is consumed even with no current line, so the base view never handles it.
    if (event->matches(QKeySequence::Copy)) {
        const QString line = CurrentLineText();
        if (!line.isEmpty())
            QGuiApplication::clipboard()->setText(line);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CConvLog::changeEvent(QEvent* event) {
    // Colours are rebuilt from the new palette before the base view handles the change.
    if (event->type() == QEvent::PaletteChange)
        model_->SetColours(LogColours::For(palette()));
    QTreeView::changeEvent(event);
}

} // namespace tavora::task
