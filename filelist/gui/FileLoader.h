#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavora::platform {
class WorkerThread;
}

namespace tavora::filelist {

class FileListHost;
struct LoadBatch;

inline constexpr const char* kLoadingCaption =
    "Loading files, this may takes up to minutes, please wait...";
inline constexpr const char* kIdleCaption = "Tavora";
inline constexpr const char* kLoadErrorText = "An Error Occurred While Loading Files!";
inline constexpr const char* kAddFilesTitle = "Add Audio Files";
// ".oga" is the registered extension of Ogg audio; both are Ogg Vorbis here.
inline constexpr const char* kOggFileFilter = "Ogg File (*.ogg *.oga)";
inline constexpr const char* kOggDefaultSuffix = "ogg";

// Adding files: the Add command runs the file dialog on the GUI thread and
// starts one loading worker with the chosen paths. The worker opens and probes
// each file by itself and hands finished rows to the GUI thread in batches, so
// a row enters the list complete, in one step, and the list is never touched
// from the worker: a sort, a removal or a rename between two batches cannot
// meet a half-filled row. The busy dialog shows when a run lasts more than
// 500 ms; at the end the list is sorted by its keys and the totals are shown.
//
// The list-busy flag lives here, shared with the worker, so a worker that
// outlives the window never reads freed memory.
class CFileLoader : public QObject {
    Q_OBJECT

public:
    explicit CFileLoader(FileListHost& host, QObject* parent = nullptr);
    ~CFileLoader() override;

    // 1 while a run adds files, and during the bulk commands and the close
    // sequence; a run goes on only while it is 1.
    std::atomic<int>& ListBusyFlag();

    // The Add command: stops a running load after its current file, runs the
    // file dialog and, on OK, starts a worker with the chosen files.
    void OnAddFiles();
    // Starts a worker for these paths, in order (what the dialog returned).
    void LoadFiles(std::vector<std::string> paths);

    // How the worker reads one file into a batch (StageFile); tests slow it
    // down or make it fail. Takes effect for the next run.
    using FileStager = std::function<bool(LoadBatch& batch, const std::string& path)>;
    void SetFileStager(FileStager stager);

    // Whether a worker is still running (adding, or finishing its run).
    bool IsLoading() const;
    // Handles events until the worker has ended or timeoutMs passed; true
    // when no worker runs any more.
    bool WaitUntilIdle(int timeoutMs);

private:
    struct Shared;
    static unsigned RunWorker(const std::shared_ptr<Shared>& shared, CFileLoader* loader,
                              std::vector<std::string> paths, FileStager stager,
                              std::shared_ptr<platform::WorkerThread> previous);

    // GUI-thread steps of a run.
    void BeginRun();
    bool ApplyBatch(const LoadBatch& batch);
    void EndRun();

    FileListHost& host_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<platform::WorkerThread> worker_;
    FileStager stager_;
};

} // namespace tavora::filelist
