#pragma once

#include "engine/ConversionState.h"
#include "task/TaskOptions.h"

#include <cstdint>
#include <memory>

namespace tavora::task {

// Starts a task whose jobs and overall total are built: makes state the
// engine's conversion state (g_convProg), creates the process-wide rings when
// there are none, clears the pause flag, the counters and the job index, sets
// running and starts the task thread (created suspended, stored in
// state->taskThread, then resumed), which runs the task driver
// (ConvertInLanes) with up to lanes lanes. False, with running clear, when no
// thread can be created.
bool StartTask(const std::shared_ptr<engine::ConversionState>& state,
               const TaskOptions& options = {}, unsigned lanes = 1);

// For a confirmed cancel, after running was cleared: waits for the current
// job's effects thread, its encoder thread and the task thread, each for at
// most eachMs. True when all of them have ended; the others are left to end
// on their own.
bool WaitForTaskThreads(engine::ConversionState& state, uint32_t eachMs);

// Whether a worker of the current job (effects or encoder thread) still runs.
bool JobWorkersRunning(const engine::ConversionState& state);

} // namespace tavora::task
