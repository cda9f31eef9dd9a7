/*
 * Runs the last step of a finished job. With tags on, it copies the source's tags into the MP3 and
 * logs a summary, the notes and the problems. It then makes sure the file and its folder are
 * written to disk. ChannelLevelChange gives CopyTags the gain that the channel step applied, taken
 * from the downmix table, so tags that depend on level can be adjusted. The result reports whether
 * every tag was carried and whether the file reached disk.
 */
#include "task/TagStep.h"

#include "engine/Downmix.h"
#include "engine/Progress.h"
#include "tags/TempCopy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace tavora::task {

namespace {

// Picks the singular only for exactly one; for example, Count(1, "picture", "pictures") gives "1
// picture" and 0 gives "0 pictures".
std::string Count(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::string TagSummaryText(const tags::TagCopyReport& report) {
    std::string text = "Copied " + Count(report.fieldsCopied, "tag field", "tag fields") + " and " +
                       Count(report.picturesCopied, "picture", "pictures");
    if (report.emptyFieldsSkipped > 0)
        text +=
            " (" + Count(report.emptyFieldsSkipped, "empty field", "empty fields") + " left out)";
    return text + ".";
}

tags::LevelChange ChannelLevelChange(uint32_t sourceChannels, uint32_t targetChannels) {
    if (sourceChannels == targetChannels || (sourceChannels == 1 && targetChannels == 2))
        return {1.0};
    // The level factor is the largest gain found in any row of the downmix table; for example,
    // rows holding 1.0 and 0.707 give 1.0.
    if (targetChannels == 2 && engine::UsesDownmix(sourceChannels, targetChannels)) {
        double front = 0.0;
        for (const engine::DownmixRow& row : engine::DownmixGains(sourceChannels, targetChannels))
            front = std::max(front, *std::max_element(row.begin(), row.end()));
        return {front};
    }
    // NaN stands for an unknown level change.
    return {std::numeric_limits<double>::quiet_NaN()};
}

FinishedFile FinishJobFile(engine::ConversionState& state, const engine::CConversionTask& job,
                           bool copyTags) {
    using engine::LOG_ERROR;
    using engine::LOG_INFO;
    using engine::PostLog;
    tags::TagCopyReport report;
    if (copyTags) {
        report = tags::CopyTags(job.sourcePath, job.destPath,
                                ChannelLevelChange(job.sourceChannels, job.targetChannels));
        PostLog(state, TagSummaryText(report), LOG_INFO);
        for (const std::string& note : report.notes)
            PostLog(state, note, LOG_INFO);
        if (report.moreNotes > 0)
            PostLog(state, engine::FormatText(kTagMoreFormat, report.moreNotes), LOG_INFO);
        for (const tags::TagProblem& problem : report.problems)
            PostLog(state,
                    engine::FormatText(kTagProblemFormat, problem.subject.c_str(),
                                       problem.reason.c_str()),
                    LOG_ERROR);
        if (report.moreProblems > 0)
            PostLog(state, engine::FormatText(kTagMoreFormat, report.moreProblems), LOG_ERROR);
    }
    // A sync error from the tag copy is kept. When the report says the MP3 was not replaced, the
    // file and folder are synced here instead, and a failed sync takes its text from errno.
    std::string syncError = report.syncError;
    if (!report.mp3Replaced) {
        // No tag step wrote into this folder: leftovers of a killed run go now.
        tags::RemoveStaleTempCopies(tags::FolderOf(job.destPath));
        if (!tags::SyncFileAndFolder(job.destPath))
            syncError = std::strerror(errno);
    }
    if (!syncError.empty()) {
        PostLog(state, engine::FormatText(kMp3SyncFormat, job.destPath.c_str(), syncError.c_str()),
                LOG_ERROR);
    }
    // onDisk is true only when neither the tag copy nor the sync here reported an error.
    return {report.Complete(), syncError.empty()};
}

} // namespace tavora::task
