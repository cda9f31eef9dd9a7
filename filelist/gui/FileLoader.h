#pragma once

#include "filelist/FolderWalk.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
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
inline constexpr const char* kAddFolderTitle = "Add a Folder of Audio Files";
// ".oga" is the registered extension of Ogg audio; both are Ogg Vorbis here.
inline constexpr const char* kOggFileFilter = "Ogg File (*.ogg *.oga)";
inline constexpr const char* kOggDefaultSuffix = "ogg";

// Adding files: the Add command runs the file dialog on the GUI thread and
// starts one loading worker with the chosen paths; Add Folder, a drop and the
// paths given at start do the same with folders among them, which the worker
// walks. The worker opens and probes each file by itself and hands finished rows to the GUI thread
// in batches, so a row enters the list complete, in one step, and the list is never touched from
// the worker: a sort, a removal or a rename between two batches cannot meet a half-filled row. The
// busy dialog shows when a run lasts more than 500 ms; at the end the list is sorted by its keys
// and the totals are shown. A file already in the list (same device and inode) is not added again;
// the end of a run says in one message how many were and how many folders could not be read.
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
    // The Add Folder command: stops a running load after its current file,
    // asks for folders and, on OK, starts a worker that walks them.
    void OnAddFolder();
    // Starts a worker for these paths, in order: a file is added, a folder is
    // walked and its audio files added.
    void LoadFiles(std::vector<std::string> paths);
    // Adds paths (files and folders, absolute, as bytes) like a drop: at once,
    // or after the load in progress has ended. done, when given, runs on the
    // GUI thread once the load that took them has ended.
    void AddPaths(std::vector<std::string> paths, std::function<void()> done = {});
    // Before a bulk command (removal, Select all): a running load stops, the
    // rows it has read enter the list now, and no later row enters it.
    void SettleForCommand();

    // How the worker reads one file into a batch (StageFile); tests slow it
    // down or make it fail. Takes effect for the next run.
    using FileStager = std::function<bool(LoadBatch& batch, const WalkedFile& file)>;
    void SetFileStager(FileStager stager);

    // Whether a worker is still running (adding, or finishing its run).
    bool IsLoading() const;
    // Handles events until the worker has ended or timeoutMs passed; true
    // when no worker runs any more.
    bool WaitUntilIdle(int timeoutMs);

    // The end of the last run's message: files already listed, unreadable
    // folders; empty when there was nothing to say.
    const std::string& LastRunNotice() const { return lastNotice_; }

signals:
    // A run has ended: its rows are in the list, sorted, and the totals shown.
    void LoadFinished();

private:
    struct Shared;
    struct RunEnd {
        int unreadableFolders = 0;
        bool failed = false;
    };
    static unsigned RunWorker(const std::shared_ptr<Shared>& shared, CFileLoader* loader,
                              uint64_t run, std::vector<std::string> paths, FileStager stager,
                              std::shared_ptr<platform::WorkerThread> previous);

    // GUI-thread steps of a run.
    void BeginRun();
    bool ApplyPending(const std::string& readingPath);
    bool ApplyBatch(const LoadBatch& batch);
    void EndRun(uint64_t run, const RunEnd& end);
    void StartQueued();
    void StopRunningLoad();

    FileListHost& host_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<platform::WorkerThread> worker_;
    FileStager stager_;
    uint64_t nextRun_ = 1;
    int openRuns_ = 0; // runs started and not yet ended
    std::map<uint64_t, std::vector<std::function<void()>>> runDone_;
    // Paths given while a load ran, and what runs once they are in.
    std::vector<std::string> queued_;
    std::vector<std::function<void()>> queuedDone_;
    // Of the running run: whether a bulk command closed it, the identities of
    // the files in the list, and the files found there already.
    bool runClosed_ = false;
    std::set<std::pair<uint64_t, uint64_t>> listed_;
    int alreadyListed_ = 0;
    std::string lastNotice_;
};

// The end-of-load notice: "3 files were already in the list; 1 folder could
// not be read", either part alone, or empty.
std::string LoadNoticeText(int alreadyListed, int unreadableFolders);

} // namespace tavora::filelist
