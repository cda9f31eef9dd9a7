// The report control's events: keys, mouse, tooltips, palette and size.
#include "controls/ReportCtrl.h"

#include "controls/PaletteColours.h"
#include "controls/ProcessFlags.h"
#include "controls/ReportImageList.h"
#include "controls/ReportModel.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>

namespace tavora::controls {

// ShortcutOverride is accepted for the edit keys, and for Space while no edit is open. Qt then
// delivers these keys as a KeyPress to this control instead of firing a matching window shortcut.
// A handled KeyPress is accepted and stops here; every other event, the palette change included,
// still reaches QTreeView.
bool CReportCtrl::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The list sees its keys before any window shortcut does.
        const bool listKey = !IsCellEditing() && key->key() == Qt::Key_Space;
        if (IsEditKey(key) || listKey) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::PaletteChange) {
        // The model is told on every palette change whether the new palette is dark, so its
        // colours can follow the theme.
        model_->SetDarkPalette(IsDarkPalette(palette()));
    } else if (event->type() == QEvent::KeyPress) {
        // fromEditor is false here, so with an edit open only the edit keys are handled. With no
        // edit open, Space and Ctrl+keypad Plus are also handled.
        if (HandleKey(static_cast<QKeyEvent*>(event), false)) {
            event->accept();
            return true;
        }
    }
    return QTreeView::event(event);
}

// Estimates whether the cell's text is wider than the room the delegate leaves for it. An invalid
// cell, or one whose rect is empty because it is out of view, never counts as cut off. Example: a
// 120 px cell with margin 3 leaves 114 px. A 16 px icon takes another 16+6, leaving 92, so a 100
// px text is cut off.
bool CReportCtrl::CellTextCutOff(int row, int column) const {
    if (OffGuiThread())
        return OnGuiThread([&] { return CellTextCutOff(row, column); });
    if (!model_->ValidCell(row, column))
        return false;
    const QModelIndex index = model_->index(row, column);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    if (option.rect.isEmpty())
        return false;
    // The room the delegate leaves for the text: the cell less its margins
    // and the image.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    int room = option.rect.width() - 2 * margin;
    // The image counts only when the model gives a non-negative index and an image list is set;
    // its validity in the list is not checked here.
    if (model_->Image(row, column) >= 0 && smallImages_)
        room -= smallImages_->IconSize().width() + 2 * margin;
    const QString text = QString::fromStdString(model_->Text(row, column));
    // Empty text is never reported as cut off.
    return !text.isEmpty() && option.fontMetrics.horizontalAdvance(text) > room;
}

bool CReportCtrl::viewportEvent(QEvent* event) {
    // Tooltips are shown only with LVS_EX_INFOTIP set, and only for cut-off text while no edit is
    // open. The tip's rect is the cell, so it goes away when the pointer leaves the cell.
    if (event->type() == QEvent::ToolTip && (extendedStyle_ & LVS_EX_INFOTIP)) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid() && CellTextCutOff(index.row(), index.column()) && !IsCellEditing()) {
            QToolTip::showText(help->globalPos(),
                               QString::fromStdString(model_->Text(index.row(), index.column())),
                               viewport(), visualRect(index));
        } else {
            QToolTip::hideText();
            // Both branches return true, so QTreeView never shows its own tooltip for the
            // viewport.
            event->ignore();
        }
        return true;
    }
    return QTreeView::viewportEvent(event);
}

void CReportCtrl::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    // When ModernOsFlag() is false, the whole viewport is repainted after each resize.
    if (!ModernOsFlag())
        viewport()->update();
}

void CReportCtrl::wheelEvent(QWheelEvent* event) {
    // A wheel scroll drops any open edit without saving it. A press of a non-left button commits
    // the edit instead.
    EndCellEdit(false);
    OldOsRepaint(true);
    QTreeView::wheelEvent(event);
}

void CReportCtrl::mousePressEvent(QMouseEvent* event) {
    // While ClickRule runs its default processing, a press that reaches this handler goes straight
    // to QTreeView and does not start a second click rule.
    if (inClickRule_) {
        QTreeView::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // ClickRule closes any open edit, then lets QTreeView select. A click into the row that
        // was already selected and focused then opens the editor on that cell.
        ClickRule(event, [&] { QTreeView::mousePressEvent(event); });
        return;
    }
    // Other buttons commit an open edit, then let the base view update the selection. Only after
    // that is rowRightClicked emitted, with -1 for a click below the last row.
    EndCellEdit(true);
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::RightButton) {
        const QModelIndex hit = indexAt(event->position().toPoint());
        emit rowRightClicked(hit.isValid() ? hit.row() : -1, event->globalPosition().toPoint());
    }
}

void CReportCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (inClickRule_) {
        QTreeView::mouseDoubleClickEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // mayEdit is false: an edit opened by the first click of the double click closes unsaved,
        // and no new edit starts. listDoubleClicked is emitted after the base handling, with -1
        // outside the rows.
        ClickRule(
            event,
            [&] {
                QTreeView::mouseDoubleClickEvent(event);
                const QModelIndex hit = indexAt(event->position().toPoint());
                emit listDoubleClicked(hit.isValid() ? hit.row() : -1);
            },
            false);
        return;
    }
    EndCellEdit(true);
    QTreeView::mouseDoubleClickEvent(event);
}

void CReportCtrl::contextMenuEvent(QContextMenuEvent* event) {
    // The menu is left entirely to OnContextMenu; QTreeView's handler is not called.
    OnContextMenu(event);
}

} // namespace tavora::controls
