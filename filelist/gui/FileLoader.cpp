#include "filelist/gui/FileLoader.h"

#include "controls/FolderDialog.h"
#include "controls/ProcessFlags.h"
#include "controls/Processing.h"
#include "controls/ReportCtrl.h"
#include "controls/ReportGuiCaller.h"
#include "filelist/FileEntry.h"
#include "filelist/gui/DialogFolder.h"
#include "filelist/gui/FileDialog.h"
#include "filelist/gui/FileListHost.h"
#include "filelist/gui/LoadBatch.h"
#include "platform/MessageBox.h"
#include "platform/WorkerThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <mutex>
#include <sys/stat.h>

namespace tavora::filelist {
namespace {

// A batch goes to the list when it holds this many rows, or when this long has
// passed since the last one: the list fills visibly and the busy caption
// follows the files, while a cross-thread call costs little per row.
constexpr int kBatchRows = 64;
constexpr auto kBatchInterval = std::chrono::milliseconds(30);
// OnAddFiles waits this long for the previous worker.
constexpr int kPreviousWorkerWaitMs = 500;
constexpr int kPaneSelection = 1;

// Handles events (but no user input) until worker ends or timeoutMs passed.
bool WaitHandlingEvents(const platform::WorkerThread& worker, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!worker.Finished()) {
        if (timeoutMs >= 0 && timer.elapsed() >= timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
        worker.Wait(1);
    }
    return true;
}

} // namespace

struct CFileLoader::Shared {
    std::atomic<int> listBusy{0};
    std::atomic<bool> abandoned{false};
    std::shared_ptr<controls::ReportGuiCaller> gui;
    // Rows the worker has read and the list has not taken yet. The worker adds
    // each finished row under the lock; the GUI thread takes them all at once,
    // at a flush or before a bulk command.
    std::mutex pendingMutex;
    LoadBatch pending;
    std::string reading; // the file the worker reads now; under pendingMutex
    // A call to take the pending rows is on its way to the GUI thread.
    std::atomic<bool> takePosted{false};
    // The list refused a row: the run ends.
    std::atomic<bool> listGone{false};
};

std::string LoadNoticeText(int alreadyListed, int unreadableFolders) {
    std::string text;
    if (alreadyListed > 0)
        text = alreadyListed == 1
                   ? "1 file was already in the list"
                   : std::to_string(alreadyListed) + " files were already in the list";
    if (unreadableFolders > 0) {
        if (!text.empty())
            text += "; ";
        text += unreadableFolders == 1
                    ? "1 folder could not be read"
                    : std::to_string(unreadableFolders) + " folders could not be read";
    }
    return text;
}

CFileLoader::CFileLoader(FileListHost& host, QObject* parent)
    : QObject(parent), host_(host), shared_(std::make_shared<Shared>()), stager_(StageFile) {
    shared_->gui = std::make_shared<controls::ReportGuiCaller>(this);
}

CFileLoader::~CFileLoader() {
    // The worker's calls to the GUI thread fail from here on; it ends after its
    // current file and frees what it shares with us.
    shared_->abandoned.store(true, std::memory_order_release);
    shared_->listBusy.store(0, std::memory_order_release);
    shared_->gui->Close();
    if (worker_)
        worker_->Wait(kPreviousWorkerWaitMs);
}

std::atomic<int>& CFileLoader::ListBusyFlag() {
    return shared_->listBusy;
}

void CFileLoader::SetFileStager(FileStager stager) {
    stager_ = stager ? std::move(stager) : FileStager(StageFile);
}

bool CFileLoader::IsLoading() const {
    return worker_ && !worker_->Finished();
}

bool CFileLoader::WaitUntilIdle(int timeoutMs) {
    return !worker_ || WaitHandlingEvents(*worker_, timeoutMs);
}

void CFileLoader::StopRunningLoad() {
    // A run that is still adding stops after its current file.
    shared_->listBusy.store(0, std::memory_order_release);
    if (worker_ && WaitHandlingEvents(*worker_, kPreviousWorkerWaitMs))
        worker_.reset();
}

void CFileLoader::OnAddFiles() {
    StopRunningLoad();
    OpenFilesRequest request{kAddFilesTitle, kOggFileFilter, kOggDefaultSuffix};
    auto paths = RunOpenFilesDialog(host_.Window(), request);
    if (!paths)
        return; // cancelled: nothing changes
    LoadFiles(std::move(*paths));
}

void CFileLoader::OnAddFolder() {
    StopRunningLoad();
    controls::CFolderDialog dialog(kAddFolderTitle, DialogStartFolder(), host_.Window(),
                                   controls::kBrowseOnlyFileSystemFolders |
                                       controls::kBrowseNewDialogStyle |
                                       controls::kBrowseMultipleFolders);
    if (dialog.DoModal() != controls::CFolderDialog::kResultOk)
        return; // cancelled: nothing changes
    // The folder above the chosen one: the next pick is often its sibling.
    if (const auto& chosen = dialog.SelectedPaths(); !chosen.empty())
        RememberDialogFolder(ParentFolder(chosen.front()));
    LoadFiles(dialog.SelectedPaths());
}

void CFileLoader::AddPaths(std::vector<std::string> paths, std::function<void()> done) {
    if (openRuns_ > 0) {
        queued_.insert(queued_.end(), std::make_move_iterator(paths.begin()),
                       std::make_move_iterator(paths.end()));
        if (done)
            queuedDone_.push_back(std::move(done));
        return;
    }
    const uint64_t run = nextRun_;
    LoadFiles(std::move(paths));
    if (done) {
        if (nextRun_ != run)
            runDone_[run].push_back(std::move(done));
        else
            done(); // no worker could start; the error was shown
    }
}

void CFileLoader::StartQueued() {
    if (queued_.empty())
        return;
    std::vector<std::string> paths = std::move(queued_);
    std::vector<std::function<void()>> done = std::move(queuedDone_);
    queued_.clear();
    queuedDone_.clear();
    const uint64_t run = nextRun_;
    LoadFiles(std::move(paths));
    if (nextRun_ != run) {
        runDone_[run] = std::move(done);
        return;
    }
    for (auto& fn : done)
        fn();
}

void CFileLoader::LoadFiles(std::vector<std::string> paths) {
    // A previous worker still finishing its run is waited for by the new one,
    // so two runs never overlap.
    std::shared_ptr<platform::WorkerThread> previous = std::move(worker_);
    if (previous && previous->Finished())
        previous.reset();
    const uint64_t run = nextRun_;
    worker_ = platform::WorkerThread::CreateSuspended([shared = shared_, this, run,
                                                       paths = std::move(paths), stager = stager_,
                                                       previous]() mutable {
        return RunWorker(shared, this, run, std::move(paths), std::move(stager),
                         std::move(previous));
    });
    if (!worker_) {
        platform::ShowMessage(host_.Window(), kLoadErrorText, platform::MsgButtons::Ok,
                              platform::MsgIcon::Error);
        return;
    }
    ++nextRun_;
    ++openRuns_;
    worker_->Resume();
}

void CFileLoader::SettleForCommand() {
    if (!IsLoading())
        return;
    shared_->listBusy.store(0, std::memory_order_release);
    // What the worker has read is in the list when the command runs; a file it
    // finishes afterwards was not read before the command and stays out.
    if (!runClosed_)
        ApplyPending(std::string());
    runClosed_ = true;
}

// The worker's body. loader is used only inside calls to the GUI thread, which
// run only while the loader exists.
unsigned CFileLoader::RunWorker(const std::shared_ptr<Shared>& shared, CFileLoader* loader,
                                uint64_t run, std::vector<std::string> paths, FileStager stager,
                                std::shared_ptr<platform::WorkerThread> previous) {
    if (previous) {
        while (!previous->Wait(20))
            if (shared->abandoned.load(std::memory_order_acquire))
                return 0;
        previous.reset();
    }
    controls::ReportGuiCaller& gui = *shared->gui;
    if (!gui.Call([loader] { loader->BeginRun(); }))
        return 0;

    RunEnd end;
    shared->listGone.store(false, std::memory_order_release);
    shared->takePosted.store(false, std::memory_order_release);
    int pendingRows = 0;
    auto lastPost = std::chrono::steady_clock::now();
    // The worker never waits for the list: it asks the GUI thread to take the
    // rows read so far and reads on, so a busy GUI thread does not hold up
    // the disk, nor the disk the GUI thread.
    const auto postTake = [&] {
        if (shared->takePosted.exchange(true, std::memory_order_acq_rel))
            return;
        gui.Post([loader, shared] {
            shared->takePosted.store(false, std::memory_order_release);
            std::string reading;
            {
                std::lock_guard<std::mutex> lock(shared->pendingMutex);
                reading = shared->reading;
            }
            bool applied = false;
            try {
                applied = loader->ApplyPending(reading);
            } catch (...) {
            }
            if (!applied)
                shared->listGone.store(true, std::memory_order_release);
        });
        pendingRows = 0;
        lastPost = std::chrono::steady_clock::now();
    };
    // One file: false ends the run.
    const auto stage = [&](const WalkedFile& file) {
        // The flag is checked once per file: Cancel, another Add, a bulk
        // command or the close sequence end the run here.
        if (shared->listBusy.load(std::memory_order_acquire) != 1 ||
            shared->listGone.load(std::memory_order_acquire))
            return false;
        {
            std::lock_guard<std::mutex> lock(shared->pendingMutex);
            shared->reading = file.path;
        }
        if (pendingRows >= kBatchRows ||
            std::chrono::steady_clock::now() - lastPost >= kBatchInterval)
            postTake();
        LoadBatch one;
        stager(one, file);
        if (!one.Empty()) {
            std::lock_guard<std::mutex> lock(shared->pendingMutex);
            shared->pending.Append(one);
            pendingRows = shared->pending.Size();
        }
        return true;
    };
    try {
        for (const std::string& path : paths) {
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                const WalkSummary walked = WalkFolder(path, stage);
                end.unreadableFolders += walked.unreadableFolders;
                if (walked.stopped)
                    break;
            } else if (!stage(WalkedFile{path, std::string()})) {
                break;
            }
        }
    } catch (...) {
        end.failed = true;
    }
    // The files read before a failure are added too; the calls posted before
    // this one have run when it runs.
    try {
        bool applied = true;
        if (!shared->listGone.load(std::memory_order_acquire) &&
            !gui.Call([&] { applied = loader->ApplyPending(std::string()); }))
            return 0;
        (void)applied;
    } catch (...) {
        end.failed = true;
    }
    gui.Call([&] {
        if (end.failed)
            platform::ShowMessage(loader->host_.Window(), kLoadErrorText, platform::MsgButtons::Ok,
                                  platform::MsgIcon::Error);
        // Also after a failure the window goes back to idle: the rows added so
        // far stay, and the totals count exactly them.
        loader->EndRun(run, end);
    });
    return 0;
}

