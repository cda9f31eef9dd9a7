#include "filelist/gui/FileLoader.h"

#include "controls/ProcessFlags.h"
#include "controls/Processing.h"
#include "controls/ReportCtrl.h"
#include "controls/ReportGuiCaller.h"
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
};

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

void CFileLoader::OnAddFiles() {
    // A run that is still adding stops after its current file.
    shared_->listBusy.store(0, std::memory_order_release);
    if (worker_ && WaitHandlingEvents(*worker_, kPreviousWorkerWaitMs))
        worker_.reset();

    OpenFilesRequest request{kAddFilesTitle, kOggFileFilter, kOggDefaultSuffix};
    auto paths = RunOpenFilesDialog(host_.Window(), request);
    if (!paths)
        return; // cancelled: nothing changes
    LoadFiles(std::move(*paths));
}

void CFileLoader::LoadFiles(std::vector<std::string> paths) {
    // A previous worker still finishing its run is waited for by the new one,
    // so two runs never overlap.
    std::shared_ptr<platform::WorkerThread> previous = std::move(worker_);
    if (previous && previous->Finished())
        previous.reset();
    worker_ = platform::WorkerThread::CreateSuspended(
        [shared = shared_, this, paths = std::move(paths), stager = stager_, previous]() mutable {
            return RunWorker(shared, this, std::move(paths), std::move(stager),
                             std::move(previous));
        });
    if (!worker_) {
        platform::ShowMessage(host_.Window(), kLoadErrorText, platform::MsgButtons::Ok,
                              platform::MsgIcon::Error);
        return;
    }
    worker_->Resume();
}

// The worker's body. loader is used only inside calls to the GUI thread, which
// run only while the loader exists.
unsigned CFileLoader::RunWorker(const std::shared_ptr<Shared>& shared, CFileLoader* loader,
                                std::vector<std::string> paths, FileStager stager,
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

    bool failed = false;
    bool listGone = false;
    auto batch = std::make_unique<LoadBatch>();
    auto lastFlush = std::chrono::steady_clock::now();
    const auto flush = [&](const std::string& next) {
        batch->readingPath = next;
        bool applied = false;
        if (!gui.Call([&] { applied = loader->ApplyBatch(*batch); }) || !applied)
            listGone = true;
        batch = std::make_unique<LoadBatch>();
        lastFlush = std::chrono::steady_clock::now();
    };
    try {
        for (const std::string& path : paths) {
            // The flag is checked once per file: Cancel, another Add, a removal
            // or the close sequence end the run here.
            if (shared->listBusy.load(std::memory_order_acquire) != 1 || listGone)
                break;
            if (batch->Size() >= kBatchRows ||
                std::chrono::steady_clock::now() - lastFlush >= kBatchInterval)
                flush(path);
            stager(*batch, path);
        }
    } catch (...) {
        failed = true;
    }
    // The files read before a failure are added too.
    try {
        if (!batch->Empty() && !listGone)
            flush(std::string());
    } catch (...) {
        failed = true;
    }
    gui.Call([&] {
        if (failed)
            platform::ShowMessage(loader->host_.Window(), kLoadErrorText, platform::MsgButtons::Ok,
                                  platform::MsgIcon::Error);
        // Also after a failure the window goes back to idle: the rows added so
        // far stay, and the totals count exactly them.
        loader->EndRun();
    });
    return 0;
}

void CFileLoader::BeginRun() {
    controls::CReportCtrl& list = host_.List();
    list.SetRedraw(false);
    host_.BusyDialog().Arm(host_.Window());
    shared_->listBusy.store(1, std::memory_order_release);
    host_.Window()->setWindowTitle(QString::fromUtf8(kLoadingCaption));
}

bool CFileLoader::ApplyBatch(const LoadBatch& batch) {
    FileRowSink& sink = host_.RowSink();
    FileTotals& totals = host_.Totals();
    for (int i = 0; i < batch.Size(); ++i)
        if (ReplayRow(batch, i, sink, totals) < 0)
            return false;
    if (!batch.readingPath.empty())
        host_.BusyDialog().SetReadingPath(batch.readingPath);
    return true;
}

void CFileLoader::EndRun() {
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
}

} // namespace tavora::filelist
