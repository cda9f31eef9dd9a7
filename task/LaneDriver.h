#pragma once

#include "engine/ConversionState.h"
#include "engine/ConversionTask.h"
#include "task/TaskOptions.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace tavora::task {

// The number of lanes a batch gets unless told otherwise: the online CPUs,
// at least 1.
unsigned DefaultLaneCount();

// The lanes of the Lanes setting: 0 is automatic (DefaultLaneCount), 1 to 16
// as given. The task never runs more lanes than it has jobs.
unsigned LanesFromSetting(int setting);

// The order in which lanes take the jobs: the longest playing time first, so
// that a long file started last cannot leave the batch waiting on one core.
// Jobs of equal length keep their list order.
std::vector<size_t> LongestFirstOrder(const std::vector<engine::CConversionTask>& jobs);

// The task driver, on the task thread: runs state->tasks while state->running
// is set, in up to lanes lanes (never more than there are jobs), each job with
// a created folder and a free destination name (ConvertJob). Every job is
// announced by a title "Converting k/n", k counting the jobs started; its log
// lines follow WM_CONV_JOB_LINES and end with WM_CONV_JOB_END, which carries
// its JobResult.
//
// One lane is the window's own task: the jobs run in list order on this
// thread, on the process-wide rings, reporting straight to state (its window
// gets every line and progress report as it happens), and a failed job stops
// state. With several lanes, each lane has a conversion state and (but for
// the first, which takes the process-wide rings) rings of its own and its own
// thread; the longest jobs go first when options say so. A job's lines reach
// state->window as one block when it ends, so no two jobs' lines ever mix. The
// task's running and paused flags reach every lane, its counters sum the lanes',
// and every 100 ms the window gets the overall progress, the busy lanes
// (WM_CONV_LANES) and, as the current job, the one that started first among
// those running (its paths, progress and counters). A failed job lets the jobs
// beside it finish, but no further job starts (unless
// options.continueAfterFailure).
//
// At the end: the totals when the task finished, then in every case a summary
// line (converted, skipped, failed, and not started when some were not) and
// one error line per failed file with its reason; then WM_CONV_FINISHED when
// every job ended and none failed (or options.continueAfterFailure), otherwise
// running cleared and WM_CONV_STOPPED; both carry the final figures.
void ConvertInLanes(const std::shared_ptr<engine::ConversionState>& state,
                    const TaskOptions& options, unsigned lanes);

} // namespace tavora::task
