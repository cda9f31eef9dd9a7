#pragma once

#include <cstddef>
#include <cstdint>

namespace tavora::engine {

// Samples per channel asked of the Vorbis library per read.
inline constexpr int kDecodeChunkFrames = 512;
// The voice band keeps only the ten most significant bits of each decoded sample.
inline constexpr int32_t kSampleMask = static_cast<int32_t>(0xFFC00000u);

// A source that delivers more than this many frames per channel fewer than
// probed ended early. Vorbis decodes to the exact probed length; the margin
// is one of its longest blocks.
inline constexpr uint64_t kShortSourceMarginFrames = 8192;

// Whether decodedFrames fall clearly short of expectedFrames (0: not known).
bool EndedEarly(uint64_t decodedFrames, uint64_t expectedFrames);

// One float sample at 2^31 full scale: ties to even, saturating at both ends, NaN to INT32_MIN.
int32_t FloatToInt32(float sample);

// Converts count samples, from the last to the first, so that dst may overlay src.
void FloatToInt32(const float* src, int32_t* dst, size_t count);

} // namespace tavora::engine
