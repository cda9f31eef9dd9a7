/*
 * Copies conversion jobs field by field and converts sample counts to playing time.
 */
#include "engine/ConversionTask.h"

namespace tavora::engine {

// Copying goes through operator=, since the atomic stage flags rule out the default copy.
CConversionTask::CConversionTask(const CConversionTask& other) {
    *this = other;
}

CConversionTask& CConversionTask::operator=(const CConversionTask& other) {
    if (this == &other)
        return *this;
    sourcePath = other.sourcePath;
    sourceType = other.sourceType;
    sourceRate = other.sourceRate;
    sourceChannels = other.sourceChannels;
    sourceSamples = other.sourceSamples;
    destPath = other.destPath;
    relativeFolder = other.relativeFolder;
    targetType = other.targetType;
    targetRate = other.targetRate;
    targetChannels = other.targetChannels;
    totalSamples = other.totalSamples;
    sampleRatio = other.sampleRatio;
    needsEffects = other.needsEffects;
    sound = other.sound;
    // Atomics cannot be copied, so each flag's current value is loaded and stored. The raw
    // pointers are copied as they are, and the shared_ptrs are shared.
    decoding.store(other.decoding.load(std::memory_order_acquire), std::memory_order_release);
    encoding.store(other.encoding.load(std::memory_order_acquire), std::memory_order_release);
    processing.store(other.processing.load(std::memory_order_acquire), std::memory_order_release);
    encoderInput = other.encoderInput;
    planeBuffer = other.planeBuffer;
    destFile = other.destFile;
    encoded = other.encoded;
    return *this;
}

float CConversionTask::SamplesToSeconds(uint64_t n) const {
    // The product wraps as 32-bit unsigned, as the counters always have.
    const uint32_t perSecond = targetChannels * targetRate;
    // Seconds are n divided by samples per second: stereo at 44100 Hz gives 88200, so 176400
    // samples are 2.0 s.
    return static_cast<float>(static_cast<double>(n) / static_cast<double>(perSecond));
}

} // namespace tavora::engine
