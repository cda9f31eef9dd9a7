#pragma once

#include <cstddef>
#include <cstdint>

namespace tavora::engine {

// The bit rate of the first audio frame among the first bytes of an MP3
// stream (an information frame skipped); 0 when they hold no two frames in a row.
int FirstAudioFrameKbps(const uint8_t* bytes, size_t size);

} // namespace tavora::engine
