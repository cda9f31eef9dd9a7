#pragma once

#include "engine/ConversionTask.h"
#include "engine/Lane.h"
#include "task/TaskMessages.h"
#include "task/TaskOptions.h"
#include "task/TaskOutputs.h"

#include <string>

namespace tavora::task {

// What one job did.
struct JobRecord {
    JobResult result = JobResult::Failed;
    // A worker made no progress and was left running: the lane is not free.
    bool workersGivenUp = false;
    float seconds = 0.0f;      // wall time, the tag step included
    float audioSeconds = 0.0f; // audio encoded
    float percent = 0.0f;      // of the job's audio
    std::string reason;        // why it failed: its first error line (empty for a cancel)
};

// One job in lane, on the calling thread: a created folder and a free
// destination name, the pipeline, the wait for its workers, the tag step and
// the status line, all reported as log lines to lane.state->window. A failure
// stops lane.state; the job's lines then end with the error status (a folder
// that cannot be created ends them at once). With options.skipExisting a
// complete MP3 at the planned name skips the job with one line, unless this
// task made that MP3 itself (from another source); outputs records every MP3
// the job creates.
JobRecord ConvertJob(engine::Lane& lane, const engine::CConversionTask& listed,
                     const TaskOptions& options, TaskOutputs& outputs);

} // namespace tavora::task
