#pragma once

#include "engine/ConversionState.h"

namespace tavora::cli {

// Ctrl+C, SIGTERM and SIGHUP. The first one is counted and cancels the task
// given to StopOnInterrupt, as the window's Cancel does: the current file is
// cut short, flushed and kept without the source's tags, and no further job
// runs. A second one ends the process at once.
void InstallInterruptHandler();
// A reader that goes away ("| head") must not kill the process in the middle
// of a file: its writes fail with EPIPE instead, and printing stops.
void IgnoreBrokenPipes();
// The task the first interrupt cancels; null when there is none (no task runs).
void StopOnInterrupt(engine::ConversionState* state);
int InterruptCount();
// After a Ctrl+C: ends the process by SIGINT, so that a calling shell sees it
// and stops its loop too. Returns when there was no Ctrl+C (SIGTERM and SIGHUP
// keep the exit status). Call it once the output is flushed.
void EndByInterruptSignal();

} // namespace tavora::cli
