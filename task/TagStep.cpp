#include "task/TagStep.h"

#include "engine/Progress.h"

namespace tavora::task {

namespace {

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

bool CopyJobTags(engine::ConversionState& state, const engine::CConversionTask& job) {
    const tags::TagCopyReport report = tags::CopyTags(job.sourcePath, job.destPath);
    engine::PostLog(state, TagSummaryText(report), engine::LOG_INFO);
    for (const tags::TagProblem& problem : report.problems)
        engine::PostLog(
            state,
            engine::FormatText(kTagProblemFormat, problem.subject.c_str(), problem.reason.c_str()),
            engine::LOG_ERROR);
    return report.Complete();
}

} // namespace tavora::task
