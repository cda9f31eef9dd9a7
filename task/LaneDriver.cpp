#include "task/LaneDriver.h"

#include "engine/Lane.h"
#include "engine/Progress.h"
#include "platform/MessageTarget.h"
#include "platform/Ticks.h"
#include "platform/WorkerThread.h"
#include "task/TaskMessages.h"
#include "task/TaskStarter.h"
#include "task/TaskTexts.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <unistd.h>
#include <utility>

namespace tavora::task {

using engine::ConversionState;
using engine::Lane;
using platform::Message;

namespace {

// How often the task passes its flags on to the lanes and sums their counters, in ms.
constexpr uint32_t kLaneLookMs = 10;

// The window of a lane: keeps what one job tells it, the log lines in order
// and whether the job finished, for the task to pass on when the job ends.
// Everything else (titles, paths, progress) is the task's business, not a job's.
class JobLogCollector : public platform::MessageTarget {
public:
    struct Line {
        std::string text;
        int level;
    };

    bool Post(Message msg) override {
        Take(msg);
        return true;
    }
    bool Send(Message msg, const std::function<bool()>&) override {
        Take(msg);
        return true;
    }
    bool Closed() const override { return false; }

    std::vector<Line> TakeLines() {
        std::lock_guard lock(mutex_);
        return std::exchange(lines_, {});
    }
    bool TakeFinished() {
        std::lock_guard lock(mutex_);
        return std::exchange(finished_, false);
    }

private:
    void Take(Message& msg) {
        std::lock_guard lock(mutex_);
        if (msg.id == engine::WM_CONV_LOG) {
            if (auto line = msg.TakePayload<engine::LogPayload>())
                lines_.push_back({std::move(line->text), static_cast<int>(msg.lParam)});
        } else if (msg.id == engine::WM_CONV_FINISHED) {
            finished_ = true;
        }
    }

