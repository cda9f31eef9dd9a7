#pragma once

#include "engine/ConversionState.h"
#include "engine/ConversionTask.h"
#include "task/TaskLoop.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace tavora::task {

// The number of lanes a batch gets unless told otherwise: the online CPUs,
// at least 1.
unsigned DefaultLaneCount();

// The order in which lanes take the jobs: the longest playing time first, so
// that a long file started last cannot leave the batch waiting on one core.
// Jobs of equal length keep their list order.
std::vector<size_t> LongestFirstOrder(const std::vector<engine::CConversionTask>& jobs);

// The task loop for several lanes, on the task thread. Each lane is a whole
// pipeline with its own conversion state and rings and runs one job at a
// time, taking the next one when its job ends. A job's log lines reach
// state->window as one block when it ends, in the single lane's words, led by
// the job's title (its place in the list); no two blocks mix. The task's running and paused flags
// reach every lane, and its overall counters sum the lanes'. A failed job never disturbs the jobs
// that run beside it. Posts the totals and WM_CONV_FINISHED when every job converted; otherwise
// clears running.
void ConvertInLanes(const std::shared_ptr<engine::ConversionState>& state,
                    const TaskOptions& options, unsigned lanes);

} // namespace tavora::task
