#pragma once

#include "engine/ConversionState.h"
#include "platform/Message.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tavora::cli {

// Text for a terminal: every control character (C0, DEL and C1) as an escape
// such as "\n", "\t" or "\x1b", so that a file name can neither break a line
// nor send a sequence to the terminal. A backslash stays as it is.
std::string EscapeControls(const std::string& text);

// Whether printing to stream has stopped because a write to it failed (its
// reader went away, as "| head -n 1" does). Nothing more is written to such a
// stream; the conversion goes on.
bool StreamClosed(std::FILE* stream);

// Opens /dev/null on each of stdin, stdout and stderr that the process was
// started without (">&-"), so that the next file opened, such as an MP3, can
// never take its place and receive the log. Call it before opening anything.
void KeepStandardStreamsOpen();

// How each job of the batch ended, as the log told it.
struct JobOutcome {
    std::string source;
    bool converted = false;
    bool skipped = false;            // its MP3 was already there, complete
    std::vector<std::string> errors; // the job's error lines, in order
};

// What the progress window would show, on a terminal: the log lines,
// numbered and time-stamped like the window's log, on stdout, and the error
// lines on stderr; and (when stderr is a terminal) one live progress line.
// Runs on the main thread, which drains the task's message queue.
class ConsoleView {
public:
    ConsoleView(std::shared_ptr<engine::ConversionState> state, std::FILE* log, std::FILE* errors,
                std::FILE* status, bool liveProgress);

    // The message handler of the console's message target.
    void Handle(platform::Message& msg);

    // A log line of the converter's own, numbered like the task's lines.
    void AddLogLine(const std::string& text, int level);
    // Prints text on the status stream, keeping the live line below it.
    void Note(const std::string& text);
    // Removes the live line (before exiting).
    void EndProgress();

    bool Finished() const { return finished_; }
    // Every job that started, in order.
    const std::vector<JobOutcome>& Outcomes() const { return outcomes_; }
    // With several lanes the live line shows the whole batch and its running jobs.
    void SetLanes(unsigned lanes) { lanes_ = lanes; }

private:
    void ShowProgress(float current, float overall);
    void ClearProgress();
    void RedrawProgress();

    std::shared_ptr<engine::ConversionState> state_;
    std::FILE* log_;
    std::FILE* errors_;
    std::FILE* status_;
    std::vector<JobOutcome> outcomes_;
    bool live_;
    bool finished_ = false;
    bool inJob_ = false; // between a job's first line and its end
    unsigned lanes_ = 1;
    std::string fileName_;
    std::string progressLine_; // shown on status_, empty when none
};

} // namespace tavora::cli
