/*
 * Decodes the four-byte header of an MPEG audio layer III frame into its version, bit rate, sample
 * rate and channel mode, plus the sizes derived from them, and names channel modes for messages.
 * ParseFrameHeader returns nullopt for anything that is not a layer III frame with a listed bit
 * rate and rate, which CheckMp3 reads as lost sync.
 */
#include "verify/FrameHeader.h"

namespace tavora::verify {

namespace {
// Bit rates by the header's 4-bit index; index 0 (free format) maps to 0 and index 15 to -1, and
// the kbps check rejects both.
constexpr int kMpeg1Kbps[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                112, 128, 160, 192, 224, 256, 320, -1};
constexpr int kMpeg2Kbps[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1};
constexpr uint32_t kMpeg1Rates[3] = {44100, 48000, 32000};
} // namespace

std::optional<FrameHeader> ParseFrameHeader(const uint8_t* bytes, size_t size) {
    // The first 11 bits must all be set: these are the frame sync.
    if (size < kFrameHeaderBytes || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int versionBits = (bytes[1] >> 3) & 3; // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const int layerBits = (bytes[1] >> 1) & 3;   // 1: layer III
    const int bitrateIndex = bytes[2] >> 4;
    const int rateIndex = (bytes[2] >> 2) & 3;
    if (versionBits == 1 || layerBits != 1 || rateIndex == 3)
        return std::nullopt;
    const bool mpeg1 = versionBits == 3;
    const int kbps = mpeg1 ? kMpeg1Kbps[bitrateIndex] : kMpeg2Kbps[bitrateIndex];
    if (kbps <= 0)
        return std::nullopt;
    FrameHeader header;
    header.version = mpeg1 ? 1 : versionBits == 2 ? 2 : 25;
    header.bitrateKbps = kbps;
    // MPEG-2 halves the MPEG-1 rate and MPEG-2.5 quarters it, so index 0 gives 44100, 22050 or
    // 11025 Hz.
    header.rate = kMpeg1Rates[rateIndex] / (mpeg1 ? 1 : versionBits == 2 ? 2 : 4);
    header.mode = static_cast<ChannelMode>(bytes[3] >> 6);
    header.crc = (bytes[1] & 1) == 0; // the protection bit is 0 when a CRC follows
    header.samples = mpeg1 ? 1152 : 576;
    const size_t padding = (bytes[2] >> 1) & 1;
    // Frame bytes are samples/8 times the bit rate over the rate, with kbps in thousands: MPEG-1
    // at 128 kbit/s and 44100 Hz gives 144000 * 128 / 44100 = 417 after integer division, or 418
    // with the padding bit.
    header.length = (mpeg1 ? 144000u : 72000u) * static_cast<size_t>(kbps) / header.rate + padding;
    const bool mono = header.mode == ChannelMode::Mono;
    header.sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    return header;
}

const char* ModeName(ChannelMode mode) {
    switch (mode) {
    case ChannelMode::Stereo:
        return "stereo";
    case ChannelMode::JointStereo:
        return "joint stereo";
    case ChannelMode::DualChannel:
        return "dual channel";
    case ChannelMode::Mono:
        return "mono";
    }
    // Reached only for a value outside the four enumerators.
    return "stereo";
}

} // namespace tavora::verify
