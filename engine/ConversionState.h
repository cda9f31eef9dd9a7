#pragma once

#include "engine/ConversionTask.h"
#include "platform/MessageTarget.h"
#include "platform/WorkerThread.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tavora::engine {

// A thread slot that one thread fills and others read.
using ThreadSlot = std::atomic<std::shared_ptr<platform::WorkerThread>>;

// The state of one conversion task, shared by the progress window (or the
// command-line converter) and the engine's threads. Workers hold it by
// shared_ptr, so a worker left running after its bounded wait never touches
// freed memory.
class ConversionState {
public:
    std::atomic<int32_t> running{0};
    std::atomic<int32_t> paused{0};
    // Set by a cancel (before running is cleared), so that a stop by the user
    // is told from a failed job.
    std::atomic<int32_t> cancelled{0};

    std::atomic<uint64_t> overallDone{0};
    std::atomic<uint64_t> fileDone{0};
    std::atomic<uint64_t> overallTotal{0};
    std::atomic<float> overallSeconds{0.0f};
    std::atomic<float> fileSeconds{0.0f};
    std::atomic<int32_t> currentIndex{0};
    // Samples and bytes the workers of the current job have moved; it only
    // grows. The task watches it to tell a slow worker from a hung one.
    std::atomic<uint64_t> workerProgress{0};
    // Jobs converting at this moment, when a task runs several lanes.
    std::atomic<int32_t> runningJobs{0};

    ThreadSlot taskThread;
    ThreadSlot encoderThread;
    ThreadSlot effectsThread;

    std::vector<CConversionTask> tasks; // filled before the task thread starts
    std::atomic<uint32_t> fileStartTick{0};
    std::atomic<uint32_t> taskStartTick{0};

    // Where progress, log and finish messages go.
    platform::TargetRef window;

    bool Running() const { return running.load(std::memory_order_acquire) != 0; }
    bool Paused() const { return paused.load(std::memory_order_acquire) != 0; }
    void Stop() { running.store(0, std::memory_order_release); }
    bool Cancelled() const { return cancelled.load() != 0; }
    // The user's cancel: no further job runs.
    void Cancel() {
        cancelled.store(1);
        running.store(0);
    }
    // Sets running again after a failed job, unless a cancel came meanwhile;
    // a cancel marks itself before it clears running, so none is ever lost.
    void Resume() {
        running.store(1);
        if (Cancelled())
            running.store(0);
    }

    // Counters back to zero, as when the window initialises.
    void ResetCounters();
    // Current-job counters back to zero, before each job.
    void ResetFileCounters();
    void NoteWorkerProgress(uint64_t moved) {
        workerProgress.fetch_add(moved, std::memory_order_release);
    }
    // Adds n encoded samples of job to the counters.
    void AddEncoded(const CConversionTask& job, uint64_t n);

    // Keeps the first error line posted since the last TakeFirstError: the
    // reason a job failed, for the summary at the end of the task.
    void NoteError(const std::string& text);
    // The system's reason for the error just noted ("a part of the stream is
    // missing or damaged"), kept with it when it follows the first error.
    void NoteErrorReason(const std::string& reason);
    // The first error, with its reason in brackets when one followed it.
    std::string TakeFirstError();

private:
    std::mutex errorMutex_;
    std::string firstError_;
    std::string firstReason_;
    int errorsNoted_ = 0;
};

} // namespace tavora::engine
