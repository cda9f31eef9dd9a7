#pragma once

#include "engine/ConversionState.h"

#include <cstdint>

namespace tavora::engine {

// Longest time a running, unpaused worker may move nothing before the task
// gives it up, in ms.
inline constexpr uint32_t kWorkerStallMs = 10000;
// How often the task looks at a job's workers while it waits for them, in ms.
inline constexpr uint32_t kWorkerLookMs = 50;

// The rule by which the task waits for a job's workers: as long as they are
// paused, or moved samples or bytes within the last limitMs. Fed one look at
// a time, so it holds no clock of its own.
class WorkerStallWatch {
public:
    explicit WorkerStallWatch(uint32_t limitMs = kWorkerStallMs, uint64_t progress = 0)
        : limitMs_(limitMs), progress_(progress) {}

    // One look: the workers' progress counter, whether the task is paused, and
    // the ms since the previous look. A look that comes far later than asked
    // (the whole process was stopped, or the machine slept) counts as one
    // ordinary look, since the workers could not move meanwhile either.
    // True once the workers moved nothing, unpaused, for limitMs.
    bool Stalled(uint64_t progress, bool paused, uint32_t elapsedMs);

    uint32_t StalledMs() const { return stalledMs_; }

private:
    uint32_t limitMs_;
    uint64_t progress_;
    uint32_t stalledMs_ = 0;
};

// Waits for the effects thread of job (when it started one), then for its
// encoder thread, by the watch's rule. True when both ended; false when they
// were given up (left to end on their own, never killed). stalledStage, when
// given, then names the stage that moved nothing: "effects stage" or "encoder".
bool WaitForJobWorkers(ConversionState& state, const CConversionTask& job,
                       uint32_t stallMs = kWorkerStallMs, const char** stalledStage = nullptr);

} // namespace tavora::engine
