// The main window: construction, initialisation, close sequence and teardown.
#include "filelist/gui/QUIVDlg.h"

#include "controls/ProcessFlags.h"
#include "controls/Processing.h"
#include "controls/ReportCtrl.h"
#include "controls/ReportImageList.h"
#include "engine/EngineGlobals.h"
#include "filelist/FileColumns.h"
#include "filelist/gui/FileDrop.h"
#include "filelist/gui/FileEntryRowReader.h"
#include "filelist/gui/FileLoader.h"
#include "filelist/gui/FileTypeIcons.h"
#include "filelist/gui/ListLayoutStore.h"
#include "filelist/gui/MainWindowFiles.h"
#include "filelist/gui/MainWindowIds.h"
#include "filelist/gui/ReportRowSink.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/WorkerThread.h"
#include "platform/gui/WindowMessageTarget.h"
#include "resources/Icons.h"
#include "settings/SettingsFile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>

#include <cstdio>
#include <unistd.h>

namespace tavora::filelist {
namespace {

CQUIVDlg* g_instanceWindow = nullptr;

CQUIVDlg::ProcessExit& ProcessExitFn() {
    static CQUIVDlg::ProcessExit exit = [](int code) {
        std::fflush(nullptr);
        ::_exit(code);
    };
    return exit;
}

} // namespace

controls::DialogTemplate CQUIVDlg::Template() {
    using namespace controls;
    DialogTemplate t(IDD_QUIV_DIALOG, "Tavora", 601, 388,
                     kDialogSystemMenu | kDialogSizingBorder | kDialogMinimizeBox |
                         kDialogMaximizeBox | kDialogAppWindow);
    t.AddCustom(IDC_FILE_LIST, 2, 35, 597, 336,
                [](QWidget* parent) { return new CReportCtrl(parent); });
    return t;
}

CQUIVDlg::CQUIVDlg(QWidget* parent)
    : CResizeDlg(Template(), parent), files_(std::make_unique<MainWindowFiles>(*this)),
      listBusy_(files_->ListBusyFlag()) {
    list_ = ItemAs<controls::CReportCtrl>(IDC_FILE_LIST);
    list_->setAccessibleName(QStringLiteral("Files"));
    setWindowIcon(resources::LoadIcon(resources::IDI_APPLICATION_ICON));
    // Accelerator table 155, and F1 for About (there is no system menu to hold it).
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return QKeyCombination(m, k).toCombined();
    };
    accelerators_ = {
        {key(Qt::Key_F6), ID_ADD_FILES},
        {key(Qt::Key_F6, Qt::ShiftModifier), ID_ADD_FOLDER},
        {key(Qt::Key_F3), ID_CONVERT_ALL},
        {key(Qt::Key_F3, Qt::ShiftModifier), ID_CONVERT_SELECTED},
        {key(Qt::Key_O, Qt::ControlModifier), ID_OPTIONS},
        {key(Qt::Key_Delete), ID_REMOVE_SELECTED},
        {key(Qt::Key_F2), ID_FILE_RENAME},
        {key(Qt::Key_A, Qt::ControlModifier), ID_SELECT_ALL},
        {key(Qt::Key_F1), ID_APP_ABOUT},
    };
    currentProbeRow_ = -1;
    target_ =
        platform::WindowMessageTarget::Create(this, [this](platform::Message& m) { OnMessage(m); });
    typeIcons_ = std::make_unique<FileTypeIcons>();
    connect(&files_->Loader(), &CFileLoader::LoadFinished, this, &CQUIVDlg::LoadFinished);
    qApp->installEventFilter(this);
}

CQUIVDlg::~CQUIVDlg() {
    qApp->removeEventFilter(this);
    // The teardown, reached only when the window goes without the close sequence.
    DestroyWindow();
    listBusy_.store(0, std::memory_order_release);
    // A loading worker stops after its current file and no longer reaches the list.
    files_.reset();
    if (loader_) {
        loader_->Wait(500);
        loader_.reset();
    }
    target_->Close();
    // Rows go before their entries, so nothing can read a freed entry.
    if (list_)
        list_->RemoveRows(controls::ITEM_ANY);
    entries_.clear();
    if (g_instanceWindow == this)
        g_instanceWindow = nullptr;
}

