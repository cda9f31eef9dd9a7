#pragma once

#include "engine/RingBuffer.h"
#include "platform/FileHandle.h"
#include "settings/EncoderSettings.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tavora::engine {

class ConversionState;
class Lane;
struct PipelineContext;

// What the encoding stage found out about the stream it wrote, for the check
// of the finished MP3. Written by the encoder before its flag drops.
struct EncodedStream {
    std::atomic<int> bitrateKbps{0}; // of the audio frames written; 0 until known
    std::atomic<float> peak{0.0f};   // largest magnitude of the encoder's input, 1 is full scale
};

// One conversion job: one Ogg Vorbis source into one MP3 file. The stage
// flags are atomic (release on write, acquire on read) so that a consumer that
// sees its producer's flag cleared also sees every sample that producer wrote.
class CConversionTask {
public:
    std::string sourcePath;
    int32_t sourceType = -1;
    uint32_t sourceRate = UINT32_MAX;
    uint32_t sourceChannels = UINT32_MAX;
    // Interleaved samples of the whole source as probed; 0 when not known.
    uint64_t sourceSamples = 0;
    std::string destPath;
    // The source's folder below an added folder (that folder's own name first),
    // for an output that keeps the folders; empty for a file added on its own.
    std::string relativeFolder;
    int32_t targetType = -1;
    uint32_t targetRate = UINT32_MAX;
    uint32_t targetChannels = UINT32_MAX;
    uint64_t totalSamples = 0; // interleaved output samples the encoder should receive
    double sampleRatio = 0.0;  // (targetRate * targetChannels) / (sourceRate * sourceChannels)
    int32_t needsEffects = 0;
    int16_t sound = kSoundVoiceBand; // kSoundVoiceBand or kSoundFullRange
    std::atomic<int32_t> decoding{0};
    std::atomic<int32_t> encoding{0};
    std::atomic<int32_t> processing{0};
    SampleRing* encoderInput = nullptr; // not owned
    float* planeBuffer = nullptr;       // the decoding stage's scratch, owned by it while it runs
    // The destination, created exclusively when the job was given its name.
    // The encoding stage takes the handle over and writes into it; without
    // one it creates destPath exclusively itself. Copies share the handle.
    std::shared_ptr<platform::FileHandle> destFile;
    // Filled by the encoding stage when there is one; copies share it.
    std::shared_ptr<EncodedStream> encoded;

    CConversionTask() = default;
    CConversionTask(const CConversionTask& other);
    CConversionTask& operator=(const CConversionTask& other);
    ~CConversionTask() = default;

    // Playing time of n interleaved output samples.
    float SamplesToSeconds(uint64_t n) const;

    // Pipeline stages, each on its own thread; see the runner. Run without a
    // lane uses the process-wide state and rings (the progress window's one lane).
    int Run();
    int Run(Lane& lane);
    int Decode();
    int Process();
    int Encode();
    int EncodeGuarded();
    static bool CheckSource(const std::string& path);
    static bool CheckSource(ConversionState& state, const std::string& path);

    bool Decoding() const { return decoding.load(std::memory_order_acquire) != 0; }
    bool Processing() const { return processing.load(std::memory_order_acquire) != 0; }
    bool Encoding() const { return encoding.load(std::memory_order_acquire) != 0; }

private:
    using EarlierJobFn = std::function<std::shared_ptr<CConversionTask>()>;
    using PublishJobFn = std::function<void(std::shared_ptr<CConversionTask>)>;
    int RunIn(PipelineContext context, const EarlierJobFn& earlierJob,
              const PublishJobFn& publishJob);
};

} // namespace tavora::engine
