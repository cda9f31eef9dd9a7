#pragma once

#include "engine/ConversionState.h"

namespace tavora::cli {

// Ctrl+C, SIGTERM and SIGHUP. The first one is counted and cancels the task
// given to StopOnInterrupt, as the window's Cancel does: the current file is
// cut short, flushed, tagged and kept, and no further job runs. A second one
// ends the process at once.
void InstallInterruptHandler();
// The task the first interrupt cancels; null when there is none (no task runs).
void StopOnInterrupt(engine::ConversionState* state);
int InterruptCount();

} // namespace tavora::cli