CQUIVDlg* CQUIVDlg::InstanceWindow() {
    return g_instanceWindow;
}

void CQUIVDlg::SetProcessExit(ProcessExit exit) {
    ProcessExitFn() = std::move(exit);
}

platform::TargetRef CQUIVDlg::Target() const {
    return target_;
}

FileEntry* CQUIVDlg::NewEntry() {
    auto entry = std::make_unique<FileEntry>();
    FileEntry* raw = entry.get();
    entries_.emplace(raw, std::move(entry));
    return raw;
}

void CQUIVDlg::FreeEntry(FileEntry* entry) {
    entries_.erase(entry);
}

bool CQUIVDlg::OnInitDialog() {
    // 1. The mark a second start looks for, then the resizing base.
    g_instanceWindow = this;
    CResizeDlg::OnInitDialog();
    // 2-3. No system menu to extend under Qt: About is on the toolbar and F1.
    setWindowIcon(resources::LoadIcon(resources::IDI_APPLICATION_ICON));
    // 4. The busy dialog, hidden until a load runs long.
    busy_ = new controls::CProcessing(this);
    busy_->BindListBusyFlag(&listBusy_);
    busy_->Create();
    busy_->hide();
    // 5-7. COM has no counterpart; the type table is built in.
    controls::SetModernOsFlag(1);
    closing_ = 0;
    // 8-9. Output folder default, data folder and settings file.
    g_settings().outputFolder = DefaultOutputFolder();
    EnsureDataFolder();
    EnsureSettingsFile(g_settings());
    // 10-13. Status bar, toolbar and the band that holds it.
    if (!CreateStatusBar()) {
        platform::ShowMessage(this, "Failed to create status bar!", platform::MsgButtons::Ok,
                              platform::MsgIcon::Exclamation);
        return true;
    }
    if (!CreateToolBar()) {
        platform::ShowMessage(this, "Failed to create toolbar!", platform::MsgButtons::Ok,
                              platform::MsgIcon::Exclamation);
        return true;
    }
    CreateRebar();
    // 14. Anchors and notifications.
    listBusy_.store(0, std::memory_order_release);
    AddAnchor(IDC_FILE_LIST, controls::RS_STRETCH, controls::RS_STRETCH, controls::RS_STRETCH,
              controls::RS_STRETCH);
    AddAnchor(AFX_IDW_STATUS_BAR, controls::RS_STRETCH, controls::RS_STRETCH, controls::RS_MOVE,
              controls::RS_MOVE);
    list_->SetNotifyWindow(target_);
    list_->SetRowReader(std::make_shared<FileEntryRowReader>());
    connect(list_, &controls::CReportCtrl::itemsChanged, this, [this] { OnItemsChanged(); });
    connect(list_, &controls::CReportCtrl::rowRightClicked, this,
            [this](int row, QPoint pos) { ShowRowMenu(row, pos); });
    connect(list_, &controls::CReportCtrl::listDoubleClicked, this, [this](int) {
        if (list_->CountItems(controls::ITEM_SELECTED) > 0)
            OnCommand(ID_CONVERT_SELECTED);
    });
    // 15. Double buffering, info tips, full-row selection, header drag and drop.
    list_->ApplyExtendedStyle(controls::LVS_EX_DOUBLEBUFFER | controls::LVS_EX_INFOTIP |
                              controls::LVS_EX_FULLROWSELECT | controls::LVS_EX_HEADERDRAGDROP);
    list_->ApplyExplorerTheme();
    // 16. Columns with the stored layout.
    InsertColumns();
    // 17. Per-type file icons.
    list_->SetSmallImageList(typeIcons_->Images());
    // 18. Header images: blank, up, down.
    auto headerImages = std::make_shared<controls::ReportImageList>(QSize(16, 16));
    headerImages->Add(resources::LoadIcon(resources::IDI_BLANK));
    headerImages->Add(resources::LoadIcon(resources::IDI_ARROW_UP));
    headerImages->Add(resources::LoadIcon(resources::IDI_ARROW_DOWN));
    list_->SetHeaderImageList(std::move(headerImages));
    list_->EnableHeaderSort(true);
    // 19. Sort keys.
    LoadSortKeys(*list_);
    // 20. Renaming in place, and the hints of the empty list.
    list_->EnableCellEdit(true);
    list_->AddEditableColumn(COL_NAME);
    list_->EnableEmptyHints(true);
    drop_ = new FileDropTarget(
        *list_, this, [this](std::vector<std::string> paths) { AddPaths(std::move(paths)); });
    // 21. Totals.
    totals_ = {};
    loader_.reset();
    // 22. Status bar at the bottom.
    RelayoutBars();
    // 23. Placement; maximised without one. The modal run shows the window.
    SetPlacementKey(kMainWindowPlacementKey);
    bool restored = false;
    try {
        restored = PlacementStore().LoadPlacement(this, kMainWindowPlacementKey,
                                                  controls::kPositionSection);
    } catch (...) {
        PlacementStore().ApplyPlacement(this);
        restored = true;
    }
    if (!restored)
        setWindowState(windowState() | Qt::WindowMaximized);
    // 24. The engine's rings.
    engine::CreateEngineRings();
    // 25-26.
    list_->ApplyExplorerTheme();
    ShowSettingsSummary();
    initialised_ = true;
    return true;
}

