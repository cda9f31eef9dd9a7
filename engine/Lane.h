#pragma once

#include "engine/ConversionState.h"
#include "engine/ConversionTask.h"
#include "engine/RingBuffer.h"

#include <memory>
#include <mutex>

namespace tavora::engine {

// An empty ring for the next job. A worker of an earlier job that outlived its
// wait still holds its ring; such a ring is replaced, not reset under it.
void PrepareRing(std::shared_ptr<SampleRing>& ring, uint32_t samples = kRingSamples);

// One pipeline (decoder, effects and encoder threads) with everything a job
// run in it uses: the conversion state its stages report to, two rings, and
// the job it ran last. Jobs in different lanes share nothing of the engine,
// so several lanes convert side by side.
class Lane {
public:
    // A lane reporting to state, with rings of its own of ringSamples samples each.
    explicit Lane(std::shared_ptr<ConversionState> state, uint32_t ringSamples = kRingSamples);
    // The first lane of a task: it runs on the process-wide rings (the ones the
    // main window creates), prepared in place, as one job at a time always has.
    static std::shared_ptr<Lane> OnEngineRings(std::shared_ptr<ConversionState> state);

    std::shared_ptr<ConversionState> state;

    std::shared_ptr<SampleRing> DecodedRing() const { return *decoded_; }
    std::shared_ptr<SampleRing> ProcessedRing() const { return *processed_; }

    // Empty rings for the next job. A worker of an earlier job that outlived
    // its wait still holds its rings; such a ring is replaced, not reset under it.
    void PrepareRings();

    // The job most recently started in this lane, kept alive until the next.
    std::shared_ptr<CConversionTask> LastJob() const;
    void SetLastJob(std::shared_ptr<CConversionTask> job);

private:
    Lane(std::shared_ptr<ConversionState> state, std::shared_ptr<SampleRing>* decoded,
         std::shared_ptr<SampleRing>* processed);

    uint32_t ringSamples_;
    std::shared_ptr<SampleRing> ownDecoded_;
    std::shared_ptr<SampleRing> ownProcessed_;
    // The rings in use: the lane's own, or the process-wide ones.
    std::shared_ptr<SampleRing>* decoded_ = &ownDecoded_;
    std::shared_ptr<SampleRing>* processed_ = &ownProcessed_;
    mutable std::mutex mutex_;
    std::shared_ptr<CConversionTask> lastJob_;
};

} // namespace tavora::engine
