#pragma once

#include "controls/ResizeDlg.h"
#include "engine/ConversionState.h"
#include "platform/Message.h"
#include "settings/EncoderSettings.h"
#include "task/TaskOptions.h"
#include "task/TaskRowSource.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace tavora::platform {
class WindowMessageTarget;
}

namespace tavora::task {

class CConvLog;
class DesktopProgress;
class LaneList;
struct LanesPayload;
struct TaskFiguresPayload;

// The progress window: a modal, resizable dialog that owns one conversion task,
// starts it when it opens and shows the current file's and the whole task's
// progress, speed and times, the current paths and the conversion log. Pause,
// Resume and Cancel act on the task; after the finish, "Open Dir" opens the
// output folder and "Finish" closes the window.
//
// A conversion command opens it like this:
//
//     CConvProg window(mainWindow);
//     if (window.FillTasks(rows, selectedOnly) > 0)
//         window.DoModal();
//
// FillTasks builds the job list (BuildTaskList) before the window is shown, and
// DoModal returns once the window was closed; the window is then discarded.
// Destroying the window stops a task that still runs.
class CConvProg : public controls::CResizeDlg {
    Q_OBJECT

public:
    // The profile entry of the window's placement in section "Position".
    static constexpr const char* kPlacementEntry = "{104A7F6F-FFA3-4293-B808-9578D46FEC55}";

    // options: how the task runs (the pause before the first job, worker waits).
    explicit CConvProg(QWidget* parent = nullptr, TaskOptions options = {});
    ~CConvProg() override;

    // Builds the jobs from the usable rows (only the selected ones when
    // selectedOnly is set) and the overall total; the output folder is created
    // when missing. Returns the number of jobs: with none, do not run the window.
    size_t FillTasks(const TaskRowSource& rows, bool selectedOnly,
                     const EncoderSettings& settings = g_settings());

    // The task's state shared with the engine (running, paused, counters, jobs).
    const std::shared_ptr<engine::ConversionState>& State() const { return state_; }
    CConvLog* Log() const;

    // Appends a line to the log, and removes every line.
    void AddLogLine(const std::string& text, int level);
    void ClearLog();

    // How "Open Dir" opens a folder; true when it was opened. The default asks
    // the desktop (QDesktopServices). Returns the previous one.
    using FolderOpener = std::function<bool(const std::string& folder)>;
    static FolderOpener SetFolderOpener(FolderOpener opener);

    // Progress messages handled while running, over the program's life.
    static uint32_t ProgressUpdateCount();

    // The lanes the task runs (from the Lanes setting, at most one per job);
    // known once the window has started its task.
    unsigned Lanes() const { return lanes_; }
    LaneList* LaneRows() const;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;
    void OnTimer(int id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void HandleMessage(platform::Message& msg);
    void OnConvProgress(float current, float overall);
    void OnConvFinished(const TaskFiguresPayload* figures);
    void OnConvStopped(const TaskFiguresPayload* figures);
    void ShowFinalFigures(const TaskFiguresPayload* figures);
    void ShowLanes(const LanesPayload& lanes);
    void HideLanes();
    void SetButtonText(int id, const char* text);
    void NameControls();
    void OnPauseOrOpenDir();
    void OnCancel();
    void SetLabel(int id, const std::string& text);
    void SetPath(int id, const std::string& path);
    void ElidePaths();
    void MatchGroupFill();
    void ShowDesktopProgress(float overall);
    void EndDesktopProgress();
    void NotifyIfUnseen();

    std::shared_ptr<engine::ConversionState> state_;
    std::shared_ptr<platform::WindowMessageTarget> target_;
    TaskOptions options_;
    std::string outputFolder_;
    std::shared_ptr<DesktopProgress> desktop_;
    int desktopPercent_ = -1; // shown on the task-bar entry; -1 for none
    bool opened_ = false;     // initialised, so shown
    unsigned lanes_ = 1;
    int logTop_ = -1; // the log's top edge without the lane list
    int jobsOk_ = 0;
    int jobsFailed_ = 0;
    int jobsSkipped_ = 0;
};

} // namespace tavora::task
