/*
 * Runs one conversion task against the real engine from a test. Build adds files, or whole folders
 * walked the way Add Folder walks them, to an in-memory table and builds the job list. Run starts
 * the task and pumps the window queue on the test thread until the task thread ends. The
 * constructor's message handler records every message so the tests can inspect it. StandInEncoder
 * swaps the engine's encoder library for a test shim for as long as it lives.
 */
#include "tests/task/TaskHarness.h"

#include "engine/EncoderLibrary.h"
#include "engine/EngineGlobals.h"
#include "engine/Progress.h"
#include "filelist/FileEntryFiller.h"
#include "filelist/FolderWalk.h"
#include "platform/Files.h"
#include "task/MemoryTableRows.h"
#include "task/TaskListBuilder.h"
#include "task/TaskMessages.h"
#include "task/TaskStarter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>

namespace tavora::testing {

using platform::Message;

TaskHarness::TaskHarness() : state(std::make_shared<engine::ConversionState>()) {
    // Settings are process-wide, so they are reset here to stop one test's settings from leaking
    // into the next.
    g_settings() = EncoderSettings{};
    // Runs on the test thread while the queue is drained; each message's id is recorded before it
    // is sorted into the typed records below.
    window = std::make_shared<platform::QueueMessageTarget>([this](Message& msg) {
        ids.push_back(msg.id);
        switch (msg.id) {
        case engine::WM_CONV_LOG:
            log.push_back(
                {msg.PayloadAs<engine::LogPayload>()->text, static_cast<int>(msg.lParam)});
            break;
        case engine::WM_CONV_PROGRESS:
            ++progressCount;
            break;
        case engine::WM_CONV_FINISHED:
        case task::WM_CONV_STOPPED:
            // Finished and stopped share one branch: the id picks the counter, and figures are
            // copied only when the message carries a figures payload.
            ++(msg.id == engine::WM_CONV_FINISHED ? finishedCount : stoppedCount);
            if (auto* f = msg.PayloadAs<task::TaskFiguresPayload>())
                figures = *f;
            break;
        case task::WM_CONV_JOB_LINES:
            jobLines.push_back(msg.wParam);
            break;
        case task::WM_CONV_JOB_END:
            jobEnds.emplace_back(msg.wParam, static_cast<task::JobResult>(msg.lParam));
            break;
        case task::WM_CONV_SET_TITLE:
            titles.push_back(msg.PayloadAs<task::TextPayload>()->text);
            break;
        case task::WM_CONV_SET_PATHS:
            destinations.push_back(msg.PayloadAs<task::JobPathsPayload>()->destination);
            break;
        default:
            break;
        }
        // Called after recording, so a hook such as a cancel sees the harness already up to date.
        if (onMessage)
            onMessage(msg);
    });
    // The engine posts its messages to this queue.
    state->window = window;
}

TaskHarness::~TaskHarness() {
    window->Close();
}

size_t TaskHarness::Build(const std::vector<std::string>& files, const std::string& outputFolder) {
    filelist::FileTotals totals;
    const auto add = [&](const filelist::WalkedFile& file) {
        // A walked file keeps the folder it had relative to the added folder; a file named
        // directly gets an empty one.
        filelist::FoundFile found = filelist::FoundFileFromPath(file.path);
        found.relativeFolder = file.relativeFolder;
        // -1 is passed as the starting icon value for each row.
        int icon = -1;
        filelist::AddFileEntry(table, totals, found, icon);
        return true;
    };
    // A folder is added as Add Folder adds it: its files remember their folders.
    for (const auto& file : files) {
        if (std::filesystem::is_directory(file))
            filelist::WalkFolder(file, add);
        else
            add({file, std::string()});
    }
    // Written to the shared settings before the build because BuildTaskList reads its output
    // folder from them.
    g_settings().outputFolder = outputFolder;
    // The final false asks BuildTaskList for all usable rows, not only selected ones.
    return task::BuildTaskList(*state, task::MemoryTableRows(table), false, g_settings());
}

void TaskHarness::Run(task::TaskOptions options, unsigned lanes) {
    // If the task does not start there is no thread to wait for, so nothing is processed.
    if (!task::StartTask(state, options, lanes))
        return;
    const auto thread = state->taskThread.load();
    while (!thread->Finished())
        window->WaitAndProcess(5);
    // Drains messages the task posted just before it ended, which the wait loop may not have
    // reached.
    window->ProcessPending();
}

std::vector<TaskHarness::LogLine> TaskHarness::JobLog() const {
    const auto summary = std::find_if(log.begin(), log.end(), [](const LogLine& line) {
        // rfind at position 0 tests only whether the line starts with "Summary: ". With no such
        // line the whole log is returned.
        return line.text.rfind("Summary: ", 0) == 0;
    });
    return {log.begin(), summary};
}

std::vector<std::string> TaskHarness::Texts() const {
    std::vector<std::string> texts;
    for (const auto& line : log)
        texts.push_back(line.text);
    return texts;
}

int TaskHarness::Count(const std::string& text) const {
    return static_cast<int>(
        std::count_if(log.begin(), log.end(), [&](const LogLine& l) { return l.text == text; }));
}

std::string WriteSource(const TempFolder& dir, const std::string& name, OggSpec spec) {
    const std::string path = dir / name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // A failed write is reported as a test failure, but the path is still returned.
    EXPECT_TRUE(WriteOgg(path, spec)) << path;
    return path;
}

StandInEncoder::StandInEncoder()
    : path_(platform::ExecutableFolder() + "/libtavora_encoder_shim_full.so"),
      handle_(dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    // If the library does not load, configure_ stays null: Loaded() reports false and Configure
    // does nothing. The engine is still pointed at the shim's path.
    if (handle_)
        configure_ =
            reinterpret_cast<void (*)(int, uint32_t, int)>(dlsym(handle_, "shimConfigure"));
    engine::SetEncoderLibraryName(path_);
}

StandInEncoder::~StandInEncoder() {
    // The shim is reset while it is still loaded, before the engine's library name is restored and
    // the handle is closed.
    Release();
    engine::SetEncoderLibraryName("lame_enc.dll");
    if (handle_)
        dlclose(handle_);
}

void StandInEncoder::Configure(int mode, uint32_t value, int chunks) const {
    if (configure_)
        configure_(mode, value, chunks);
}

} // namespace tavora::testing
