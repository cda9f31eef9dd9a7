/*
 * Prints a conversion run on a terminal: numbered log lines go to stdout or stderr, and an
 * optional live progress line is erased before each printed line and drawn again after it. Handle
 * receives the task's messages, and the job-start and job-end messages bracket each job so that
 * its error lines and result land in the last JobOutcome. The shared ConversionState supplies the
 * running flag, the task list and the counters the progress line reads. Every write goes through
 * Put, which stops writing to a stream once a write to it has failed.
 */
#include "cli/ConsoleView.h"

#include "engine/Progress.h"
#include "platform/Ticks.h"
#include "task/LogLineFormat.h"
#include "task/ProgressFigures.h"
#include "task/TaskMessages.h"
#include "task/TaskTexts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tavora::cli {

using namespace tavora::task;

namespace {

// Returns the width of the terminal behind stream, or 80 when stream is not a terminal or reports
// zero columns.
size_t TerminalColumns(std::FILE* stream) {
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

// Keeps everything after the last slash: "music/a.ogg" gives "a.ogg", and a name without a slash
// is kept whole.
std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts text to at most columns characters, counting UTF-8 sequences as one.
std::string FitColumns(const std::string& text, size_t columns) {
    // Only lead bytes are counted, never continuation bytes (10xxxxxx), and the cut falls before
    // the lead byte that would exceed the limit, so no sequence is split. For example, "Café!"
    // with 4 columns keeps "Café", all five of its bytes.
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (++count > columns)
            return text.substr(0, i);
    }
    return text;
}

// Writes text and flushes it, so that a closed stream shows at once.
void Put(std::FILE* stream, const char* text) {
    if (StreamClosed(stream))
        return;
    std::fputs(text, stream);
    // Flushing at once makes a failed write set the stream's error flag now, so the next
    // StreamClosed check sees it.
    std::fflush(stream);
}

} // namespace

