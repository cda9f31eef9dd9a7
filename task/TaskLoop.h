#pragma once

#include "engine/ConversionState.h"
#include "engine/Lane.h"

#include <cstdint>
#include <memory>

namespace tavora::task {

struct TaskOptions {
    // Pause before the first job, so that the window is up before work starts.
    uint32_t startDelayMs = 500;
    // Once a job's decoding has ended, its workers are waited for while they
    // are paused or make progress; this long without either gives them up.
    uint32_t workerWaitMs = 10000;
    // A failed job ends the task, unless this is set: then the next job runs
    // (the command line's batches). A cancel always ends the task.
    bool continueAfterFailure = false;
    // Carry each source's tags and pictures into its finished MP3.
    bool copyTags = true;
    // Decode every finished MP3 and compare it with what its job planned; a
    // file that fails that check is a failed file.
    bool verify = true;
    // With several lanes, start the longest jobs first (otherwise list order).
    bool longestFirst = true;
};

// The task loop, on the conversion task thread: runs state->tasks one after
// another while state->running is set, with a free destination name and a
// created folder for each, and reports through log lines to state->window.
// Posts WM_CONV_FINISHED when it ends without having been stopped. The
// engine's stages report to g_convProg, which must be state by then (StartTask
// sets it before the thread exists), unless the jobs run in lane, whose state
// must be state.
void ConvertAll(const std::shared_ptr<engine::ConversionState>& state,
                const TaskOptions& options = {}, engine::Lane* lane = nullptr);

// Thread entry of the task thread; returns 0.
unsigned ConvertThreadProc(std::shared_ptr<engine::ConversionState> state,
                           TaskOptions options = {});

} // namespace tavora::task
