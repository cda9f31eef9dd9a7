// The decoding stage: CConversionTask::Decode.
#include "engine/VorbisDecoder.h"

#include "engine/ConversionTask.h"
#include "engine/PipelineContext.h"
#include "engine/Progress.h"
#include "platform/Files.h"
#include "platform/Ticks.h"

// The header defines its callback sets as static data; this file uses one of them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-variable"
#include <vorbis/vorbisfile.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace tavora::engine {

int32_t FloatToInt32(float sample) {
    const double x = static_cast<double>(sample) * 2147483648.0; // exact for every float
    if (x >= 2147483647.0)
        return INT32_MAX;
    if (!(x >= -2147483648.0)) // below the range, or NaN
        return INT32_MIN;
    return static_cast<int32_t>(std::nearbyint(x)); // default rounding: ties to even
}

void FloatToInt32(const float* src, int32_t* dst, size_t count) {
    // Backwards and through a temporary, so an overlaid dst never clobbers an unread src.
    for (size_t j = count; j-- > 0;) {
        float value;
        std::memcpy(&value, src + j, sizeof value);
        const int32_t converted = FloatToInt32(value);
        std::memcpy(dst + j, &converted, sizeof converted);
    }
}

bool EndedEarly(uint64_t decodedFrames, uint64_t expectedFrames) {
    return expectedFrames > kShortSourceMarginFrames &&
           decodedFrames < expectedFrames - kShortSourceMarginFrames;
}

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Clears the library state on every way out of the stage.
class VorbisFile {
public:
    VorbisFile() = default;
    ~VorbisFile() {
        if (open_)
            ov_clear(&vf_);
    }
    VorbisFile(const VorbisFile&) = delete;
    VorbisFile& operator=(const VorbisFile&) = delete;

    int Open(std::FILE* file) {
        const int result = ov_open_callbacks(file, &vf_, nullptr, 0, OV_CALLBACKS_NOCLOSE);
        open_ = result >= 0;
        return result;
    }
    OggVorbis_File* Get() { return &vf_; }

private:
    OggVorbis_File vf_{};
    bool open_ = false;
};

// Why libvorbisfile gave up, in words; a failed read gives the system's reason.
std::string VorbisErrorText(int error, std::FILE* file) {
    if (file && std::ferror(file) && errno != 0)
        return platform::ErrorText(errno);
    switch (error) {
    case OV_EREAD:
        return "the stream is damaged or cut short";
    case OV_ENOTVORBIS:
        return "it holds no Vorbis audio";
    case OV_EVERSION:
        return "its Vorbis version is not supported";
    case OV_EBADHEADER:
        return "its Vorbis headers are damaged";
    case OV_HOLE:
        return "a part of the stream is missing or damaged";
    case OV_EBADLINK:
        return "a link of the stream is damaged";
    case OV_EFAULT:
        return "the Vorbis decoder failed";
    default:
        return FormatText("the Vorbis decoder gave up (%d)", error);
    }
}

// Clears planeBuffer when the stage leaves, so the job never points at freed scratch.
struct PlaneBufferGuard {
    CConversionTask& job;
    ~PlaneBufferGuard() { job.planeBuffer = nullptr; }
};

} // namespace

