#pragma once

#include "engine/ConversionState.h"
#include "engine/ConversionTask.h"
#include "verify/Mp3Check.h"

#include <string>

namespace tavora::task {

// Log texts of the check, shared with the tests.
inline constexpr const char* kCheckPassedFormat =
    "Checked by decoding: %.2f s of audio, %d kbit/s CBR, %u Hz, %s.";
inline constexpr const char* kCheckFailedText = "The MP3 did not pass its check: ";
inline constexpr const char* kCheckKeptText = ". The file is kept as it is.";

// What job planned to write: its length, format and bit rate, as its encoder
// left them in job.encoded.
verify::Mp3Plan PlanOf(const engine::CConversionTask& job);

// The check step of a job whose MP3 is finished and tagged: decodes it,
// compares it with the plan and logs one line, unless the task stopped
// meanwhile.
enum class CheckOutcome { Passed, Failed, Stopped };
CheckOutcome CheckJobOutput(engine::ConversionState& state, const engine::CConversionTask& job);

} // namespace tavora::task
