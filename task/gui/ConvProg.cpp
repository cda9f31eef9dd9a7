#include "task/gui/ConvProg.h"

#include "controls/DialogTemplate.h"
#include "engine/Progress.h"
#include "platform/MessageBox.h"
#include "platform/Ticks.h"
#include "platform/gui/WindowMessageTarget.h"
#include "task/LaneDriver.h"
#include "task/ProgressFigures.h"
#include "task/TaskListBuilder.h"
#include "task/TaskMessages.h"
#include "task/TaskStarter.h"
#include "task/TaskTexts.h"
#include "task/gui/ConvLog.h"
#include "task/gui/ConvProgTemplate.h"
#include "task/gui/DesktopProgress.h"
#include "task/gui/LaneList.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <mutex>

namespace tavora::task {

using controls::RS_CENTER;
using controls::RS_KEEP;
using controls::RS_MOVE;
using controls::RS_NOERASE;
using controls::RS_STRETCH;
using engine::LOG_ERROR;
using engine::LOG_INFO;
using platform::Message;

namespace {

constexpr const char* kCancelQuestion = "Do You Want to Cancel?";
constexpr const char* kAbortingTitle = "Aborting, Please Wait...";
constexpr const char* kFinishedTitle = "Finished Converting";
constexpr uint32_t kCancelWaitMs = 1000;
// The lane list shows this many rows at most; more lanes scroll.
constexpr int kLaneRowsShown = 4;
// A task that took longer than this tells the desktop it has ended.
constexpr uint32_t kNotifyAfterMs = 30000;

uint32_t g_progressUpdateCount = 0;

std::mutex g_openerMutex;
CConvProg::FolderOpener g_folderOpener;

bool OpenFolder(const std::string& folder) {
    CConvProg::FolderOpener opener;
    {
        std::lock_guard lock(g_openerMutex);
        opener = g_folderOpener;
    }
    if (opener)
        return opener(folder);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

} // namespace

CConvProg::CConvProg(QWidget* parent, TaskOptions options)
    : CResizeDlg(ConvProgTemplate(), parent), state_(std::make_shared<engine::ConversionState>()),
      options_(options), outputFolder_(g_settings().outputFolder),
      desktop_(CurrentDesktopProgress()) {
    SetPlacementKey(kPlacementEntry);
    target_ =
        platform::WindowMessageTarget::Create(this, [this](Message& msg) { HandleMessage(msg); });
    state_->window = target_;

    // The lane list sits where the log begins; it shows only with several lanes.
    auto* lanes = new LaneList(this);
    controls::SetControlId(lanes, IDC_LANES);
    lanes->hide();

    // Neither Escape nor Enter may close the window or press a button, wherever
    // the focus is. No button is a default button either.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    for (auto* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

CConvProg::~CConvProg() {
    // A window that goes while its task runs stops it; workers that outlive the
    // bounded waits keep their own references to the state.
    if (state_->Running()) {
        state_->Stop();
        WaitForTaskThreads(*state_, kCancelWaitMs);
    }
    EndDesktopProgress();
    target_->Close();
    // A window that never opened (no job) has no placement worth keeping, and must
    // not overwrite the one stored.
    if (!opened_)
        SetPlacementKey("");
    DestroyWindow(); // saves the placement while the whole window still exists
}

size_t CConvProg::FillTasks(const TaskRowSource& rows, bool selectedOnly,
                            const EncoderSettings& settings) {
    outputFolder_ = settings.outputFolder;
    return BuildTaskList(*state_, rows, selectedOnly, settings);
}

CConvLog* CConvProg::Log() const {
    return ItemAs<CConvLog>(IDC_LOG);
}

LaneList* CConvProg::LaneRows() const {
    return ItemAs<LaneList>(IDC_LANES);
}

void CConvProg::AddLogLine(const std::string& text, int level) {
    Log()->AddLogLine(text, level);
}

void CConvProg::ClearLog() {
    Log()->ClearLog();
}

CConvProg::FolderOpener CConvProg::SetFolderOpener(FolderOpener opener) {
    std::lock_guard lock(g_openerMutex);
    std::swap(g_folderOpener, opener);
    return opener;
}

uint32_t CConvProg::ProgressUpdateCount() {
    return g_progressUpdateCount;
}

bool CConvProg::OnInitDialog() {
    CResizeDlg::OnInitDialog();
    opened_ = true;
    // Icon 128, the program's own; the application's icon where it is not built in.
    if (QFile::exists(":/icons/tavora.svg"))
        setWindowIcon(QIcon(":/icons/tavora.svg"));

    // StartTask (below) makes this task the engine's and clears its flags and
    // counters; until then nothing runs.
    state_->paused.store(0, std::memory_order_release);
    state_->running.store(0, std::memory_order_release);
    for (int id : {IDC_BAR_CURRENT, IDC_BAR_OVERALL}) {
        auto* bar = ItemAs<QProgressBar>(id);
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    state_->ResetCounters();
    state_->currentIndex.store(0, std::memory_order_release);
    // Until the task stamps its own start, times count from now: a tenth message
    // before the first job (the opening one, say) shows no time since the boot.
    const uint32_t now = platform::TickCount();
    state_->taskStartTick.store(now, std::memory_order_release);
    state_->fileStartTick.store(now, std::memory_order_release);

    Log()->Prepare();
    NameControls();

    for (int id : {IDC_GROUP_CURRENT, IDC_GROUP_OVERALL, IDC_BAR_CURRENT, IDC_BAR_OVERALL})
        AddAnchor(id, RS_STRETCH, RS_STRETCH, RS_KEEP, RS_KEEP);
    for (int id : {IDC_CLEAR, IDC_PAUSE, IDC_CANCEL})
        AddAnchor(id, RS_CENTER, RS_CENTER, RS_MOVE, RS_MOVE, 0, 1.0);
    for (int id : {IDC_DONE_CURRENT_PROMPT, IDC_DONE_OVERALL_PROMPT, IDC_SPEED_CURRENT_PROMPT,
                   IDC_SPEED_OVERALL_PROMPT, IDC_ELAPSED_CURRENT_PROMPT, IDC_ELAPSED_OVERALL_PROMPT,
                   IDC_ETA_CURRENT_PROMPT, IDC_ETA_OVERALL_PROMPT})
        AddAnchor(id, RS_CENTER, RS_CENTER, RS_KEEP, RS_KEEP, 0, 1.0);
    AddAnchor(IDC_DONE_CURRENT, RS_CENTER, RS_CENTER, RS_KEEP, RS_KEEP, RS_NOERASE, 1.0);
    MatchGroupFill();
    for (int id : {IDC_DONE_OVERALL, IDC_SPEED_CURRENT, IDC_SPEED_OVERALL, IDC_ELAPSED_CURRENT,
                   IDC_ELAPSED_OVERALL, IDC_ETA_CURRENT, IDC_ETA_OVERALL})
        AddAnchor(id, RS_CENTER, RS_CENTER, RS_KEEP, RS_KEEP, 0, 1.0);
    for (int id : {IDC_SOURCE, IDC_DESTINATION})
        AddAnchor(id, RS_STRETCH, RS_STRETCH, RS_KEEP, RS_KEEP, 0, 1.0);
    AddAnchor(IDC_LOG, RS_STRETCH, RS_STRETCH, RS_STRETCH, RS_STRETCH, 0, 1.0);

    // Keys go to the buttons first, not to the log, whose focus frame would look
    // like a chosen line.
    ItemAs<QWidget>(IDC_PAUSE)->setFocus();

    try {
        PlacementStore().LoadPlacement(this, kPlacementEntry, controls::kPositionSection);
    } catch (...) {
        PlacementStore().ApplyPlacement(this);
    }

    target_->Post(Message(engine::WM_CONV_PROGRESS, 0, 0,
                          std::make_unique<engine::ProgressPayload>(0.0f, 0.0f)));
    const size_t jobs = state_->tasks.size();
    lanes_ = static_cast<unsigned>(
        std::min<size_t>(LanesFromSetting(g_settings().lanes), std::max<size_t>(jobs, 1)));
    if (!StartTask(state_, options_, lanes_))
        AddLogLine("Fail to start the converting thread.", LOG_ERROR);
    return true;
}

void CConvProg::HandleMessage(Message& msg) {
    switch (msg.id) {
    case engine::WM_CONV_PROGRESS:
        if (auto* p = msg.PayloadAs<engine::ProgressPayload>())
            OnConvProgress(p->current, p->overall);
        break;
    case engine::WM_CONV_LOG:
        if (auto* p = msg.PayloadAs<engine::LogPayload>())
            AddLogLine(p->text, static_cast<int>(msg.lParam));
        break;
    case WM_CONV_JOB_END: {
        const auto result = static_cast<JobResult>(msg.lParam);
        if (IsConverted(result))
            ++jobsOk_;
        else if (result == JobResult::Failed)
            ++jobsFailed_;
        else if (result == JobResult::Skipped)
            ++jobsSkipped_;
        break;
    }
    case engine::WM_CONV_FINISHED:
        OnConvFinished(msg.PayloadAs<TaskFiguresPayload>());
        break;
    case WM_CONV_STOPPED:
        OnConvStopped(msg.PayloadAs<TaskFiguresPayload>());
        break;
    case WM_CONV_LANES:
        if (auto* p = msg.PayloadAs<LanesPayload>())
            ShowLanes(*p);
        break;
    case WM_CONV_START_TIMER:
        SetTimer(static_cast<int>(msg.wParam), static_cast<int>(msg.lParam));
        break;
    case WM_CONV_SET_TITLE:
        if (auto* p = msg.PayloadAs<TextPayload>())
            setWindowTitle(QString::fromStdString(p->text));
        break;
    case WM_CONV_SET_PATHS:
        if (auto* p = msg.PayloadAs<JobPathsPayload>()) {
            SetPath(IDC_SOURCE, p->source);
            SetPath(IDC_DESTINATION, p->destination);
            // A new file starts at nothing done; the last file's full bar would say
            // otherwise until its first report, or for good when it fails at once.
            SetLabel(IDC_DONE_CURRENT, FormatPercent(0.0f));
            ItemAs<QProgressBar>(IDC_BAR_CURRENT)->setValue(0);
        }
        break;
    default:
        break;
    }
    // The payload goes with the message.
}

void CConvProg::SetLabel(int id, const std::string& text) {
    ItemAs<QLabel>(id)->setText(QString::fromStdString(text));
}

void CConvProg::OnConvProgress(float current, float overall) {
    if (!state_->Running())
        return;
    ++g_progressUpdateCount;
    current = LimitPercent(current);
    overall = LimitPercent(overall);
    SetLabel(IDC_DONE_CURRENT, FormatPercent(current));
    SetLabel(IDC_DONE_OVERALL, FormatPercent(overall));
    ItemAs<QProgressBar>(IDC_BAR_OVERALL)->setValue(static_cast<int>(overall));
    ItemAs<QProgressBar>(IDC_BAR_CURRENT)->setValue(static_cast<int>(current));
    ShowDesktopProgress(overall);
    if (g_progressUpdateCount % 10 != 0)
        return;

    const uint32_t now = platform::TickCount();
    const float fileElapsed =
        static_cast<float>(now - state_->fileStartTick.load(std::memory_order_acquire)) / 1000.0f;
    const float taskElapsed =
        static_cast<float>(now - state_->taskStartTick.load(std::memory_order_acquire)) / 1000.0f;
    if (fileElapsed <= 0.1f)
        return;
    SetLabel(IDC_ELAPSED_CURRENT, FormatHMS(fileElapsed));
    if (current > 0)
        SetLabel(IDC_ETA_CURRENT, FormatHMS(RemainingSeconds(current, fileElapsed)));
    SetLabel(IDC_ELAPSED_OVERALL, FormatHMS(taskElapsed));
    if (overall > 0)
        SetLabel(IDC_ETA_OVERALL, FormatHMS(RemainingSeconds(overall, taskElapsed)));
    SetLabel(IDC_SPEED_CURRENT,
             FormatSpeed(state_->fileSeconds.load(std::memory_order_acquire) / fileElapsed));
    SetLabel(IDC_SPEED_OVERALL,
             FormatSpeed(state_->overallSeconds.load(std::memory_order_acquire) / taskElapsed));
}

void CConvProg::OnConvFinished(const TaskFiguresPayload* figures) {
    state_->Stop();
    SetLabel(IDC_DONE_CURRENT, "100.00%");
    ItemAs<QProgressBar>(IDC_BAR_CURRENT)->setValue(100);
    SetLabel(IDC_ETA_CURRENT, "00:00:00");
    SetLabel(IDC_DONE_OVERALL, "100.00%");
    ItemAs<QProgressBar>(IDC_BAR_OVERALL)->setValue(100);
    SetLabel(IDC_ETA_OVERALL, "00:00:00");
    ShowFinalFigures(figures);
    HideLanes();
    ItemAs<QAbstractButton>(IDC_PAUSE)->setEnabled(true);
    SetButtonText(IDC_PAUSE, "Open Dir");
    SetButtonText(IDC_CANCEL, "Finish");
    setWindowTitle(kFinishedTitle);
    // A task that went on past a failed file is finished, but not "all done":
    // the summary above says what failed.
    if (jobsFailed_ == 0)
        AddLogLine(kFinishedText, LOG_INFO);
    EndDesktopProgress();
    NotifyIfUnseen();
}

void CConvProg::OnConvStopped(const TaskFiguresPayload* figures) {
    // The parts done, the times and the speeds become the final ones, and the
    // output folder can be opened now.
    if (figures) {
        const float current = LimitPercent(figures->filePercent);
        SetLabel(IDC_DONE_CURRENT, FormatPercent(current));
        ItemAs<QProgressBar>(IDC_BAR_CURRENT)->setValue(static_cast<int>(current));
    }
    const float overall = LimitPercent(engine::OverallPercent(*state_));
    SetLabel(IDC_DONE_OVERALL, FormatPercent(overall));
    ItemAs<QProgressBar>(IDC_BAR_OVERALL)->setValue(static_cast<int>(overall));
    ShowFinalFigures(figures);
    HideLanes();
    EndDesktopProgress();
    if (state_->Cancelled())
        return; // the window is closing: its buttons stay disabled
    ItemAs<QAbstractButton>(IDC_PAUSE)->setEnabled(true);
    SetButtonText(IDC_PAUSE, "Open Dir");
}

void CConvProg::ShowFinalFigures(const TaskFiguresPayload* figures) {
    TaskFiguresPayload now;
    if (!figures) {
        // Told of the end without figures: the counters as they stand.
        const uint32_t tick = platform::TickCount();
        now.taskSeconds =
            static_cast<float>(tick - state_->taskStartTick.load(std::memory_order_acquire)) /
            1000.0f;
        now.taskAudioSeconds = state_->overallSeconds.load(std::memory_order_acquire);
        now.fileSeconds =
            static_cast<float>(tick - state_->fileStartTick.load(std::memory_order_acquire)) /
            1000.0f;
        now.fileAudioSeconds = state_->fileSeconds.load(std::memory_order_acquire);
        figures = &now;
    }
    const auto show = [this](int elapsedId, int speedId, float seconds, float audio) {
        SetLabel(elapsedId, FormatElapsed(seconds));
        if (seconds > 0.0f)
            SetLabel(speedId, FormatSpeed(audio / seconds));
    };
    show(IDC_ELAPSED_CURRENT, IDC_SPEED_CURRENT, figures->fileSeconds, figures->fileAudioSeconds);
    show(IDC_ELAPSED_OVERALL, IDC_SPEED_OVERALL, figures->taskSeconds, figures->taskAudioSeconds);
}

void CConvProg::ShowLanes(const LanesPayload& lanes) {
    if (lanes_ <= 1 || !state_->Running())
        return;
    LaneList* list = LaneRows();
    list->SetRows(lanes.rows);
    if (list->isHidden()) {
        // The list takes the top of the log's place.
        QWidget* log = Log();
        const QRect area = log->geometry();
        logTop_ = area.top();
        const int rows = std::min(static_cast<int>(lanes_), kLaneRowsShown);
        const int height = list->HeightForRows(rows);
        const int gap = std::max(2, height / (4 * rows));
        list->setGeometry(area.left(), area.top(), area.width(), height);
        log->setGeometry(area.left(), area.top() + height + gap, area.width(),
                         area.height() - height - gap);
        AddAnchor(IDC_LANES, RS_STRETCH, RS_STRETCH, RS_KEEP, RS_KEEP, 0, 1.0);
        AddAnchor(IDC_LOG, RS_STRETCH, RS_STRETCH, RS_STRETCH, RS_STRETCH, 0, 1.0);
        list->show();
    }
}

void CConvProg::HideLanes() {
    LaneList* list = LaneRows();
    if (list->isHidden())
        return;
    list->hide();
    // The log has its whole place back.
    QWidget* log = Log();
    const QRect area = log->geometry();
    log->setGeometry(area.left(), logTop_, area.width(), area.bottom() - logTop_ + 1);
    AddAnchor(IDC_LOG, RS_STRETCH, RS_STRETCH, RS_STRETCH, RS_STRETCH, 0, 1.0);
}

void CConvProg::SetButtonText(int id, const char* text) {
    auto* button = ItemAs<QAbstractButton>(id);
    button->setText(text);
    button->setAccessibleName(text);
}

void CConvProg::NameControls() {
    // Every control is named by its label, or by its own text; a figure is
    // described by its group too, as each prompt shows twice.
    for (auto* label : findChildren<QLabel*>())
        label->setAccessibleName(label->text());
    for (auto* button : findChildren<QAbstractButton*>())
        button->setAccessibleName(button->text());
    for (auto* group : findChildren<QGroupBox*>())
        group->setAccessibleName(group->title());
    const struct {
        int prompt, value, group;
    } figures[] = {
        {IDC_DONE_CURRENT_PROMPT, IDC_DONE_CURRENT, IDC_GROUP_CURRENT},
        {IDC_SPEED_CURRENT_PROMPT, IDC_SPEED_CURRENT, IDC_GROUP_CURRENT},
        {IDC_ELAPSED_CURRENT_PROMPT, IDC_ELAPSED_CURRENT, IDC_GROUP_CURRENT},
        {IDC_ETA_CURRENT_PROMPT, IDC_ETA_CURRENT, IDC_GROUP_CURRENT},
        {IDC_DONE_OVERALL_PROMPT, IDC_DONE_OVERALL, IDC_GROUP_OVERALL},
        {IDC_SPEED_OVERALL_PROMPT, IDC_SPEED_OVERALL, IDC_GROUP_OVERALL},
        {IDC_ELAPSED_OVERALL_PROMPT, IDC_ELAPSED_OVERALL, IDC_GROUP_OVERALL},
        {IDC_ETA_OVERALL_PROMPT, IDC_ETA_OVERALL, IDC_GROUP_OVERALL},
        {IDC_SOURCE_PROMPT, IDC_SOURCE, -1},
        {IDC_DESTINATION_PROMPT, IDC_DESTINATION, -1},
    };
    for (const auto& f : figures) {
        auto* value = ItemAs<QWidget>(f.value);
        value->setAccessibleName(ItemAs<QLabel>(f.prompt)->text());
        if (f.group >= 0)
            value->setAccessibleDescription(ItemAs<QGroupBox>(f.group)->title());
    }
    ItemAs<QWidget>(IDC_BAR_CURRENT)
        ->setAccessibleName(ItemAs<QGroupBox>(IDC_GROUP_CURRENT)->title());
    ItemAs<QWidget>(IDC_BAR_OVERALL)
        ->setAccessibleName(ItemAs<QGroupBox>(IDC_GROUP_OVERALL)->title());
    Log()->setAccessibleName(QStringLiteral("Conversion log"));
}

void CConvProg::OnCommand(int id) {
    switch (id) {
    case IDC_PAUSE:
        OnPauseOrOpenDir();
        break;
    case IDC_CANCEL:
        OnCancel();
        break;
    case IDC_CLEAR:
        ClearLog();
        break;
    default:
        break; // OK (1) is no button here: it never ends the window
    }
}

void CConvProg::OnPauseOrOpenDir() {
    if (state_->Running()) {
        const bool pause = !state_->Paused();
        state_->paused.store(pause ? 1 : 0, std::memory_order_release);
        SetButtonText(IDC_PAUSE, pause ? "Resume" : "Pause");
        return;
    }
    if (!OpenFolder(outputFolder_))
        AddLogLine("Unable to open the folder " + outputFolder_ + ".", LOG_ERROR);
}

void CConvProg::OnCancel() {
    if (!state_->Running()) {
        EndDesktopProgress();
        EndDialog(0);
        return;
    }
    // The encoder holds while the question is open.
    const bool wasPaused = state_->Paused();
    state_->paused.store(1, std::memory_order_release);
    const auto answer = platform::ShowMessage(this, kCancelQuestion, platform::MsgButtons::YesNo);
    if (answer != platform::MsgResult::Yes) {
        // Back to where it was: a conversion paused by the user stays paused.
        state_->paused.store(wasPaused ? 1 : 0, std::memory_order_release);
        return;
    }
    state_->Cancel();
    ItemAs<QAbstractButton>(IDC_PAUSE)->setEnabled(false);
    ItemAs<QAbstractButton>(IDC_CANCEL)->setEnabled(false);
    setWindowTitle(kAbortingTitle);
    repaint();
    WaitForTaskThreads(*state_, kCancelWaitMs);
    // The lines the task posted meanwhile (the partial files it names) reach the log.
    QCoreApplication::sendPostedEvents();
    EndDesktopProgress();
    EndDialog(0);
}

void CConvProg::OnTimer(int id) {
    if (id != static_cast<int>(kLogTimerId))
        return;
    if (state_->Running()) {
        Log()->FitDescription();
    } else {
        KillTimer(id);
        EndDesktopProgress(); // the task has ended, finished or not
    }
}

bool CConvProg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return CResizeDlg::eventFilter(watched, event);
}

void CConvProg::SetPath(int id, const std::string& path) {
    auto* label = ItemAs<QLabel>(id);
    label->setProperty("fullText", QString::fromStdString(path));
    label->setToolTip(QString::fromStdString(path));
    ElidePaths();
}

void CConvProg::ElidePaths() {
    // A long path keeps its start and its file name.
    for (int id : {IDC_SOURCE, IDC_DESTINATION}) {
        auto* label = ItemAs<QLabel>(id);
        const QString full = label->property("fullText").toString();
        label->setText(label->fontMetrics().elidedText(full, Qt::ElideMiddle, label->width()));
    }
}

void CConvProg::MatchGroupFill() {
    // The label that the background erase leaves out fills its own background, and
    // it lies on a group box that styles may shade: fill it with the shade found
    // there, so it shows no patch of the plain window colour.
    auto* label = ItemAs<QWidget>(IDC_DONE_CURRENT);
    auto* group = ItemAs<QWidget>(IDC_GROUP_CURRENT);
    const QImage picture = group->grab().toImage();
    const QPoint inside = group->mapFrom(this, label->geometry().bottomRight()) + QPoint(4, 0);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, picture.valid(inside)
                                           ? picture.pixelColor(inside)
                                           : group->palette().color(QPalette::Window));
    label->setPalette(palette);
}

void CConvProg::changeEvent(QEvent* event) {
    CResizeDlg::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        MatchGroupFill();
}

void CConvProg::resizeEvent(QResizeEvent* event) {
    CResizeDlg::resizeEvent(event);
    ElidePaths();
}

void CConvProg::ShowDesktopProgress(float overall) {
    const int percent = static_cast<int>(overall);
    if (percent == desktopPercent_)
        return;
    desktopPercent_ = percent;
    desktop_->SetProgress(percent / 100.0);
}

void CConvProg::EndDesktopProgress() {
    if (desktopPercent_ < 0)
        return;
    desktopPercent_ = -1;
    desktop_->ClearProgress();
}

void CConvProg::NotifyIfUnseen() {
    const uint32_t elapsedMs =
        platform::TickCount() - state_->taskStartTick.load(std::memory_order_acquire);
    if (elapsedMs <= kNotifyAfterMs || isActiveWindow())
        return;
    const std::string time = FormatHMS(elapsedMs / 1000.0);
    // The numbers of the log's summary line.
    std::string body = engine::FormatText("%d file%s converted", jobsOk_, jobsOk_ == 1 ? "" : "s");
    if (jobsSkipped_ > 0)
        body += engine::FormatText(", %d skipped (already converted)", jobsSkipped_);
    if (jobsFailed_ > 0)
        body += engine::FormatText(", %d failed", jobsFailed_);
    body +=
        engine::FormatText("%s in %s.", jobsSkipped_ + jobsFailed_ > 0 ? "," : "", time.c_str());
    desktop_->Notify(kFinishedTitle, body);
}

} // namespace tavora::task