void CQUIVDlg::InsertColumns() {
    const std::optional<std::vector<ColumnRecord>> stored = LoadColumnLayout(kFileColumnCount);
    const QFontMetrics metrics(list_->font());
    const QFontMetrics headerMetrics(list_->header()->font());
    // Room for a cell's margins, and for the header's sort arrow beside its title.
    const int cellPadding = 2 * list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12;
    const int arrowRoom = 16 + 4 + 16;
    for (int c = 0; c < kFileColumnCount; ++c) {
        const FileColumnInfo& info = kFileColumns[static_cast<size_t>(c)];
        int width = 0;
        if (stored) {
            width = (*stored)[static_cast<size_t>(c)].width;
        } else {
            // The widths are for an 8-point font: they grow with the real one, and
            // never leave the title or a typical cell cut off.
            width = static_cast<int>(info.defaultWidth * FontScale() + 0.5);
            width =
                std::max(width, headerMetrics.horizontalAdvance(QString::fromLatin1(info.header)) +
                                    arrowRoom);
            if (c == COL_MODIFIED)
                width = std::max(width,
                                 metrics.horizontalAdvance(QStringLiteral("0000/00/00 00:00:00")) +
                                     cellPadding);
            if (c == COL_CHANNEL)
                width = std::max(width, metrics.horizontalAdvance(QStringLiteral("2 (Stereo)")) +
                                            cellPadding);
        }
        list_->AddColumn(c, info.header,
                         info.align == ColumnAlign::Left ? controls::LVCFMT_LEFT
                                                         : controls::LVCFMT_RIGHT,
                         width);
    }
    fitColumnsToWindow_ = !stored;
    if (stored) {
        for (int c = 0; c < kFileColumnCount; ++c)
            if ((*stored)[static_cast<size_t>(c)].shown == 0)
                list_->SetColumnVisible(c, false);
    }
}

void CQUIVDlg::FitColumnsToWindow() {
    // Once, on a first start: the room the columns leave in the shown list goes
    // to Name and Path, which hold the long texts.
    if (!fitColumnsToWindow_ || !isVisible() || list_->viewport()->width() <= 0)
        return;
    fitColumnsToWindow_ = false;
    int used = 0;
    for (int c = 0; c < list_->GetColumnCount(); ++c)
        used += list_->GetColumnWidth(c);
    // Rows to come bring the vertical scroll bar: leave its room now.
    const int scrollBar = list_->verticalScrollBar()->isVisible()
                              ? 0
                              : list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    const int spare = list_->viewport()->width() - used - scrollBar - 1;
    if (spare <= 0)
        return;
    const int toName = spare * 2 / 5;
    list_->SetColumnWidth(COL_NAME, list_->GetColumnWidth(COL_NAME) + toName);
    list_->SetColumnWidth(COL_PATH, list_->GetColumnWidth(COL_PATH) + spare - toName);
}

double CQUIVDlg::FontScale() const {
    // Tahoma 8 at 96 dpi has dialog base units of 6 x 13.
    const double x = Units().BaseX() / 6.0;
    const double y = Units().BaseY() / 13.0;
    return std::max(1.0, std::max(x, y));
}

