#include "task/TaskLoop.h"

#include "engine/EngineGlobals.h"
#include "engine/PipelineContext.h"
#include "engine/Progress.h"
#include "engine/WorkerWatch.h"
#include "platform/Files.h"
#include "platform/Ticks.h"
#include "task/DirectoryTree.h"
#include "task/TagStep.h"
#include "task/TaskMessages.h"
#include "task/TaskTexts.h"
#include "task/UniqueName.h"
#include "task/VerifyStep.h"

#include <string>

namespace tavora::task {

using engine::CConversionTask;
using engine::ConversionState;
using engine::FormatText;
using engine::LOG_ERROR;
using engine::LOG_INFO;
using engine::PostLog;
using platform::Message;
using platform::TickCount;
using platform::WorkerThread;

namespace {

float SecondsSince(uint32_t startTick) {
    const uint32_t elapsedMs = TickCount() - startTick; // unsigned: right across the wrap
    return static_cast<float>(elapsedMs) / 1000.0f;
}

void PostTitle(ConversionState& state, std::string title) {
    platform::PostMessageTo(state.window, Message(WM_CONV_SET_TITLE, 0, 0,
                                                  std::make_unique<TextPayload>(std::move(title))));
}

void PostPaths(ConversionState& state, const CConversionTask& job) {
    platform::PostMessageTo(
        state.window, Message(WM_CONV_SET_PATHS, 0, 0,
                              std::make_unique<JobPathsPayload>(job.sourcePath, job.destPath)));
}

// A destination that no encoder took over (the job ended before one began)
// is still empty: it goes, unless something else has replaced it meanwhile.
void DiscardUnusedDestination(const CConversionTask& job) {
    if (!job.destFile || !job.destFile->IsOpen())
        return;
    if (job.destFile->Is(job.destPath))
        platform::DeleteFileAt(job.destPath);
    job.destFile->Close();
}

} // namespace

void ConvertAll(const std::shared_ptr<ConversionState>& statePtr, const TaskOptions& options,
                engine::Lane* lane) {
    ConversionState& state = *statePtr;
    const std::string separator(kSeparatorLength, '-');

    platform::SleepMs(options.startDelayMs);
    platform::PostMessageTo(state.window,
                            Message(WM_CONV_START_TIMER, kLogTimerId, kLogTimerPeriodMs));

    const uint32_t taskStart = TickCount();
    state.taskStartTick.store(taskStart, std::memory_order_release);
    state.currentIndex.store(0, std::memory_order_release);
    const int jobCount = static_cast<int>(state.tasks.size());
    bool anyFailed = false;

    for (int index = 0; index < jobCount && state.Running();
         state.currentIndex.store(++index, std::memory_order_release)) {
        PostLog(state, separator, LOG_INFO);
        const uint32_t jobStart = TickCount();
        PostTitle(state, FormatText(kTitleFormat, index + 1, jobCount));

        CConversionTask job = state.tasks[static_cast<size_t>(index)];
        const std::string folder = FolderOfPath(job.destPath);
        int folderError = 0;
        if (!platform::FolderExists(folder) && !CreateDirectoryTree(folder, &folderError)) {
            PostLog(state, FormatText(kFolderErrorFormat, folder.c_str()), LOG_ERROR);
            engine::PostErrorReason(state, folder, platform::ErrorText(folderError));
            state.Stop();
            break;
        }
        // Created here, exclusively, so that no other writer can take the
        // name between this job's look and its encoder's open.
        CreatedDestination destination = CreateUniqueDestination(job.destPath);
        job.destPath = destination.path;
        if (destination.file.IsOpen())
            job.destFile = std::make_shared<platform::FileHandle>(std::move(destination.file));
        // Otherwise the encoder tries once more and reports why it cannot.

        PostPaths(state, job);
        PostLog(state, kStartJobText, LOG_INFO);
        PostLog(state, FormatText(kSourceFormat, job.sourcePath.c_str()), LOG_INFO);
        PostLog(state, FormatText(kDestinationFormat, job.destPath.c_str()), LOG_INFO);

        // Settling the folder and the name can take long on a slow drive. A
        // task stopped meanwhile runs nothing more: its thread may have been
        // given up by then, and must not touch the rings, or run its job on
        // the conversion state of a task started since.
        bool workersGivenUp = false;
        if (state.Running()) {
            state.ResetFileCounters();
            state.fileStartTick.store(TickCount(), std::memory_order_release);
            if (lane) {
                lane->PrepareRings();
            } else {
                engine::PrepareRing(engine::g_decodedRing);
                engine::PrepareRing(engine::g_processedRing);
            }

            // Run empties both thread slots first, so only this job's threads are waited for.
            job.encoded = std::make_shared<engine::EncodedStream>();
            if ((lane ? job.Run(*lane) : job.Run()) == 0)
                state.Stop();

            if (!engine::WaitForJobWorkers(state, job, options.workerWaitMs)) {
                // Its file is unfinished: not a converted file, and the end of the task.
                state.Stop();
                workersGivenUp = true;
            } else {
                DiscardUnusedDestination(job);
            }
        } else {
            DiscardUnusedDestination(job);
        }

        // The tag step, part of the job's time; a tag that cannot be carried never fails the job.
        const bool tagsComplete = !state.Running() || !options.copyTags || CopyJobTags(state, job);
        if (state.Running() && options.verify && !CheckJobOutput(state, job))
            state.Stop(); // a file that fails its check is a failed file
        if (state.Running()) {
            const float elapsed = SecondsSince(jobStart);
            const float speed = state.fileSeconds.load(std::memory_order_acquire) / elapsed;
            PostLog(state, FormatText(kJobTimeFormat, elapsed, speed), LOG_INFO);
            PostLog(state, tagsComplete ? kStatusOkText : kStatusTagsIncompleteText, LOG_INFO);
        } else {
            PostLog(state, kStatusErrorText, LOG_ERROR);
            anyFailed = true;
            // A batch that goes on past a failed file does so only while no
            // worker is left running, and never after a cancel.
            if (options.continueAfterFailure && !workersGivenUp && index + 1 < jobCount &&
                !state.Cancelled())
                state.Resume();
        }
    }

    if (!state.Running() || anyFailed) {
        state.Stop();
        return; // stopped, or a file failed: no totals, no finish
    }
    if (jobCount > 1) {
        PostLog(state, separator, LOG_INFO);
        const float total = SecondsSince(taskStart);
        const float speed = state.overallSeconds.load(std::memory_order_acquire) / total;
        PostLog(state, FormatText(kTotalTimeFormat, total, speed), LOG_INFO);
    }
    engine::PostFinished(state);
}

unsigned ConvertThreadProc(std::shared_ptr<ConversionState> state, TaskOptions options) {
    ConvertAll(state, options);
    return 0;
}

} // namespace tavora::task
