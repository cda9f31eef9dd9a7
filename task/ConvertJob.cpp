#include "task/ConvertJob.h"

#include "engine/PipelineContext.h"
#include "engine/Progress.h"
#include "engine/WorkerWatch.h"
#include "platform/Files.h"
#include "platform/Ticks.h"
#include "task/DirectoryTree.h"
#include "task/ExistingMp3.h"
#include "task/TagStep.h"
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
using platform::TickCount;

namespace {

float SecondsSince(uint32_t startTick) {
    const uint32_t elapsedMs = TickCount() - startTick; // unsigned: right across the wrap
    return static_cast<float>(elapsedMs) / 1000.0f;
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

JobRecord ConvertJob(engine::Lane& lane, const CConversionTask& listed, const TaskOptions& options,
                     TaskOutputs& outputs) {
    ConversionState& state = *lane.state;
    JobRecord record;
    PostLog(state, std::string(kSeparatorLength, '-'), LOG_INFO);
    const uint32_t jobStart = TickCount();

    state.TakeFirstError(); // only this job's errors make its reason
    CConversionTask job = listed;
    if (options.skipExisting && outputs.Contains(job.destPath)) {
        PostLog(state, FormatText(kMadeByThisTaskFormat, job.destPath.c_str()), LOG_INFO);
    } else if (options.skipExisting) {
        const ExistingMp3 existing = LookAtExistingMp3(job.destPath, job);
        if (existing.complete) {
            PostLog(state, FormatText(kAlreadyConvertedFormat, job.destPath.c_str()), LOG_INFO);
            record.result = JobResult::Skipped;
            record.percent = 100.0f;
            // Its share of the task is done: the overall bar passes over it.
            state.overallDone.fetch_add(job.totalSamples, std::memory_order_acq_rel);
            return record;
        }
        if (existing.exists)
            PostLog(state,
                    FormatText(kExistingKeptFormat, job.destPath.c_str(), existing.why.c_str()),
                    LOG_INFO);
    }
    const std::string folder = FolderOfPath(job.destPath);
    int folderError = 0;
    if (!platform::FolderExists(folder) && !CreateDirectoryTree(folder, &folderError)) {
        PostLog(state, FormatText(kFolderErrorFormat, folder.c_str()), LOG_ERROR);
        engine::PostErrorReason(state, folder, platform::ErrorText(folderError));
        record.reason = state.TakeFirstError();
        state.Stop();
        return record;
    }
    // Created here, exclusively, so that no other writer can take the name
    // between this job's look and its encoder's open.
    CreatedDestination destination = CreateUniqueDestination(job.destPath);
    job.destPath = destination.path;
    outputs.Add(job.destPath); // whoever opens it, this task's encoder writes it
    if (destination.file.IsOpen())
        job.destFile = std::make_shared<platform::FileHandle>(std::move(destination.file));
    // Otherwise the encoder tries once more and reports why it cannot.

    platform::PostMessageTo(state.window, platform::Message(WM_CONV_SET_PATHS, 0, 0,
                                                            std::make_unique<JobPathsPayload>(
                                                                job.sourcePath, job.destPath)));
    PostLog(state, kStartJobText, LOG_INFO);
    PostLog(state, FormatText(kSourceFormat, job.sourcePath.c_str()), LOG_INFO);
    PostLog(state, FormatText(kDestinationFormat, job.destPath.c_str()), LOG_INFO);

    // Settling the folder and the name can take long on a slow drive. A task
    // stopped meanwhile runs nothing more: its thread may have been given up
    // by then, and must not touch the rings.
    if (state.Running()) {
        state.ResetFileCounters();
        state.fileStartTick.store(TickCount(), std::memory_order_release);
        lane.PrepareRings();
        // Run empties both thread slots first, so only this job's threads are waited for.
        job.encoded = std::make_shared<engine::EncodedStream>();
        if (job.Run(lane) == 0)
            state.Stop();

        const char* stalled = nullptr;
        if (!engine::WaitForJobWorkers(state, job, options.workerWaitMs, &stalled)) {
            // Its file is unfinished: not a converted file, and the lane's end.
            state.Stop();
            record.workersGivenUp = true;
            PostLog(state,
                    FormatText(kStalledFormat, stalled, options.workerWaitMs / 1000.0,
                               job.destPath.c_str()),
                    LOG_ERROR);
        } else {
            DiscardUnusedDestination(job);
        }
    } else {
        DiscardUnusedDestination(job);
    }
    record.audioSeconds = state.fileSeconds.load(std::memory_order_acquire);
    record.percent = engine::CurrentPercent(state, job.totalSamples);

    // Whether the audio is whole is decided once, here: a cancel from now on
    // cuts nothing, so a file is never tagged and then called failed, nor left
    // whole but untagged and called cut short.
    const bool whole = state.Running();
    bool ok = whole;
    bool tagsComplete = true;
    if (whole) {
        // The tag step, part of the job's time; a tag that cannot be carried
        // never fails the job, an MP3 that cannot be put on disk does.
        const FinishedFile finished = FinishJobFile(state, job, options.copyTags);
        tagsComplete = finished.tagsComplete;
        ok = finished.onDisk;
        // A file that fails its check is a failed file; one whose check a
        // cancel stopped is whole and tagged all the same.
        if (ok && options.verify && CheckJobOutput(state, job) == CheckOutcome::Failed)
            ok = false;
        if (!ok)
            state.Stop();
    }
    record.seconds = SecondsSince(jobStart);
    if (ok) {
        const float speed = record.audioSeconds / record.seconds;
        PostLog(state, FormatText(kJobTimeFormat, record.seconds, speed), LOG_INFO);
        PostLog(state, tagsComplete ? kStatusOkText : kStatusTagsIncompleteText, LOG_INFO);
        record.result = tagsComplete ? JobResult::Converted : JobResult::ConvertedTagWarning;
    } else {
        record.reason = state.TakeFirstError();
        PostLog(state, kStatusErrorText, LOG_ERROR);
    }
    return record;
}

} // namespace tavora::task