int CQUIVDlg::ScaledHeight(int pixels) const {
    return static_cast<int>(pixels * FontScale() + 0.5);
}

void CQUIVDlg::OnExit() {
    // The close request, as the title bar's close button gives it.
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

void CQUIVDlg::closeEvent(QCloseEvent* event) {
    // The process ends inside the close sequence; the event is never passed on,
    // so the dialog base does not treat it as Cancel.
    event->ignore();
    // While files are loading the window stays.
    if (Loading())
        return;
    RunCloseSequence();
}

void CQUIVDlg::RunCloseSequence() {
    if (closing_)
        return;
    // A loading worker stops adding.
    listBusy_.store(1, std::memory_order_release);
    closing_ = 1;
    engine::DeleteEngineRings();
    SaveSettings(g_settings());
    PlacementStore().SavePlacement(this, kMainWindowPlacementKey, controls::kPositionSection);
    SaveListLayout(*list_);
    platform::ProfileFlush();
    EndDialog(1);
    // Nothing else runs: no teardown, and a loading worker ends with the process.
    ProcessExitFn()(1);
}

void CQUIVDlg::OnTimer(int id) {
    if (id == kRelayoutTimer) {
        RelayoutBars();
        FitColumnsToWindow();
        KillTimer(kRelayoutTimer);
    } else if (id == kTotalsTimer) {
        KillTimer(kTotalsTimer);
        const std::string text = FileTotalsText();
        SetPane(kPaneTotals, text, text);
        statusBar_->repaint();
    }
}

void CQUIVDlg::StartTotalsTimer() {
    SetTimer(kTotalsTimer, kTotalsDelayMs);
}

void CQUIVDlg::resizeEvent(QResizeEvent* event) {
    CResizeDlg::resizeEvent(event);
    RelayoutBars();
    FirstPlacementChange();
}

void CQUIVDlg::moveEvent(QMoveEvent* event) {
    CResizeDlg::moveEvent(event);
    FirstPlacementChange();
}

void CQUIVDlg::FirstPlacementChange() {
    if (placementChanged_ || !initialised_)
        return;
    placementChanged_ = true;
    SetTimer(kRelayoutTimer, kRelayoutDelayMs);
}

void CQUIVDlg::paintEvent(QPaintEvent* event) {
    if (!painted_) {
        painted_ = true;
        RelayoutBars();
        FitColumnsToWindow();
    }
    CResizeDlg::paintEvent(event);
}

void CQUIVDlg::changeEvent(QEvent* event) {
    CResizeDlg::changeEvent(event);
    if (event->type() == QEvent::FontChange && toolBar_)
        RelayoutBars();
}

void CQUIVDlg::OnMessage(platform::Message& msg) {
    switch (msg.id) {
    case WM_INSERT_ROW_REQUEST:
        OnInsertRowRequest();
        break;
    case WM_FILE_ICON_REQUEST:
        if (auto* request = msg.PayloadAs<FileIconRequest>())
            *request->index = typeIcons_->IndexFor(request->path);
        break;
    case WM_BUSY_CAPTION:
        if (auto* request = msg.PayloadAs<BusyCaptionRequest>(); request && busy_)
            busy_->setWindowTitle(QString::fromStdString(request->caption));
        break;
    case controls::WM_REPORT_SORTED:
        OnReportSorted(static_cast<int>(msg.wParam), msg.lParam != 0);
        break;
    case controls::WM_REPORT_EDITED:
        OnCellEdited(controls::EditedCellOf(msg));
        break;
    default:
        break;
    }
}

void CQUIVDlg::OnInsertRowRequest() {
    const int at = list_->CountItems(controls::ITEM_ANY);
    const int row = list_->InsertRow(controls::LVIF_TEXT | controls::LVIF_IMAGE, at, "", 0, 0,
                                     typeIcons_->GenericIndex(), nullptr);
    if (row < 0)
        return;
    list_->SetRowData(row, NewEntry());
    currentProbeRow_ = row;
}

void CQUIVDlg::OnReportSorted(int column, bool ascending) {
    for (int c = 0; c < list_->GetColumnCount(); ++c)
        list_->SetHeaderItemImage(c, c == column ? (ascending ? 1 : 2) : 0, false);
}

} // namespace tavora::filelist
