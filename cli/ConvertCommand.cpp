#include "cli/ConvertCommand.h"

#include "cli/CommandLine.h"
#include "cli/ConsoleView.h"
#include "cli/Interrupt.h"
#include "engine/EngineGlobals.h"
#include "filelist/FileEntryFiller.h"
#include "filelist/FolderWalk.h"
#include "filelist/MemoryFileTable.h"
#include "platform/Files.h"
#include "platform/Instance.h"
#include "platform/MessageBox.h"
#include "platform/QueueMessageTarget.h"
#include "settings/SettingsFile.h"
#include "task/LaneDriver.h"
#include "task/MemoryTableRows.h"
#include "task/TaskListBuilder.h"
#include "task/TaskStarter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tavora::cli {

namespace {

constexpr uint32_t kPumpMs = 100;

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

// The settings of this run: Config.ini when there is one, else the defaults;
// then the options. Config.ini is only read.
EncoderSettings RunSettings(const CliOptions& options) {
    EncoderSettings& settings = g_settings();
    settings.outputFolder = DefaultOutputFolder();
    if (platform::FileExists(SettingsFilePath()))
        LoadSettings(settings);
    ApplyOptions(options, settings);
    settings.ReplaceInvalidValues();
    return settings;
}

struct Skipped {
    std::string path;
    std::string reason;
    // Named on the command line: one that did not convert makes the status 1.
    bool named = true;
};

// Probes every file as the file list would, walking the folders among them
// as Add Folder does; a file named twice is taken once. Returns the number
// usable.
int ProbeFiles(const std::vector<std::string>& files, filelist::MemoryFileTable& table,
               ConsoleView& view, std::vector<Skipped>& skipped) {
    filelist::FileTotals totals;
    int usable = 0;
    std::set<std::pair<uint64_t, uint64_t>> listed;
    const auto probe = [&](const filelist::WalkedFile& file) {
        filelist::FoundFile found = filelist::FoundFileFromPath(file.path);
        found.relativeFolder = file.relativeFolder;
        if ((found.device != 0 || found.inode != 0) &&
            !listed.emplace(found.device, found.inode).second)
            return InterruptCount() == 0;
        int iconCache = -1;
        const auto added = filelist::AddFileEntry(table, totals, found, iconCache);
        if (added.outcome.Usable()) {
            ++usable;
        } else {
            skipped.push_back({file.path, filelist::UnusableReasonText(added.outcome)});
            view.Note("Skipped " + file.path + ": " + skipped.back().reason + ".");
        }
        return InterruptCount() == 0;
    };
    for (const std::string& file : files) {
        const std::string path = AbsolutePath(file);
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            const filelist::WalkSummary walked = filelist::WalkFolder(path, probe);
            if (walked.unreadableFolders > 0)
                view.Note(path + ": " + std::to_string(walked.unreadableFolders) +
                          (walked.unreadableFolders == 1 ? " folder" : " folders") +
                          " could not be read.");
            if (walked.files == 0 && walked.unreadableFolders == 0)
                view.Note(path + ": no Ogg file in this folder.");
            if (walked.stopped)
                break;
        } else if (!probe(filelist::WalkedFile{path, std::string()})) {
            break;
        }
    }
    return usable;
}

// The end of a batch on stdout: what converted, what failed and why, what
// was skipped or never started.
void PrintSummary(std::FILE* out, const std::vector<JobOutcome>& outcomes, size_t jobs,
                  const std::vector<Skipped>& skipped) {
    if (StreamClosed(out))
        return;
    size_t converted = 0;
    size_t already = 0;
    for (const JobOutcome& o : outcomes) {
        converted += o.converted;
        already += o.skipped;
    }
    const size_t failed = outcomes.size() - converted - already;
    const size_t notStarted = jobs - outcomes.size();
    std::fprintf(out, "\nConverted: %zu.", converted);
    if (already)
        std::fprintf(out, " Already converted: %zu.", already);
    std::fprintf(out, " Failed: %zu. Skipped: %zu.", failed, skipped.size());
    if (notStarted)
        std::fprintf(out, " Not started: %zu.", notStarted);
    std::fputs("\n", out);
    for (const JobOutcome& o : outcomes)
        if (!o.converted && !o.skipped) {
            std::string reasons;
            for (const std::string& e : o.errors)
                reasons += (reasons.empty() ? "" : "; ") + e;
            if (reasons.empty())
                reasons = "stopped";
            std::fprintf(out, "  failed:  %s: %s\n", EscapeControls(o.source).c_str(),
                         EscapeControls(reasons).c_str());
        }
    for (const Skipped& s : skipped)
        std::fprintf(out, "  skipped: %s: %s\n", EscapeControls(s.path).c_str(),
                     EscapeControls(s.reason).c_str());
}

} // namespace