void CFileLoader::BeginRun() {
    controls::CReportCtrl& list = host_.List();
    list.SetRedraw(false);
    host_.BusyDialog().Arm(host_.Window());
    shared_->listBusy.store(1, std::memory_order_release);
    host_.Window()->setWindowTitle(QString::fromUtf8(kLoadingCaption));
    runClosed_ = false;
    alreadyListed_ = 0;
    // The files in the list now, by identity, so none comes in twice.
    listed_.clear();
    const int rows = list.CountItems(controls::ITEM_ANY);
    for (int row = 0; row < rows; ++row)
        if (const auto* entry = static_cast<const FileEntry*>(list.GetRowData(row));
            entry && (entry->device != 0 || entry->inode != 0))
            listed_.emplace(entry->device, entry->inode);
}

bool CFileLoader::ApplyPending(const std::string& readingPath) {
    LoadBatch batch;
    {
        std::lock_guard<std::mutex> lock(shared_->pendingMutex);
        batch.Append(shared_->pending);
    }
    if (runClosed_)
        return true; // a bulk command ended the run: later rows stay out
    batch.readingPath = readingPath;
    return ApplyBatch(batch);
}

bool CFileLoader::ApplyBatch(const LoadBatch& batch) {
    FileRowSink& sink = host_.RowSink();
    FileTotals& totals = host_.Totals();
    for (int i = 0; i < batch.Size(); ++i) {
        const FileEntry& entry = *batch.rows.At(i).entry;
        if ((entry.device != 0 || entry.inode != 0) &&
            !listed_.emplace(entry.device, entry.inode).second) {
            ++alreadyListed_;
            continue;
        }
        if (ReplayRow(batch, i, sink, totals) < 0)
            return false;
    }
    if (!batch.readingPath.empty())
        host_.BusyDialog().SetReadingPath(batch.readingPath);
    return true;
}

