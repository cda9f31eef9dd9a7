// The main window's commands, keys, row menu and list notifications.
#include "filelist/gui/QUIVDlg.h"

#include "controls/AboutDlg.h"
#include "controls/ProcessFlags.h"
#include "controls/ReportCtrl.h"
#include "filelist/FileColumns.h"
#include "filelist/gui/MainWindowIds.h"
#include "filelist/gui/MainWindowTexts.h"
#include "settings/gui/Option.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

namespace tavora::filelist {

void CQUIVDlg::OnCommand(int id) {
    switch (id) {
    case ID_ADD_FILES:
        OnAddFiles();
        break;
    case ID_ADD_FOLDER:
        OnAddFolder();
        break;
    case ID_CONVERT_ALL:
        OnConvertAll();
        break;
    case ID_CONVERT_SELECTED:
        OnConvertSelected();
        break;
    case ID_OPTIONS:
        OnOptions();
        break;
    case ID_APP_ABOUT:
    case IDM_ABOUTBOX:
        OnAbout();
        break;
    case ID_FILE_OPEN:
        OnOpenFile();
        break;
    case ID_FILE_PROPERTIES:
        OnFileProperties();
        break;
    case ID_FILE_RENAME:
        OnRenameFile();
        break;
    case ID_REMOVE_SELECTED:
        OnRemoveSelected();
        break;
    case ID_REMOVE_ALL:
        OnRemoveAll();
        break;
    case ID_SELECT_ALL:
        OnSelectAll();
        break;
    case ID_APP_EXIT:
        OnExit();
        break;
    default:
        // OK and Cancel (Enter, Escape) never end the main window.
        break;
    }
}

void CQUIVDlg::OnOptions() {
    // Whatever the dialog returns, the summary is rewritten: Reset may have changed
    // the settings even when the dialog was then cancelled.
    RunOptionsDialog(this, [this] { ShowSettingsSummary(); });
}

void CQUIVDlg::OnAbout() {
    controls::CAboutDlg(this).DoModal();
}

int CQUIVDlg::AcceleratorCommand(QKeyCombination key) const {
    const auto it = accelerators_.find(key.toCombined());
    return it == accelerators_.end() ? 0 : it->second;
}

bool CQUIVDlg::OwnsWidget(const QObject* object) const {
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && widget->window() == this;
}

bool CQUIVDlg::eventFilter(QObject* watched, QEvent* event) {
    // The keyboard filter sees keys before this window or any child does.
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && OwnsWidget(watched) &&
        !QApplication::activePopupWidget()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::ShortcutOverride) {
            // Claim our keys, so no shortcut takes them before the key press.
            if (AcceleratorCommand(key->keyCombination()) != 0)
                event->accept();
            return false;
        }
        if (HandleKey(key))
            return true;
    }
    return CResizeDlg::eventFilter(watched, event);
}

bool CQUIVDlg::HandleKey(QKeyEvent* key) {
    const bool editing = list_ && list_->IsCellEditing();
    const Qt::KeyboardModifiers mods =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int k = key->key();
    // The header menu from the keyboard: Ctrl with the Menu key or Shift+F10.
    if (!editing && ((k == Qt::Key_Menu && mods == Qt::ControlModifier) ||
                     (k == Qt::Key_F10 && mods == (Qt::ShiftModifier | Qt::ControlModifier)))) {
        QMetaObject::invokeMethod(
            list_, [list = list_] { list->RunHeaderMenuFromKeyboard(); }, Qt::QueuedConnection);
        return true;
    }
    // The row menu from the keyboard: the Menu key and Shift+F10.
    if (!editing && ((k == Qt::Key_Menu && mods == Qt::NoModifier) ||
                     (k == Qt::Key_F10 && mods == Qt::ShiftModifier))) {
        OpenRowMenuFromKeyboard();
        return true;
    }
    if (const int command = AcceleratorCommand(key->keyCombination())) {
        // While a cell is edited its editor keeps its own editing keys.
        const bool editorKey =
            command == ID_REMOVE_SELECTED || command == ID_SELECT_ALL || command == ID_FILE_RENAME;
        if (!(editing && editorKey)) {
            if (!key->isAutoRepeat() || command == ID_REMOVE_SELECTED)
                OnCommand(command);
            return true;
        }
    }
    // Neither Escape nor Enter ends the window; an open edit still takes them.
    const bool ends = k == Qt::Key_Escape || k == Qt::Key_Return || k == Qt::Key_Enter;
    return ends && !editing;
}

bool CQUIVDlg::OpenRowMenuFromKeyboard() {
    if (!list_ || !isVisible())
        return false;
    int row = list_->FindNextItem(controls::ITEM_FOCUSED | controls::ITEM_SELECTED, -1);
    if (row < 0)
        row = list_->FindNextItem(controls::ITEM_SELECTED, -1);
    if (row < 0)
        return false;
    // Below the row's name, as far as it is on screen.
    const QModelIndex index = list_->model()->index(row, COL_NAME);
    list_->scrollTo(index);
    QRect cell = list_->visualRect(index);
    if (cell.isEmpty())
        cell = QRect(0, 0, 1, 1);
    QPoint at(std::max(cell.left(), 0) + 8, cell.bottom());
    at = list_->viewport()->mapToGlobal(at);
    ShowRowMenu(row, at);
    return true;
}

void CQUIVDlg::ShowRowMenu(int row, QPoint globalPos) {
    if (row < 0)
        return;
    if (!rowMenu_) {
        // Menu 143: Convert Selected (the default item), Open, Properties.
        rowMenu_ = new QMenu(this);
        rowMenu_->setObjectName(QStringLiteral("RowMenu"));
        rowMenu_->setAccessibleName(QStringLiteral("File"));
        const struct {
            const char* text;
            int command;
        } items[] = {{"Convert Selected\tShift+F3", ID_CONVERT_SELECTED},
                     {"Open", ID_FILE_OPEN},
                     {"Properties", ID_FILE_PROPERTIES}};
        for (const auto& item : items) {
            QAction* action = rowMenu_->addAction(QString::fromLatin1(item.text));
            action->setData(item.command);
            action->setStatusTip(QString::fromLatin1(CommandPrompt(item.command)));
            const int command = item.command;
            connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
            if (item.command == ID_CONVERT_SELECTED)
                rowMenu_->setDefaultAction(action);
        }
    }
    rowMenu_->popup(globalPos);
}

void CQUIVDlg::OnItemsChanged() {
    if (controls::SortingFlag() || listBusy_.load(std::memory_order_acquire))
        return;
    const std::string text = SelectionSummaryText();
    SetPane(kPaneSelection, text, PaneToolTip(kPaneSelection));
}

std::string CQUIVDlg::FileTotalsText() const {
    return filelist::FileTotalsText(totals_);
}

std::string CQUIVDlg::SelectionSummaryText() const {
    int count = 0;
    double size = 0.0, duration = 0.0;
    for (const int row : list_->MatchingRows(controls::ITEM_SELECTED)) {
        if (const auto* entry = static_cast<const FileEntry*>(list_->GetRowData(row))) {
            size += entry->size;
            duration += entry->duration;
        }
        ++count;
    }
    return filelist::SelectionSummaryText(count, size, duration);
}

void CQUIVDlg::RefreshAfterRemoval() {
    const std::string totals = FileTotalsText();
    SetPane(kPaneTotals, totals, totals);
    list_->PaintRowBands(false);
    SetPane(kPaneSelection, SelectionSummaryText(), PaneToolTip(kPaneSelection));
}

} // namespace tavora::filelist
