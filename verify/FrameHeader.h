#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tavora::verify {

// Channel modes as the frame header codes them.
enum class ChannelMode : int { Stereo = 0, JointStereo = 1, DualChannel = 2, Mono = 3 };

// One MPEG audio layer III frame header.
struct FrameHeader {
    int version = 1; // 1, 2, or 25 for MPEG-2.5
    int bitrateKbps = 0;
    uint32_t rate = 0;
    ChannelMode mode = ChannelMode::Stereo;
    bool crc = false;    // a 16-bit CRC follows the header
    size_t length = 0;   // bytes of the whole frame
    int samples = 0;     // samples per channel: 1152 (MPEG-1) or 576
    size_t sideInfo = 0; // bytes of side information after the header (and CRC)

    int Channels() const { return mode == ChannelMode::Mono ? 1 : 2; }
    // Offset of the first byte after the side information, where an Info tag sits.
    size_t DataOffset() const { return 4 + (crc ? 2 : 0) + sideInfo; }
};

inline constexpr size_t kFrameHeaderBytes = 4;

// The header at bytes, when they start a layer III frame of a known bit rate
// ("free format" and the reserved values are not accepted).
std::optional<FrameHeader> ParseFrameHeader(const uint8_t* bytes, size_t size);

// "stereo", "joint stereo", "dual channel" or "mono".
const char* ModeName(ChannelMode mode);

} // namespace tavora::verify
