#include "engine/Lane.h"

#include <utility>

namespace tavora::engine {

void PrepareRing(std::shared_ptr<SampleRing>& ring, uint32_t samples) {
    if (ring && ring.use_count() == 1)
        ring->Reset();
    else
        ring = std::make_shared<SampleRing>(samples);
}

Lane::Lane(std::shared_ptr<ConversionState> s, uint32_t ringSamples)
    : state(std::move(s)), decodedRing(std::make_shared<SampleRing>(ringSamples)),
      processedRing(std::make_shared<SampleRing>(ringSamples)), ringSamples_(ringSamples) {}

void Lane::PrepareRings() {
    PrepareRing(decodedRing, ringSamples_);
    PrepareRing(processedRing, ringSamples_);
}

std::shared_ptr<CConversionTask> Lane::LastJob() const {
    std::lock_guard lock(mutex_);
    return lastJob_;
}

void Lane::SetLastJob(std::shared_ptr<CConversionTask> job) {
    std::shared_ptr<CConversionTask> previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(lastJob_, std::move(job));
    }
    // previous (if its workers are done) is freed here, outside the lock.
}

} // namespace tavora::engine
