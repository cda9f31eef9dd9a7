#pragma once

#include <cstdint>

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
    // Skip a source whose planned MP3 (before any number) exists complete;
    // one that exists otherwise is kept and the new MP3 gets a number.
    bool skipExisting = false;
    // With several lanes, start the longest jobs first (otherwise list order).
    bool longestFirst = true;
};

} // namespace tavora::task
