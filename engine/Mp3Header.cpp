#include "engine/Mp3Header.h"

#include <cstring>

namespace tavora::engine {

namespace {
constexpr int kMpeg1Kbps[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                112, 128, 160, 192, 224, 256, 320, -1};
constexpr int kMpeg2Kbps[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1};
constexpr long kMpeg1Rates[3] = {44100, 48000, 32000};

bool HoldsTag(const uint8_t* frame, size_t length) {
    for (size_t i = 4; i + 4 <= length && i < 64; ++i)
        if (std::memcmp(frame + i, "Info", 4) == 0 || std::memcmp(frame + i, "Xing", 4) == 0)
            return true;
    return false;
}
} // namespace

std::optional<Mp3FrameHeader> ParseMp3FrameHeader(const uint8_t* bytes, size_t size) {
    if (size < 4 || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (bytes[1] >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
    const int layer = (bytes[1] >> 1) & 3;   // 1: layer III
    const int bitrateIndex = bytes[2] >> 4;
    const int rateIndex = (bytes[2] >> 2) & 3;
    if (version == 1 || layer != 1 || rateIndex == 3)
        return std::nullopt;
    const bool mpeg1 = version == 3;
    const int kbps = mpeg1 ? kMpeg1Kbps[bitrateIndex] : kMpeg2Kbps[bitrateIndex];
    if (kbps <= 0)
        return std::nullopt;
    Mp3FrameHeader header;
    header.bitrateKbps = kbps;
    header.rate = kMpeg1Rates[rateIndex] / (mpeg1 ? 1 : version == 2 ? 2 : 4);
    const size_t padding = (bytes[2] >> 1) & 1;
    header.length =
        (mpeg1 ? 144000u : 72000u) * static_cast<size_t>(kbps) / static_cast<size_t>(header.rate) +
        padding;
    return header;
}

int FirstAudioFrameKbps(const uint8_t* bytes, size_t size) {
    for (size_t at = 0; at + 4 <= size; ++at) {
        const auto first = ParseMp3FrameHeader(bytes + at, size - at);
        if (!first || at + first->length + 4 > size)
            continue;
        const auto second =
            ParseMp3FrameHeader(bytes + at + first->length, size - at - first->length);
        if (!second)
            continue;
        return HoldsTag(bytes + at, first->length) ? second->bitrateKbps : first->bitrateKbps;
    }
    return 0;
}

} // namespace tavora::engine