int CConversionTask::Decode() {
    const PipelineContext context = ContextFor(*this);
    if (!context.state || !context.decodedRing)
        return 0;
    ConversionState& state = *context.state;
    SampleRing& ring = *context.decodedRing;

    FilePtr file(std::fopen(sourcePath.c_str(), "rb"));
    if (!file) {
        StopWithError(state, FormatText("Error : could not open file : %s", sourcePath.c_str()),
                      sourcePath, platform::ErrorText(errno));
        return 0;
    }
    VorbisFile vorbis;
    if (const int opened = vorbis.Open(file.get()); opened < 0) {
        StopWithError(state, "Invalid ogg vorbis stream", sourcePath,
                      VorbisErrorText(opened, file.get()));
        return 0;
    }

    // Opening a chained file whose first link is a single page leaves the
    // library at the end of that link, which would silently drop it.
    if (ov_seekable(vorbis.Get()) && ov_pcm_tell(vorbis.Get()) > 0) {
        const int rewound = ov_raw_seek(vorbis.Get(), 0);
        if (rewound < 0) {
            StopWithError(state, FormatText("Fatal read error: %d", rewound), sourcePath,
                          VorbisErrorText(rewound, file.get()));
            return 0;
        }
    }

    // The buffers follow the probed format. Every link is checked against it
    // before its samples are touched: a link of a chained stream with another
    // channel count would be read past the end of the library's planes, and
    // one with another rate would come out at the wrong speed.
    const uint32_t ch = sourceChannels;
    auto mismatch = [&](int link) {
        const vorbis_info* info = ov_info(vorbis.Get(), link);
        if (info && ch >= 1 && ch <= 255 && info->channels == static_cast<int>(ch) &&
            info->rate == static_cast<long>(sourceRate))
            return false;
        StopWithError(state, FormatText("Unsupported stream format in %s: %d channels at %ld Hz "
                                        "where %u channels at %u Hz were expected",
                                        sourcePath.c_str(), info ? info->channels : 0,
                                        info ? info->rate : 0L, ch, sourceRate));
        return true;
    };
    // A seekable file names all its links up front, so a mismatch stops the
    // job before any sample is written; the check per read covers the rest.
    for (long link = 0; link < std::max(1L, ov_streams(vorbis.Get())); ++link)
        if (mismatch(static_cast<int>(link)))
            return 0;
    std::vector<float> planes(static_cast<size_t>(ch) * kDecodeChunkFrames);
    std::vector<float*> pointers(ch);
    for (uint32_t k = 0; k < ch; ++k)
        pointers[k] = planes.data() + static_cast<size_t>(k) * kDecodeChunkFrames;
    std::vector<int32_t> interleaved(static_cast<size_t>(ch) * kDecodeChunkFrames);
    planeBuffer = planes.data();
    PlaneBufferGuard planeGuard{*this};

    // What the file list probed; the stream as opened now when that is unknown.
    uint64_t expectedFrames = ch ? sourceSamples / ch : 0;
    if (expectedFrames == 0 && ov_seekable(vorbis.Get())) {
        const ogg_int64_t total = ov_pcm_total(vorbis.Get(), -1);
        expectedFrames = total > 0 ? static_cast<uint64_t>(total) : 0;
    }
    uint64_t decodedFrames = 0;

    const uint32_t chunk = ch * kDecodeChunkFrames;
    const int32_t keptBits = sound == kSoundFullRange ? ~int32_t{0} : kSampleMask;
    int result = 1;
    int checkedLink = 0;
    while (state.Running()) {
        if (ring.Free() < chunk) {
            platform::SleepMs(1);
            continue;
        }
        float** pcm = pointers.data();
        int link = 0;
        const long n = ov_read_float(vorbis.Get(), &pcm, kDecodeChunkFrames, &link);
        if (n < 0) {
            StopWithError(state, FormatText("Fatal read error: %d", static_cast<int>(n)),
                          sourcePath, VorbisErrorText(static_cast<int>(n), file.get()));
            result = 0;
            break;
        }
        if (n == 0) {
            // A file that shrank, or a stream that stops before its stated
            // length, would otherwise pass for a whole conversion.
            if (EndedEarly(decodedFrames, expectedFrames)) {
                const double rate = sourceRate ? static_cast<double>(sourceRate) : 1.0;
                StopWithError(state, FormatText("The source ended early: %s gave %llu of its %llu "
                                                "samples per channel (%.2f of %.2f seconds)",
                                                sourcePath.c_str(),
                                                static_cast<unsigned long long>(decodedFrames),
                                                static_cast<unsigned long long>(expectedFrames),
                                                static_cast<double>(decodedFrames) / rate,
                                                static_cast<double>(expectedFrames) / rate));
                result = 0;
            }
            break;
        }
        if (link != checkedLink) {
            if (mismatch(link)) {
                result = 0;
                break;
            }
            checkedLink = link;
        }
        const size_t frames = static_cast<size_t>(n);
        for (size_t i = 0; i < frames; ++i)
            for (uint32_t k = 0; k < ch; ++k)
                interleaved[i * ch + k] = FloatToInt32(pcm[k][i]) & keptBits;
        ring.Write(interleaved.data(), static_cast<uint32_t>(frames * ch));
        decodedFrames += frames;
    }
    return result;
}

} // namespace tavora::engine
