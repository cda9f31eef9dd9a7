#pragma once

namespace tavora::task {

// Log texts of the task loop, shared with the progress window and the tests.
inline constexpr const char* kStartJobText = "Start a new converting task.";
inline constexpr const char* kSourceFormat = "Source:  %s.";
inline constexpr const char* kDestinationFormat = "Destination: %s.";
inline constexpr const char* kJobTimeFormat = "Time elapsed %.2f secs, speed %.2fx.";
inline constexpr const char* kStatusOkText = "Converting status: OK.";
inline constexpr const char* kStatusErrorText = "Converting status: ERROR.";
inline constexpr const char* kTotalTimeFormat =
    "Total time elapsed %.2f secs, overall speed %.2fx.";
inline constexpr const char* kFolderErrorFormat = "Fail to create folder %s !";
inline constexpr const char* kTitleFormat = "Converting %d/%d";
// A worker given up: the stage, its wait in seconds and the unfinished file.
inline constexpr const char* kStalledFormat =
    "The %s made no progress for %g seconds and was given up; %s is unfinished.";
// The summary after the totals: converted, skipped (already converted), failed;
// then one line per failed file.
inline constexpr const char* kSummaryFormat =
    "Summary: %d converted, %d skipped (already converted), %d failed.";
inline constexpr const char* kNotStartedFormat = "%d not started.";
inline constexpr const char* kFailedFileFormat = "Failed: %s: %s";
// The reason of a failed file that logged none (a cancel, a refused thread).
inline constexpr const char* kStoppedReason = "stopped";
// Added by the window itself when WM_CONV_FINISHED arrives.
inline constexpr const char* kFinishedText = "Finished converting, all done";
inline constexpr int kSeparatorLength = 99;

} // namespace tavora::task
