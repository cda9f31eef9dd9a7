#include "task/LaneDriver.h"

#include "engine/EngineGlobals.h"
#include "engine/Lane.h"
#include "engine/Progress.h"
#include "platform/MessageTarget.h"
#include "platform/Ticks.h"
#include "platform/WorkerThread.h"
#include "task/ConvertJob.h"
#include "task/ProgressFigures.h"
#include "task/TaskMessages.h"
#include "task/TaskStarter.h"
#include "task/TaskTexts.h"

#include <algorithm>
#include <array>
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
// How often the window hears of the progress, in ms: the encoder's own rate.
constexpr uint32_t kLaneReportMs = 100;
// The lane list changes at every other report, unless its files change: a
// list of percentages read by eye needs no more, and the window's share of a
// core stays near that of one lane.
constexpr unsigned kLaneListEvery = 2;

// The window of one lane among several: keeps what its job tells it, the log
// lines in order, for the task to pass on as one block when the job ends, and
// what the progress window shows of the lane meanwhile. Progress, titles and
// the finish are the task's business, not a job's.
class LaneWindow : public platform::MessageTarget {
public:
    struct Line {
        std::string text;
        int level;
    };
    struct View {
        bool busy = false;
        size_t job = 0;     // list index
        uint64_t order = 0; // jobs started before it
        std::string source;
        std::string destination; // empty until the job has its name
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

    void BeginJob(size_t job, uint64_t order, std::string source) {
        std::lock_guard lock(mutex_);
        view_ = {true, job, order, std::move(source), {}};
        lines_.clear();
    }
    std::vector<Line> EndJob() {
        std::lock_guard lock(mutex_);
        view_.busy = false;
        return std::exchange(lines_, {});
    }
    View Snapshot() const {
        std::lock_guard lock(mutex_);
        return view_;
    }

private:
    void Take(Message& msg) {
        std::lock_guard lock(mutex_);
        if (msg.id == engine::WM_CONV_LOG) {
            if (auto line = msg.TakePayload<engine::LogPayload>())
                lines_.push_back({std::move(line->text), static_cast<int>(msg.lParam)});
        } else if (msg.id == WM_CONV_SET_PATHS) {
            if (auto paths = msg.PayloadAs<JobPathsPayload>())
                view_.destination = paths->destination;
        }
    }

    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    View view_;
};

struct LaneSlot {
    std::shared_ptr<Lane> lane;
    // Null for the single lane, which reports straight to the task's window.
    std::shared_ptr<LaneWindow> window;
};

// What the lanes of one task share. Lanes and their windows exist before any
// lane thread starts and live as long as the longest holder.
struct LaneBatch {
    std::shared_ptr<ConversionState> task;
    TaskOptions options;
    std::vector<size_t> order;
    std::atomic<size_t> next{0};
    std::atomic<bool> noMoreJobs{false};
    // How many jobs ended with each JobResult, for the end of the task.
    std::array<std::atomic<int>, 4> results{};
    std::mutex startMutex; // a job is taken and its title posted as one step
    std::mutex blockMutex; // one job's block at a time
    std::vector<LaneSlot> lanes;
    TaskOutputs outputs;    // the MP3s this task created
    bool noThreads = false; // no lane could start: the task did nothing

