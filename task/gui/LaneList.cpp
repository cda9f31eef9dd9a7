/*
 * Shows one row per busy conversion lane in a two-column list: the file name is stretched on the
 * left, and a right-aligned percentage sits in a fixed-width column on the right. SetRows brings
 * the item count to the size of the given rows and rewrites only the texts that changed, so the
 * repeated updates during a conversion reuse the existing items. HeightForRows lets the owner size
 * the widget to fit its rows. resizeEvent keeps the percentage column just wide enough for the
 * widest value.
 */
#include "task/gui/LaneList.h"

#include "task/ProgressFigures.h"

#include <QHeaderView>
#include <QResizeEvent>

namespace tavora::task {

namespace {

// The name shown for a path kept as bytes: its last part, decoded for display.
QString DisplayName(const std::string& path) {
    // A path with no slash is taken whole; a path that ends in a slash gives an empty name.
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

LaneList::LaneList(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(2);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::TabFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideMiddle);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::Fixed);
    setAccessibleName(QStringLiteral("Files being converted"));
}

void LaneList::SetRows(const std::vector<LaneRow>& rows) {
    // Surplus items are removed from the end, so the rows that stay keep their positions; an empty
    // rows vector clears the list.
    while (topLevelItemCount() > static_cast<int>(rows.size()))
        delete takeTopLevelItem(topLevelItemCount() - 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        QTreeWidgetItem* item = topLevelItem(static_cast<int>(i));
        if (!item) {
            item = new QTreeWidgetItem(this);
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        }
        const QString name = DisplayName(rows[i].source);
        const QString percent = QString::fromStdString(FormatPercent(rows[i].percent));
        // The text and tooltip change only when the name differs, for example when a lane has
        // moved on to another file; an unchanged name leaves the item alone.
        if (item->text(0) != name) {
            item->setText(0, name);
            item->setToolTip(0, QString::fromUtf8(rows[i].source.c_str()));
        }
        if (item->text(1) != percent)
            item->setText(1, percent);
    }
}

int LaneList::HeightForRows(int rows) const {
    // The style's own row height once there is a row; the font's until then.
    const int row = topLevelItemCount() > 0 ? sizeHintForRow(0) : fontMetrics().height() + 2;
    // For example, 3 rows of 20 pixels inside a frame 1 pixel wide need 3*20 + 2 = 62 pixels.
    return rows * row + 2 * frameWidth();
}

QStringList LaneList::RowTexts() const {
    QStringList texts;
    for (int i = 0; i < topLevelItemCount(); ++i)
        texts << topLevelItem(i)->text(0) + " " + topLevelItem(i)->text(1).trimmed();
    return texts;
}

void LaneList::resizeEvent(QResizeEvent* event) {
    // The base handler runs first, so the header already has its new width when the fixed column
    // is set.
    QTreeWidget::resizeEvent(event);
    // The percentage keeps room for "100.00%"; the name takes the rest.
    header()->resizeSection(1, fontMetrics().horizontalAdvance(QStringLiteral("100.00%")) + 12);
}

} // namespace tavora::task