    std::mutex mutex_;
    std::vector<Line> lines_;
    bool finished_ = false;
};

// What the lanes of one task share. Lanes and their collectors exist before
// any lane thread starts and live as long as the longest holder.
struct LaneBatch {
    std::shared_ptr<ConversionState> task;
    TaskOptions laneOptions;
    std::vector<size_t> order;
    std::atomic<size_t> next{0};
    std::atomic<bool> noMoreJobs{false};
    std::atomic<int> failed{0};
    std::mutex blockMutex; // one job's block at a time
    std::vector<std::shared_ptr<Lane>> lanes;
    std::vector<std::shared_ptr<JobLogCollector>> collectors;
};

void PassOnFlags(const LaneBatch& batch) {
    const bool running = batch.task->Running();
    const bool cancelled = batch.task->Cancelled();
    const int32_t paused = batch.task->paused.load(std::memory_order_acquire);
    for (const auto& lane : batch.lanes) {
        lane->state->paused.store(paused, std::memory_order_release);
        if (cancelled)
            lane->state->Cancel();
        else if (!running)
            lane->state->Stop();
    }
}

void SumCounters(const LaneBatch& batch) {
    uint64_t done = 0;
    float seconds = 0.0f;
    for (const auto& lane : batch.lanes) {
        done += lane->state->overallDone.load(std::memory_order_acquire);
        seconds += lane->state->overallSeconds.load(std::memory_order_acquire);
    }
    batch.task->overallDone.store(done, std::memory_order_release);
    batch.task->overallSeconds.store(seconds, std::memory_order_release);
}

unsigned LaneThreadProc(const std::shared_ptr<LaneBatch>& batch, size_t index) {
    ConversionState& task = *batch->task;
    Lane& lane = *batch->lanes[index];
    ConversionState& laneState = *lane.state;
    JobLogCollector& collector = *batch->collectors[index];
    while (task.Running() && !batch->noMoreJobs.load(std::memory_order_acquire)) {
        const size_t k = batch->next.fetch_add(1);
        if (k >= batch->order.size())
            break;
        laneState.tasks.assign(1, task.tasks[batch->order[k]]);
        laneState.paused.store(task.paused.load(std::memory_order_acquire),
                               std::memory_order_release);
        laneState.running.store(1, std::memory_order_release);
        if (task.Cancelled()) // a cancel that came before this lane was running again
            laneState.Cancel();
        else if (!task.Running())
            laneState.Stop();
        task.runningJobs.fetch_add(1, std::memory_order_acq_rel);
        ConvertAll(lane.state, batch->laneOptions, &lane);
        task.runningJobs.fetch_sub(1, std::memory_order_acq_rel);

        const bool converted = collector.TakeFinished();
        {
            // The job's title first, so that the window knows whose lines follow.
            std::lock_guard lock(batch->blockMutex);
            platform::PostMessageTo(task.window,
                                    Message(WM_CONV_SET_TITLE, 0, 0,
                                            std::make_unique<TextPayload>(engine::FormatText(
                                                kTitleFormat, static_cast<int>(batch->order[k] + 1),
                                                static_cast<int>(batch->order.size())))));
            for (const auto& line : collector.TakeLines())
                engine::PostLog(task, line.text, line.level);
        }
        task.currentIndex.fetch_add(1, std::memory_order_acq_rel);
        if (!converted) {
            batch->failed.fetch_add(1, std::memory_order_acq_rel);
            // Unless the batch goes on past a failed file, it ends as it does
            // in one lane; the jobs already running beside it finish.
            if (!batch->laneOptions.continueAfterFailure)
                batch->noMoreJobs.store(true, std::memory_order_release);
        }
        // A worker given up still holds this lane: it takes no further job.
        if (JobWorkersRunning(laneState))
            break;
    }
    return 0;
}

} // namespace

unsigned DefaultLaneCount() {
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 1 ? static_cast<unsigned>(online) : 1u;
}

std::vector<size_t> LongestFirstOrder(const std::vector<engine::CConversionTask>& jobs) {
    std::vector<size_t> order(jobs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto seconds = [&jobs](size_t i) {
        const auto& job = jobs[i];
        const double perSecond = static_cast<double>(job.sourceRate) * job.sourceChannels;
        return perSecond > 0 ? static_cast<double>(job.sourceSamples) / perSecond : 0.0;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return seconds(a) > seconds(b); });
    return order;
}

void ConvertInLanes(const std::shared_ptr<ConversionState>& statePtr, const TaskOptions& options,
                    unsigned laneCount) {
    ConversionState& state = *statePtr;
    platform::SleepMs(options.startDelayMs);
    platform::PostMessageTo(state.window,
                            Message(WM_CONV_START_TIMER, kLogTimerId, kLogTimerPeriodMs));
    const uint32_t taskStart = platform::TickCount();
    state.taskStartTick.store(taskStart, std::memory_order_release);
    state.currentIndex.store(0, std::memory_order_release);
    const size_t jobCount = state.tasks.size();

    auto batch = std::make_shared<LaneBatch>();
    batch->task = statePtr;
    batch->laneOptions = options;
    batch->laneOptions.startDelayMs = 0;
    if (options.longestFirst) {
        batch->order = LongestFirstOrder(state.tasks);
    } else {
        batch->order.resize(jobCount);
        for (size_t i = 0; i < jobCount; ++i)
            batch->order[i] = i;
    }
    const size_t lanes = std::max<size_t>(1, std::min<size_t>(laneCount, jobCount));
    for (size_t i = 0; i < lanes; ++i) {
        auto laneState = std::make_shared<ConversionState>();
        auto collector = std::make_shared<JobLogCollector>();
        laneState->window = collector;
        batch->collectors.push_back(collector);
        batch->lanes.push_back(std::make_shared<Lane>(laneState));
    }

    std::vector<std::shared_ptr<platform::WorkerThread>> threads;
    for (size_t i = 0; i < lanes; ++i) {
        auto thread = platform::WorkerThread::CreateSuspended(
            [batch, i] { return LaneThreadProc(batch, i); });
        if (!thread) {
            // The lanes that did start take every job; with none, nothing runs.
            if (threads.empty()) {
                engine::PostLog(state, "The system refused a worker thread.", engine::LOG_ERROR);
                state.Stop();
                return;
            }
            break;
        }
        thread->Resume();
        threads.push_back(std::move(thread));
    }

    uint32_t lastProgress = platform::TickCount();
    for (const auto& thread : threads) {
        while (!thread->Wait(kLaneLookMs)) {
            PassOnFlags(*batch);
            SumCounters(*batch);
            const uint32_t now = platform::TickCount();
            if (now - lastProgress >= 100 && state.Running()) {
                lastProgress = now;
                const float overall = engine::OverallPercent(state);
                engine::PostProgress(state, overall, overall, false);
            }
        }
    }
    SumCounters(*batch);

    // A lane whose workers were given up hands them to the task, so that the
    // caller can tell that they still run.
    for (const auto& lane : batch->lanes) {
        if (JobWorkersRunning(*lane->state)) {
            state.effectsThread.store(lane->state->effectsThread.load());
            state.encoderThread.store(lane->state->encoderThread.load());
            break;
        }
    }

    if (!state.Running() || batch->failed.load() > 0) {
        state.Stop();
        return; // stopped, or a file failed: no totals, no finish
    }
    if (jobCount > 1) {
        engine::PostLog(state, std::string(kSeparatorLength, '-'), engine::LOG_INFO);
        const float total = static_cast<float>(platform::TickCount() - taskStart) / 1000.0f;
        const float speed = state.overallSeconds.load(std::memory_order_acquire) / total;
        engine::PostLog(state, engine::FormatText(kTotalTimeFormat, total, speed),
                        engine::LOG_INFO);
    }
    engine::PostFinished(state);
}

} // namespace tavora::task
