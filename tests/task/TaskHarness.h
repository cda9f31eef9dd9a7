#pragma once

#include "engine/ConversionState.h"
#include "filelist/MemoryFileTable.h"
#include "platform/MessageBox.h"
#include "platform/QueueMessageTarget.h"
#include "settings/EncoderSettings.h"
#include "task/TaskMessages.h"
#include "task/TaskOptions.h"
#include "tests/support/OggFixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavora::testing {

// One conversion task on the real engine, its window a plain queue that the
// test thread drains; everything the window would be told is recorded.
class TaskHarness {
public:
    struct LogLine {
        std::string text;
        int level;
    };

    TaskHarness();
    ~TaskHarness();

    // Probes the files (walking the folders among them) into the list and
    // builds the jobs from all usable rows, with the settings of g_settings().
    size_t Build(const std::vector<std::string>& files, const std::string& outputFolder);
    // Starts the task and handles its messages until the task thread has ended.
    void Run(task::TaskOptions options = Fast(), unsigned lanes = 1);

    static task::TaskOptions Fast() {
        task::TaskOptions o;
        o.startDelayMs = 0;
        o.copyTags = false; // the tag step's lines are its own suite's business
        o.verify = false;   // and so are the check's
        return o;
    }

    std::vector<std::string> Texts() const;
    // The log up to the task's summary, which closes every task.
    std::vector<LogLine> JobLog() const;
    int Count(const std::string& text) const;

    std::shared_ptr<platform::QueueMessageTarget> window;
    std::shared_ptr<engine::ConversionState> state;
    filelist::MemoryFileTable table;
    platform::ScopedMessageResponder boxes;

    std::vector<uint32_t> ids; // every message, in arrival order
    std::vector<LogLine> log;
    std::vector<std::string> titles;
    std::vector<std::string> destinations;
    std::vector<size_t> jobLines; // WM_CONV_JOB_LINES: whose lines follow
    std::vector<std::pair<size_t, task::JobResult>> jobEnds;
    int progressCount = 0;
    int finishedCount = 0;
    int stoppedCount = 0;
    // The final figures of WM_CONV_FINISHED or WM_CONV_STOPPED.
    task::TaskFiguresPayload figures;
    // Called for every message after it was recorded (e.g. to cancel).
    std::function<void(const platform::Message&)> onMessage;
};

// Writes an Ogg Vorbis source at dir/name, creating its folders.
std::string WriteSource(const TempFolder& dir, const std::string& name, OggSpec spec);

// The tests' stand-in encoder library in place of the real adapter while it
// lives; Configure tells it how to misbehave (hang, lose a chunk...).
class StandInEncoder {
public:
    StandInEncoder();
    ~StandInEncoder();
    StandInEncoder(const StandInEncoder&) = delete;
    StandInEncoder& operator=(const StandInEncoder&) = delete;

    bool Loaded() const { return configure_ != nullptr; }
    void Configure(int mode, uint32_t value, int chunks) const;
    void Release() const { Configure(0, 0, 0); } // back to a well-behaved encoder

private:
    std::string path_;
    void* handle_ = nullptr;
    void (*configure_)(int, uint32_t, int) = nullptr;
};

} // namespace tavora::testing