    std::mutex lastMutex;
    JobRecord last; // of the job that ended last
    // The failed jobs in the order they ended: list index and reason.
    std::vector<std::pair<size_t, std::string>> failed;
    LaneWindow::View lastView; // its paths, with several lanes
};

void PostTo(ConversionState& state, uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0,
            std::unique_ptr<platform::MessagePayload> payload = nullptr) {
    platform::PostMessageTo(state.window, Message(id, wParam, lParam, std::move(payload)));
}

void PassOnFlags(const LaneBatch& batch) {
    const bool running = batch.task->Running();
    const bool cancelled = batch.task->Cancelled();
    const int32_t paused = batch.task->paused.load(std::memory_order_acquire);
    for (const auto& slot : batch.lanes) {
        ConversionState& lane = *slot.lane->state;
        lane.paused.store(paused, std::memory_order_release);
        if (cancelled)
            lane.Cancel();
        else if (!running)
            lane.Stop();
    }
}

void SumCounters(const LaneBatch& batch) {
    uint64_t done = 0;
    float seconds = 0.0f;
    for (const auto& slot : batch.lanes) {
        done += slot.lane->state->overallDone.load(std::memory_order_acquire);
        seconds += slot.lane->state->overallSeconds.load(std::memory_order_acquire);
    }
    batch.task->overallDone.store(done, std::memory_order_release);
    batch.task->overallSeconds.store(seconds, std::memory_order_release);
}

// The job the window follows as the current one, by its start order.
struct Followed {
    uint64_t order = UINT64_MAX;
    std::string destination;
    unsigned reports = 0;
    std::vector<uint64_t> listed; // the start orders the lane list shows
};

// Tells the window what runs: the busy lanes, and the earliest-started job
// among them as the current one, whose counters become the task's file counters.
void ReportLanes(LaneBatch& batch, Followed& followed) {
    ConversionState& task = *batch.task;
    struct Busy {
        LaneWindow::View view;
        const ConversionState* state;
    };
    std::vector<Busy> busy;
    for (const auto& slot : batch.lanes) {
        LaneWindow::View view = slot.window->Snapshot();
        if (view.busy)
            busy.push_back({std::move(view), slot.lane->state.get()});
    }
    std::sort(busy.begin(), busy.end(),
              [](const Busy& a, const Busy& b) { return a.view.order < b.view.order; });

    auto lanes = std::make_unique<LanesPayload>();
    lanes->lanes = static_cast<int>(batch.lanes.size());
    std::vector<uint64_t> listed;
    float current = 0.0f;
    for (const Busy& b : busy) {
        const float percent =
            LimitPercent(engine::CurrentPercent(*b.state, task.tasks[b.view.job].totalSamples));
        lanes->rows.push_back({b.view.source, percent});
        listed.push_back(b.view.order);
        if (&b == &busy.front())
            current = percent;
    }
    if (!busy.empty()) {
        const Busy& first = busy.front();
        task.fileDone.store(first.state->fileDone.load(std::memory_order_acquire),
                            std::memory_order_release);
        task.fileSeconds.store(first.state->fileSeconds.load(std::memory_order_acquire),
                               std::memory_order_release);
        task.fileStartTick.store(first.state->fileStartTick.load(std::memory_order_acquire),
                                 std::memory_order_release);
        if (!first.view.destination.empty() && (first.view.order != followed.order ||
                                                first.view.destination != followed.destination)) {
            followed = {first.view.order, first.view.destination};
            PostTo(task, WM_CONV_SET_PATHS, 0, 0,
                   std::make_unique<JobPathsPayload>(first.view.source, first.view.destination));
        }
    }
    if (followed.reports++ % kLaneListEvery == 0 || listed != followed.listed) {
        followed.listed = std::move(listed);
        PostTo(task, WM_CONV_LANES, 0, 0, std::move(lanes));
    }
    engine::PostProgress(task, current, engine::OverallPercent(task), false);
}

// One lane's loop: takes the next job until none is left or the task ends.
void RunLane(LaneBatch& batch, size_t index) {
    ConversionState& task = *batch.task;
    const LaneSlot& slot = batch.lanes[index];
    Lane& lane = *slot.lane;
    ConversionState& laneState = *lane.state;
    const int jobCount = static_cast<int>(batch.order.size());
    while (task.Running() && !batch.noMoreJobs.load(std::memory_order_acquire)) {
        // Titles count the jobs started: a job is taken and titled in one step,
        // so that they reach the window in order.
        std::unique_lock start(batch.startMutex);
        const size_t k = batch.next.fetch_add(1);
        if (k >= batch.order.size())
            break;
        PostTo(task, WM_CONV_SET_TITLE, 0, 0,
               std::make_unique<TextPayload>(
                   engine::FormatText(kTitleFormat, static_cast<int>(k + 1), jobCount)));
        start.unlock();
        const size_t job = batch.order[k];
        if (slot.window) {
            laneState.paused.store(task.paused.load(std::memory_order_acquire),
                                   std::memory_order_release);
            laneState.running.store(1, std::memory_order_release);
            if (task.Cancelled()) // a cancel that came before this lane was running again
                laneState.Cancel();
            else if (!task.Running())
                laneState.Stop();
            slot.window->BeginJob(job, k, task.tasks[job].sourcePath);
        }
        if (!slot.window)
            PostTo(task, WM_CONV_JOB_LINES, job);

        task.runningJobs.fetch_add(1, std::memory_order_acq_rel);
        const JobRecord record = ConvertJob(lane, task.tasks[job], batch.options, batch.outputs);
        task.runningJobs.fetch_sub(1, std::memory_order_acq_rel);

        LaneWindow::View view;
        if (slot.window) {
            view = slot.window->Snapshot();
            std::lock_guard lock(batch.blockMutex);
            PostTo(task, WM_CONV_JOB_LINES, job);
            for (const auto& line : slot.window->EndJob())
                engine::PostLog(task, line.text, line.level);
            PostTo(task, WM_CONV_JOB_END, job, static_cast<intptr_t>(record.result));
        } else {
            PostTo(task, WM_CONV_JOB_END, job, static_cast<intptr_t>(record.result));
        }
        {
            std::lock_guard lock(batch.lastMutex);
            batch.last = record;
            batch.lastView = std::move(view);
            if (record.result == JobResult::Failed)
                batch.failed.emplace_back(job, record.reason);
        }
        task.currentIndex.fetch_add(1, std::memory_order_acq_rel);
        batch.results[static_cast<size_t>(record.result)].fetch_add(1, std::memory_order_acq_rel);

        if (record.result == JobResult::Failed) {
            // Unless the batch goes on past a failed file, no further job
            // starts; the jobs already running in other lanes finish.
            if (!batch.options.continueAfterFailure)
                batch.noMoreJobs.store(true, std::memory_order_release);
            else if (!record.workersGivenUp && k + 1 < batch.order.size() && !task.Cancelled())
                laneState.Resume(); // one lane: the task's own flag
        }
        // A worker given up still holds this lane: it takes no further job.
        if (JobWorkersRunning(laneState))
            break;
    }
}

// Runs the lanes side by side on threads of their own; this thread passes
// the task's flags on and tells the window what runs until every lane ended.
void RunLaneThreads(const std::shared_ptr<LaneBatch>& batch) {
    ConversionState& state = *batch->task;
    std::vector<std::shared_ptr<platform::WorkerThread>> threads;
    for (size_t i = 0; i < batch->lanes.size(); ++i) {
        auto thread = platform::WorkerThread::CreateSuspended([batch, i]() -> unsigned {
            RunLane(*batch, i);
            return 0;
        });
        if (!thread)
            break; // the lanes that did start take every job
        thread->Resume();
        threads.push_back(std::move(thread));
    }
    if (threads.empty()) {
        engine::PostLog(state, "The system refused a worker thread.", engine::LOG_ERROR);
        state.Stop();
        batch->noThreads = true;
        return;
    }

    Followed followed;
    uint32_t lastReport = platform::TickCount();
    for (const auto& thread : threads) {
        while (!thread->Wait(kLaneLookMs)) {
            PassOnFlags(*batch);
            SumCounters(*batch);
            const uint32_t now = platform::TickCount();
            if (now - lastReport >= kLaneReportMs && state.Running()) {
                lastReport = now;
                ReportLanes(*batch, followed);
            }
        }
    }
    SumCounters(*batch);
    // A task too short for any report still shows a file it converted.
    if (followed.order == UINT64_MAX) {
        std::lock_guard lock(batch->lastMutex);
        if (!batch->lastView.destination.empty())
            PostTo(state, WM_CONV_SET_PATHS, 0, 0,
                   std::make_unique<JobPathsPayload>(batch->lastView.source,
                                                     batch->lastView.destination));
    }

    // A lane whose workers were given up hands them to the task, so that the
    // caller can tell that they still run.
    for (const auto& slot : batch->lanes) {
        const ConversionState& lane = *slot.lane->state;
        if (JobWorkersRunning(lane)) {
            state.effectsThread.store(lane.effectsThread.load());
            state.encoderThread.store(lane.encoderThread.load());
            break;
        }
    }
}

std::unique_ptr<TaskFiguresPayload> FinalFigures(LaneBatch& batch, uint32_t taskStart) {
    auto figures = std::make_unique<TaskFiguresPayload>();
    figures->taskSeconds = static_cast<float>(platform::TickCount() - taskStart) / 1000.0f;
    figures->taskAudioSeconds = batch.task->overallSeconds.load(std::memory_order_acquire);
    std::lock_guard lock(batch.lastMutex);
    figures->fileSeconds = batch.last.seconds;
    figures->fileAudioSeconds = batch.last.audioSeconds;
    figures->filePercent = batch.last.percent;
    return figures;
}

} // namespace