int RunConvertCommand(int argc, char** argv) {
    KeepStandardStreamsOpen();
    platform::SetInstanceName(platform::InstanceNameFromArgv0(argc > 0 ? argv[0] : nullptr));
    const std::string program = platform::InstanceName();
    // The engine's two message boxes (a missing encoder library) go to stderr.
    platform::SetMessageBoxPresenter(std::make_shared<platform::ConsoleMessagePresenter>());

    const ParseResult parsed = ParseCommandLine({argv + (argc > 0 ? 1 : 0), argv + argc});
    if (!parsed.ok) {
        std::fprintf(stderr, "%s: %s\n%s\n", program.c_str(), EscapeControls(parsed.error).c_str(),
                     TryHelpText(program).c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(UsageText(program).c_str(), stdout);
        return 0;
    }
    if (parsed.options.version) {
        std::printf("%s %s\n", program.c_str(), TAVORA_VERSION);
        return 0;
    }

    InstallInterruptHandler(); // until the task runs, an interrupt is only counted
    IgnoreBrokenPipes();
    const EncoderSettings settings = RunSettings(parsed.options);
    auto state = std::make_shared<engine::ConversionState>();
    ConsoleView view(state, stdout, stderr, stderr, ::isatty(STDERR_FILENO) == 1);

    filelist::MemoryFileTable table;
    std::vector<Skipped> skipped;
    const int usable = ProbeFiles(parsed.options.files, table, view, skipped);
    if (InterruptCount() > 0) {
        EndByInterruptSignal();
        return 1;
    }
    if (usable == 0) {
        view.Note(program + ": no usable file to convert.");
        return 1;
    }
    task::BuildTaskList(*state, task::MemoryTableRows(table), false, settings);
    // Full range leaves out the effects chain where it would change nothing;
    // the convert benchmark sets this to measure what that saves.
    if (const char* chain = std::getenv("TAVORA_EFFECTS_CHAIN");
        chain && std::string(chain) == "always")
        for (engine::CConversionTask& job : state->tasks)
            job.needsEffects = 1;

    auto window = std::make_shared<platform::QueueMessageTarget>(
        [&view](platform::Message& msg) { view.Handle(msg); });
    state->window = window;
    // One lane per file at most; Config.ini's Lanes unless -j says otherwise.
    const unsigned lanes = static_cast<unsigned>(std::min<size_t>(
        parsed.options.jobs.value_or(task::LanesFromSetting(settings.lanes)), state->tasks.size()));
    view.SetLanes(lanes);
    StopOnInterrupt(state.get());

    // No window has to come up first, so the task starts at once; one failed
    // file does not end a batch unless asked, whatever Config.ini says:
    // scripts expect a batch tool to finish its list.
    task::TaskOptions options;
    options.startDelayMs = 0;
    options.continueAfterFailure = !parsed.options.stopOnError;
    options.skipExisting = settings.existing == kExistingSkip;
    options.copyTags = parsed.options.copyTags;
    options.verify = settings.verify != 0;
    // Lanes take the longest files first; the batch benchmark sets this to
    // measure what that is worth against the list's own order.
    if (const char* order = std::getenv("TAVORA_JOB_ORDER"); order && std::string(order) == "list")
        options.longestFirst = false;
    if (!task::StartTask(state, options, lanes)) {
        view.Note(program + ": cannot start the conversion thread.");
        return 1;
    }
    const auto taskThread = state->taskThread.load();
    bool cancelAsked = false;
    // The handler cancels the task itself; the note follows as soon as the
    // loop sees it, or after the task has ended, if that came first: then it
    // says that nothing was cut short.
    auto noteCancel = [&] {
        if (cancelAsked || InterruptCount() == 0)
            return;
        cancelAsked = true;
        state->Cancel(); // also for an interrupt that came before the task ran
        if (view.Finished()) {
            view.Note("Interrupted after the last file was converted.");
            return;
        }
        // A cut-short file gets no tags: with them it would pass for the whole song.
        view.Note(lanes > 1 ? "Stopping: the files being converted are cut short, flushed and "
                              "kept as incomplete MP3s without the source's tags; no further "
                              "file is converted (press Ctrl+C again to quit at once)."
                            : "Stopping: the current file is cut short, flushed and kept as an "
                              "incomplete MP3 without the source's tags; no further file is "
                              "converted (press Ctrl+C again to quit at once).");
    };
    while (!taskThread->Finished()) {
        window->WaitAndProcess(kPumpMs);
        noteCancel();
    }
    // The task's last messages first: they tell whether it finished.
    window->ProcessPending();
    noteCancel();
    StopOnInterrupt(nullptr);
    view.EndProgress();
    // A named input that did not convert fails the run too, so that
    // "tavora-convert *.ogg && rm *.ogg" keeps it.
    // An MP3 already there complete counts as converted.
    const bool namedSkipped =
        std::any_of(skipped.begin(), skipped.end(), [](const Skipped& s) { return s.named; });
    const bool anyFailed =
        std::any_of(view.Outcomes().begin(), view.Outcomes().end(),
                    [](const JobOutcome& o) { return !o.converted && !o.skipped; });
    const int status = view.Finished() && !anyFailed && !namedSkipped ? 0 : 1;
    window->Close();
    if (state->tasks.size() > 1 || status != 0 || !skipped.empty())
        PrintSummary(stdout, view.Outcomes(), state->tasks.size(), skipped);

    std::fflush(stdout);
    std::fflush(stderr);
    EndByInterruptSignal();
    // A worker that outlived its wait may still run; leave without tearing
    // down what it uses.
    if (task::JobWorkersRunning(*state))
        ::_exit(status);
    return status;
}

} // namespace tavora::cli