void KeepStandardStreamsOpen() {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        // A descriptor counts as missing only when fcntl fails with EBADF; any other outcome
        // leaves it alone.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor: fd itself.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        // Going through 0, 1 and 2 in order, each open normally lands on fd itself. If it lands
        // elsewhere, dup2 moves it onto fd and the extra descriptor is closed.
        if (opened != -1 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

bool StreamClosed(std::FILE* stream) {
    return std::ferror(stream) != 0;
}

std::string EscapeControls(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // C1 controls are two bytes in UTF-8: 0xC2 0x80 to 0xC2 0x9F.
        const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        // Printable ASCII passes unchanged, and so does every byte of 0x80 or more outside a C1
        // pair, so UTF-8 text such as "é" stays readable.
        if (c >= 0x20 && c != 0x7F && !c1) {
            escaped += text[i];
            continue;
        }
        char buffer[8];
        switch (c) {
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        default:
            // A C1 pair is written as its second byte only, and i skips past that byte: 0xC2 0x9B
            // becomes "\x9b". A C0 byte such as ESC becomes "\x1b".
            std::snprintf(buffer, sizeof buffer, "\\x%02x",
                          c1 ? static_cast<unsigned char>(text[++i]) : c);
            escaped += buffer;
        }
    }
    return escaped;
}

ConsoleView::ConsoleView(std::shared_ptr<engine::ConversionState> state, std::FILE* log,
                         std::FILE* errors, std::FILE* status, bool liveProgress)
    : state_(std::move(state)), log_(log), errors_(errors), status_(status), live_(liveProgress) {}

void ConsoleView::Handle(platform::Message& msg) {
    switch (msg.id) {
    case engine::WM_CONV_LOG:
        if (auto line = msg.TakePayload<engine::LogPayload>()) {
            // lParam carries the level. Error lines inside a job are kept for its outcome, except
            // kStatusErrorText, and every line is printed either way; inJob_ is only true after an
            // outcome was pushed.
            const int level = static_cast<int>(msg.lParam);
            if (inJob_ && level == engine::LOG_ERROR && line->text != kStatusErrorText)
                outcomes_.back().errors.push_back(line->text);
            AddLogLine(line->text, level);
        }
        break;
    case engine::WM_CONV_PROGRESS:
        if (auto progress = msg.TakePayload<engine::ProgressPayload>())
            if (state_->Running())
                ShowProgress(progress->current, progress->overall);
        break;
    case engine::WM_CONV_FINISHED:
        state_->Stop();
        finished_ = true;
        ShowProgress(100.0f, 100.0f);
        // A batch that went on past a failed file ends, but not "all done":
        // its summary says what failed.
        if (std::none_of(outcomes_.begin(), outcomes_.end(),
                         [](const JobOutcome& o) { return !o.converted && !o.skipped; }))
            AddLogLine(kFinishedText, engine::LOG_INFO);
        break;
    case WM_CONV_SET_PATHS:
        if (auto paths = msg.TakePayload<JobPathsPayload>())
            fileName_ = EscapeControls(BaseName(paths->source));
        break;
    case WM_CONV_JOB_LINES:
        // Each job's lines follow this, before anything can fail.
        if (msg.wParam < state_->tasks.size()) {
            outcomes_.push_back({state_->tasks[msg.wParam].sourcePath, false, false, {}});
            inJob_ = true;
        }
        break;
    case WM_CONV_JOB_END:
        // The task's summary lines that follow the last job are no job's.
        inJob_ = false;
        // The result goes to the last outcome opened. converted comes from IsConverted, and
        // skipped comes only from JobResult::Skipped.
        if (!outcomes_.empty()) {
            const auto result = static_cast<JobResult>(msg.lParam);
            outcomes_.back().converted = IsConverted(result);
            outcomes_.back().skipped = result == JobResult::Skipped;
        }
        break;
    default:
        break; // the log timer: a terminal has no column to fit
    }
}

void ConsoleView::AddLogLine(const std::string& text, int level) {
    // The live line is erased first so the log line starts at column 0, then drawn again below it.
    ClearProgress();
    // One numbering for both streams, as in the window's one log.
    const std::string number = FormatLogNumber(NextLogLineNumber());
    const std::string time = FormatLogTime(std::time(nullptr));
    std::FILE* stream = level == engine::LOG_ERROR ? errors_ : log_;
    Put(stream, (number + time + " " + EscapeControls(text) + "\n").c_str());
    RedrawProgress();
}

void ConsoleView::Note(const std::string& text) {
    ClearProgress();
    Put(status_, (EscapeControls(text) + "\n").c_str());
    RedrawProgress();
}

void ConsoleView::ShowProgress(float current, float overall) {
    if (!live_)
        return;
    current = LimitPercent(current);
    overall = LimitPercent(overall);
    const uint32_t now = platform::TickCount();
    // Subtracting as uint32_t keeps the elapsed time right across a wrap of the tick counter. For
    // example, a start of 0xFFFFFF00 and a now of 0x100 give 512 ms.
    const double taskElapsed =
        static_cast<uint32_t>(now - state_->taskStartTick.load(std::memory_order_acquire)) / 1000.0;
    // For the first tenth of a second the speed stays 0, so a tiny divisor cannot give a huge
    // figure.
    const double speed = taskElapsed > 0.1
                             ? state_->overallSeconds.load(std::memory_order_acquire) / taskElapsed
                             : 0.0;
    const std::string eta =
        overall > 0 ? FormatHMS(RemainingSeconds(overall, taskElapsed)) : std::string("--:--:--");
    const size_t jobs = state_->tasks.size();
    // The job number is one-based and capped at the job count: currentIndex 2 of 5 shows "[3/5]",
    // and an index past the end still shows "[5/5]".
    const size_t job = std::min<size_t>(static_cast<size_t>(state_->currentIndex.load()) + 1, jobs);
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, " %s | all %s |%s | %s | ETA %s",
                  FormatPercent(current).c_str(), FormatPercent(overall).c_str(),
                  FormatSpeed(speed).c_str(), FormatHMS(taskElapsed).c_str(), eta.c_str());
    std::string figures = buffer;
    std::snprintf(buffer, sizeof buffer, "[%zu/%zu] ", job, jobs);
    std::string head = buffer + fileName_;
    if (lanes_ > 1) {
        // Several files at once: no one current file, but how many convert.
        const size_t done =
            std::min<size_t>(static_cast<size_t>(state_->currentIndex.load()), jobs);
        std::snprintf(buffer, sizeof buffer, "[%zu/%zu done, %d running]", done, jobs,
                      state_->runningJobs.load());
        head = buffer;
        // Everything before " | all", which is the current file's percent, is dropped. A leading
        // space is put back, so the figures start with "all".
        figures = figures.substr(figures.find(" | all") + 2);
        figures = " " + figures;
    }
    // The figures keep their place; the file name gives way.
    const size_t columns = TerminalColumns(status_) - 1;
    const size_t headColumns = columns > figures.size() ? columns - figures.size() : 0;
    progressLine_ = FitColumns(FitColumns(head, headColumns) + figures, columns);
    RedrawProgress();
}

void ConsoleView::ClearProgress() {
    // \r returns to the start of the line and ESC [K erases to its end. Nothing is sent when no
    // line is shown or output is not live.
    if (live_ && !progressLine_.empty())
        Put(status_, "\r\033[K");
}

void ConsoleView::RedrawProgress() {
    if (live_ && !progressLine_.empty())
        Put(status_, ("\r\033[K" + progressLine_).c_str());
}

void ConsoleView::EndProgress() {
    ClearProgress();
    // Emptying progressLine_ stops later AddLogLine and Note calls from drawing the line again.
    progressLine_.clear();
}

} // namespace tavora::cli