unsigned DefaultLaneCount() {
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 1 ? static_cast<unsigned>(online) : 1u;
}

unsigned LanesFromSetting(int setting) {
    if (setting <= 0)
        return DefaultLaneCount();
    return static_cast<unsigned>(std::min(setting, 16));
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
    PostTo(state, WM_CONV_START_TIMER, kLogTimerId, kLogTimerPeriodMs);
    const uint32_t taskStart = platform::TickCount();
    state.taskStartTick.store(taskStart, std::memory_order_release);
    state.currentIndex.store(0, std::memory_order_release);
    const size_t jobCount = state.tasks.size();
    const size_t lanes = std::max<size_t>(1, std::min<size_t>(laneCount, jobCount));

    auto batch = std::make_shared<LaneBatch>();
    batch->task = statePtr;
    batch->options = options;
    if (lanes > 1 && options.longestFirst) {
        batch->order = LongestFirstOrder(state.tasks);
    } else {
        batch->order.resize(jobCount);
        for (size_t i = 0; i < jobCount; ++i)
            batch->order[i] = i;
    }

    if (lanes == 1) {
        batch->lanes.push_back({Lane::OnEngineRings(statePtr), nullptr});
        RunLane(*batch, 0);
    } else {
        for (size_t i = 0; i < lanes; ++i) {
            auto laneState = std::make_shared<ConversionState>();
            auto window = std::make_shared<LaneWindow>();
            laneState->window = window;
            batch->lanes.push_back(
                {i == 0 ? Lane::OnEngineRings(laneState) : std::make_shared<Lane>(laneState),
                 window});
        }
        RunLaneThreads(batch);
    }

    const auto count = [&batch](JobResult result) {
        return batch->results[static_cast<size_t>(result)].load(std::memory_order_acquire);
    };
    const int converted = count(JobResult::Converted) + count(JobResult::ConvertedTagWarning);
    const int skipped = count(JobResult::Skipped);
    const int failed = count(JobResult::Failed);
    const int ended = converted + skipped + failed;
    // The task finishes when every job ended and none failed, or when it goes
    // on past failed files; a cancel or a stop never finishes it.
    const bool finished = ended == static_cast<int>(jobCount) && !state.Cancelled() &&
                          !batch->noThreads && (failed == 0 || options.continueAfterFailure);
    if (finished && jobCount > 1) {
        engine::PostLog(state, std::string(kSeparatorLength, '-'), engine::LOG_INFO);
        const float total = static_cast<float>(platform::TickCount() - taskStart) / 1000.0f;
        const float speed = state.overallSeconds.load(std::memory_order_acquire) / total;
        engine::PostLog(state, engine::FormatText(kTotalTimeFormat, total, speed),
                        engine::LOG_INFO);
    }
    // A task without jobs (none usable) has nothing to sum up.
    std::string summary = engine::FormatText(kSummaryFormat, converted, skipped, failed);
    if (ended < static_cast<int>(jobCount))
        summary += " " + engine::FormatText(kNotStartedFormat, static_cast<int>(jobCount) - ended);
    if (jobCount > 0)
        engine::PostLog(state, summary, engine::LOG_INFO);
    {
        std::lock_guard lock(batch->lastMutex);
        for (const auto& [job, reason] : batch->failed)
            engine::PostLog(state,
                            engine::FormatText(kFailedFileFormat,
                                               state.tasks[job].sourcePath.c_str(),
                                               reason.empty() ? kStoppedReason : reason.c_str()),
                            engine::LOG_ERROR);
    }
    if (!finished) {
        state.Stop();
        PostTo(state, WM_CONV_STOPPED, 0, 0, FinalFigures(*batch, taskStart));
        return; // stopped, or a file failed: no totals, no finish
    }
    PostTo(state, engine::WM_CONV_FINISHED, 0, 0, FinalFigures(*batch, taskStart));
}

} // namespace tavora::task
