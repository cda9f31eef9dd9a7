#include "engine/WorkerWatch.h"

#include "platform/Ticks.h"

#include <algorithm>

namespace tavora::engine {

bool WorkerStallWatch::Stalled(uint64_t progress, bool paused, uint32_t elapsedMs) {
    if (paused || progress != progress_) {
        progress_ = progress;
        stalledMs_ = 0;
        return false;
    }
    // A late look is the process's own delay, not the workers'.
    const uint32_t counted = std::min(elapsedMs, 4 * kWorkerLookMs);
    stalledMs_ = limitMs_ - stalledMs_ > counted ? stalledMs_ + counted : limitMs_;
    return stalledMs_ >= limitMs_;
}

bool WaitForJobWorkers(ConversionState& state, const CConversionTask& job, uint32_t stallMs,
                       const char** stalledStage) {
    WorkerStallWatch watch(stallMs, state.workerProgress.load(std::memory_order_acquire));
    uint32_t lastLook = platform::TickCount();
    for (;;) {
        // The effects thread starts the encoder, so the encoder slot is read
        // only once the effects thread has ended.
        auto effects =
            job.needsEffects ? state.effectsThread.load(std::memory_order_acquire) : nullptr;
        auto waiting = effects && !effects->Finished()
                           ? effects
                           : state.encoderThread.load(std::memory_order_acquire);
        if (!waiting || waiting->Wait(kWorkerLookMs)) {
            if (waiting == effects && effects)
                continue; // now the encoder
            return true;
        }
        const uint32_t now = platform::TickCount();
        if (watch.Stalled(state.workerProgress.load(std::memory_order_acquire), state.Paused(),
                          now - lastLook)) {
            if (stalledStage)
                *stalledStage = waiting == effects ? "effects stage" : "encoder";
            return false;
        }
        lastLook = now;
    }
}

} // namespace tavora::engine
