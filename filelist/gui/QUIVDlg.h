#pragma once

#include "controls/ReportDefs.h"
#include "controls/ResizeDlg.h"
#include "filelist/FileEntry.h"
#include "filelist/FileTotals.h"
#include "platform/MessageTarget.h"

#include <QKeyCombination>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class QWidget;

namespace tavora::platform {
class WindowMessageTarget;
class WorkerThread;
} // namespace tavora::platform

namespace tavora::controls {
class CProcessing;
class CReportCtrl;
} // namespace tavora::controls

namespace tavora::filelist {

class FileDropTarget;
class FileTypeIcons;
class MainWindowFiles;

// The program's main window: the file list between a toolbar at the top and a
// three-pane status bar at the bottom. The application runs it modally; its
// close sequence saves the settings, the placement and the list layout, and
// ends the process with exit code 1.
//
// Commands that later parts of the program fill in are the On... slots below;
// each is reached from its toolbar button, key or menu item already.
class CQUIVDlg : public controls::CResizeDlg {
    Q_OBJECT

public:
    // Template 102.
    static controls::DialogTemplate Template();

    explicit CQUIVDlg(QWidget* parent = nullptr);
    ~CQUIVDlg() override;

    // The main window of this process while it exists (the mark a second start
    // looks for), else null.
    static CQUIVDlg* InstanceWindow();

    // How the close sequence ends the process; _exit by default. Tests replace it.
    using ProcessExit = std::function<void(int code)>;
    static void SetProcessExit(ProcessExit exit);

    controls::CReportCtrl* List() const { return list_; }
    QToolBar* ToolBar() const { return toolBar_; }
    QWidget* Rebar() const { return rebar_; }
    QStatusBar* StatusBar() const { return statusBar_; }
    std::string PaneText(int pane) const;
    std::string PaneToolTip(int pane) const;
    QMenu* RowMenu() const { return rowMenu_; }
    controls::CProcessing* BusyDialog() const { return busy_; }
    FileTypeIcons& TypeIcons() const { return *typeIcons_; }
    // Takes files and folders dropped on the list; null before the initialisation.
    FileDropTarget* DropTarget() const { return drop_; }
    platform::TargetRef Target() const;
    // The command a key of accelerator table 155 (or F1) stands for; 0 for none.
    int AcceleratorCommand(QKeyCombination key) const;

    // Running totals; the loading worker raises them, removals lower them.
    FileTotals& Totals() { return totals_; }
    std::atomic<int>& ListBusyFlag() { return listBusy_; }
    bool Closing() const { return closing_; }
    int CurrentProbeRow() const { return currentProbeRow_; }

    // The FileEntry of a new row, owned by this window until FreeEntry.
    FileEntry* NewEntry();
    void FreeEntry(FileEntry* entry);

    std::string FileTotalsText() const;
    std::string SelectionSummaryText() const;
    // After rows were removed: totals, bands without the sort column, selection.
    void RefreshAfterRemoval();
    // Pane 2 and its tooltip: two blanks and the settings summary.
    void ShowSettingsSummary();
    // Puts toolbar, list and status bar in place for the client size.
    void RelayoutBars();
    // Timer 2: the totals pane is refreshed 100 ms from now.
    void StartTotalsTimer();

    // Adding files and the file commands; whether a loading worker still runs.
    MainWindowFiles& Files();
    bool Loading() const;
    // Adds files and folders (absolute paths, as the file system spells them)
    // like a drop: folders walked, files added, through the loading worker; after
    // the load in progress when there is one. done, when given, runs once the
    // load that took them has ended; LoadFinished is emitted after every load.
    void AddPaths(std::vector<std::string> paths, std::function<void()> done = {});

    // Runs a command as its button, key or menu item does.
    void OnCommand(int id) override;
    // The row menu for the focused selected row, opened from the keyboard.
    bool OpenRowMenuFromKeyboard();

signals:
    // A load has ended: its rows are in the list, sorted, and the totals shown.
    void LoadFinished();

public slots:
    // Filled in by the commands' own parts of the program. Add, the file
    // commands and the conversions are in QUIVDlgFiles.cpp.
    virtual void OnAddFiles();
    virtual void OnAddFolder();
    virtual void OnConvertAll();
    virtual void OnConvertSelected();
    virtual void OnOptions();
    virtual void OnAbout();
    virtual void OnOpenFile();
    virtual void OnFileProperties();
    virtual void OnRenameFile();
    virtual void OnRemoveSelected();
    virtual void OnRemoveAll();
    virtual void OnSelectAll();
    void OnExit();

protected:
    bool OnInitDialog() override;
    void OnTimer(int id) override;
    // An in-place edit changed a cell (WM_REPORT_EDITED).
    virtual void OnCellEdited(const controls::ReportEditedCell& cell);

    // Steps of the initialisation that can fail; false stops it with the
    // step's message.
    virtual bool CreateStatusBar();
    virtual bool CreateToolBar();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class MainWindowFiles; // sets the status panes

    void OnMessage(platform::Message& msg);
    void OnReportSorted(int column, bool ascending);
    void OnInsertRowRequest();
    void OnItemsChanged();
    void ShowRowMenu(int row, QPoint globalPos);
    void RunCloseSequence();
    void CreateRebar();
    void InsertColumns();
    void SetPaneEdges();
    void SetPane(int pane, const std::string& text, const std::string& tip);
    bool HandleKey(QKeyEvent* key);
    bool OwnsWidget(const QObject* object) const;
    // The factor that turns the layout's 96-dpi, 8-point pixel sizes into this
    // desktop's, from the dialog font's metrics.
    double FontScale() const;
    int ScaledHeight(int pixels) const;
    void FirstPlacementChange();
    void FitColumnsToWindow();

    int closing_ = 0;
    controls::CReportCtrl* list_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* panes_[3] = {nullptr, nullptr, nullptr};
    QToolBar* toolBar_ = nullptr;
    QWidget* rebar_ = nullptr;
    QMenu* rowMenu_ = nullptr;
    controls::CProcessing* busy_ = nullptr;
    std::unique_ptr<FileTypeIcons> typeIcons_;
    FileDropTarget* drop_ = nullptr; // a child of the list
    std::shared_ptr<platform::WindowMessageTarget> target_;
    // Adding files and the file commands; they own the list-busy flag, which
    // a loading worker may read until it has ended.
    std::unique_ptr<MainWindowFiles> files_;
    std::atomic<int>& listBusy_;
    std::shared_ptr<platform::WorkerThread> loader_;
    FileTotals totals_;
    int currentProbeRow_ = -1;
    std::map<const FileEntry*, std::unique_ptr<FileEntry>> entries_;
    std::map<int, int> accelerators_; // QKeyCombination::toCombined() -> command
    bool painted_ = false;
    bool fitColumnsToWindow_ = false; // no stored layout: Name and Path share the room left
    bool placementChanged_ = false;
    bool initialised_ = false;
};

} // namespace tavora::filelist
