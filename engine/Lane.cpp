/*
 * Gives each lane its rings, either its own or the process-wide pair it points at, and readies
 * them between jobs. A ring that nothing else holds is reset in place, and one that a late worker
 * still shares is replaced. The lane's last job is swapped under a mutex.
 */
#include "engine/Lane.h"

#include "engine/EngineGlobals.h"

#include <utility>

namespace tavora::engine {

void PrepareRing(std::shared_ptr<SampleRing>& ring, uint32_t samples) {
    // A use_count of 1 means no worker holds the ring. A count of 2, from a late worker, gets a
    // fresh ring, and the worker keeps the old one.
    if (ring && ring.use_count() == 1)
        ring->Reset();
    else
        ring = std::make_shared<SampleRing>(samples);
}

Lane::Lane(std::shared_ptr<ConversionState> s, uint32_t ringSamples)
    : state(std::move(s)), ringSamples_(ringSamples),
      ownDecoded_(std::make_shared<SampleRing>(ringSamples)),
      ownProcessed_(std::make_shared<SampleRing>(ringSamples)) {}

std::shared_ptr<Lane> Lane::OnEngineRings(std::shared_ptr<ConversionState> s) {
    return std::shared_ptr<Lane>(new Lane(std::move(s), &g_decodedRing, &g_processedRing));
}

Lane::Lane(std::shared_ptr<ConversionState> s, std::shared_ptr<SampleRing>* decoded,
           std::shared_ptr<SampleRing>* processed)
    : state(std::move(s)), ringSamples_(kRingSamples), decoded_(decoded), processed_(processed) {}

void Lane::PrepareRings() {
    PrepareRing(*decoded_, ringSamples_);
    PrepareRing(*processed_, ringSamples_);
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