void CFileLoader::EndRun(uint64_t run, const RunEnd& end) {
    controls::CReportCtrl& list = host_.List();
    host_.BusyDialog().Disarm();
    host_.ShowFileTotals();
    host_.SetStatusPane(kPaneSelection, " No file selected", "No file selected");

    // The sort clears the sorting flag a Cancel set, recolours the rows and
    // turns the list's redraw back on.
    list.SortRows(0, list.CountItems(controls::ITEM_ANY) - 1, true);
    const std::vector<controls::SortKey> keys = list.SortKeys();
    for (int column = 0; column < list.GetColumnCount(); ++column)
        list.SetHeaderItemImage(column, 0, false);
    if (!keys.empty())
        list.SetHeaderItemImage(keys.front().column, keys.front().ascending ? 1 : 2, false);

    shared_->listBusy.store(0, std::memory_order_release);
    host_.BusyDialog().Disarm();
    host_.StartTotalsTimer();
    host_.Window()->setWindowTitle(QString::fromUtf8(kIdleCaption));

    // One notice for the whole run: in the status bar when only files were
    // already listed, in a box when folders could not be read (files may be
    // missing). The box comes after the run has ended, so nothing waits on it.
    lastNotice_ = LoadNoticeText(alreadyListed_, end.unreadableFolders);
    listed_.clear();
    if (!lastNotice_.empty())
        host_.SetStatusPane(kPaneSelection, " " + lastNotice_, lastNotice_);
    if (end.unreadableFolders > 0) {
        QMetaObject::invokeMethod(
            this,
            [this, text = lastNotice_ + "."] {
                platform::ShowMessage(host_.Window(), text, platform::MsgButtons::Ok,
                                      platform::MsgIcon::Exclamation);
            },
            Qt::QueuedConnection);
    }

    --openRuns_;
    std::vector<std::function<void()>> done;
    if (auto it = runDone_.find(run); it != runDone_.end()) {
        done = std::move(it->second);
        runDone_.erase(it);
    }
    for (auto& fn : done)
        fn();
    emit LoadFinished();
    // Paths that came during the run start the next one, which waits for
    // this worker to end.
    if (!queued_.empty())
        QMetaObject::invokeMethod(
            this, [this] { StartQueued(); }, Qt::QueuedConnection);
}

} // namespace tavora::filelist
