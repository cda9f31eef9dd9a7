/*
 * Builds what a finished job planned to write and checks its MP3 against that plan by decoding it.
 * PlanOf fills the plan from the job and from the encoder's shared stream; CheckJobOutput hands it
 * to the checker with a stop test and maps the result to Passed, Failed or Stopped.
 */
#include "task/VerifyStep.h"

#include "engine/Progress.h"
#include "settings/EncoderSettings.h"

namespace tavora::task {

verify::Mp3Plan PlanOf(const engine::CConversionTask& job) {
    verify::Mp3Plan plan;
    plan.rate = job.targetRate;
    plan.channels = static_cast<int>(job.targetChannels);
    // totalSamples counts every channel, so 882000 samples over 2 channels plans 441000 frames;
    // zero channels plans 0 instead of dividing.
    plan.samples = job.targetChannels ? job.totalSamples / job.targetChannels : 0;
    plan.bitrateKbps = g_settings().BitrateKbps();
    if (job.encoded) {
        // The settings' rate is only a fallback: a positive rate the encoder recorded wins.
        if (const int used = job.encoded->bitrateKbps.load(std::memory_order_acquire); used > 0)
            plan.bitrateKbps = used;
        plan.sourcePeak = job.encoded->peak.load(std::memory_order_acquire);
    }
    return plan;
}

CheckOutcome CheckJobOutput(engine::ConversionState& state, const engine::CConversionTask& job) {
    const verify::CheckResult result =
        verify::CheckMp3(job.destPath, PlanOf(job), [&state] { return !state.Running(); });
    // A check cut short by a stop is neither a pass nor a failure, so nothing is logged.
    if (!result.passed && result.reason == verify::kCheckStoppedReason)
        return CheckOutcome::Stopped;
    if (result.passed) {
        engine::PostLog(state,
                        engine::FormatText(kCheckPassedFormat, result.seconds, result.bitrateKbps,
                                           result.rate, result.channels == 1 ? "mono" : "stereo"),
                        engine::LOG_INFO);
        return CheckOutcome::Passed;
    }
    engine::PostLog(state, kCheckFailedText + result.reason + kCheckKeptText, engine::LOG_ERROR);
    return CheckOutcome::Failed;
}

} // namespace tavora::task
