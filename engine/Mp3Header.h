#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tavora::engine {

// One MPEG audio layer III frame header.
struct Mp3FrameHeader {
    int bitrateKbps = 0;
    long rate = 0;
    size_t length = 0; // bytes of the whole frame
};

// The header at bytes, when they start a layer III frame of a known bit rate.
std::optional<Mp3FrameHeader> ParseMp3FrameHeader(const uint8_t* bytes, size_t size);

// The bit rate of the first audio frame among the first bytes of an MP3
// stream (an information frame skipped); 0 when they hold no two frames in a row.
int FirstAudioFrameKbps(const uint8_t* bytes, size_t size);

} // namespace tavora::engine
