#pragma once

#include "platform/Message.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavora::task {

// Window updates the task thread asks for; they join the engine's
// WM_CONV_PROGRESS, WM_CONV_LOG and WM_CONV_FINISHED in the same queue, so
// they arrive in the order they were posted.

// Start a window timer: wParam = timer id, lParam = period in ms.
inline constexpr uint32_t WM_CONV_START_TIMER = platform::WM_USER + 102;
// Set the window title to the TextPayload.
inline constexpr uint32_t WM_CONV_SET_TITLE = platform::WM_USER + 103;
// Show the current job's paths (JobPathsPayload).
inline constexpr uint32_t WM_CONV_SET_PATHS = platform::WM_USER + 104;
// The log lines that follow, up to WM_CONV_JOB_END, are those of the job at
// list index wParam.
inline constexpr uint32_t WM_CONV_JOB_LINES = platform::WM_USER + 106;
// The job at list index wParam has ended with the JobResult in lParam.
inline constexpr uint32_t WM_CONV_JOB_END = platform::WM_USER + 107;
// The task has ended without finishing (a failure or a cancel); the
// TaskFiguresPayload holds its final figures. A finished task sends them with
// WM_CONV_FINISHED instead.
inline constexpr uint32_t WM_CONV_STOPPED = platform::WM_USER + 108;
// The files converting at this moment in several lanes (LanesPayload).
inline constexpr uint32_t WM_CONV_LANES = platform::WM_USER + 109;

inline constexpr uintptr_t kLogTimerId = 1;
inline constexpr intptr_t kLogTimerPeriodMs = 1000;

// How one job ended. A job converted with a tag warning has a good MP3.
// Skipped is for jobs a task leaves out on purpose; none does yet.
enum class JobResult : int { Converted, ConvertedTagWarning, Failed, Skipped };

inline bool IsConverted(JobResult result) {
    return result == JobResult::Converted || result == JobResult::ConvertedTagWarning;
}

struct TextPayload : platform::MessagePayload {
    explicit TextPayload(std::string t) : text(std::move(t)) {}
    std::string text;
};

struct JobPathsPayload : platform::MessagePayload {
    JobPathsPayload(std::string s, std::string d)
        : source(std::move(s)), destination(std::move(d)) {}
    std::string source;
    std::string destination;
};

// The truth at the end: wall time and audio converted, of the whole task and
// of the file the window follows last.
struct TaskFiguresPayload : platform::MessagePayload {
    float taskSeconds = 0.0f;
    float taskAudioSeconds = 0.0f;
    float fileSeconds = 0.0f;
    float fileAudioSeconds = 0.0f;
    float filePercent = 0.0f;
};

// One row per busy lane, the earliest-started job first.
struct LaneRow {
    std::string source;
    float percent = 0.0f;
};
struct LanesPayload : platform::MessagePayload {
    std::vector<LaneRow> rows;
    int lanes = 0; // lanes the task runs
};

} // namespace tavora::task
