#pragma once

#include "verify/FrameHeader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tavora::verify {

// Where the audio of an MP3 starts: after its ID3v2 tag, when it has one.
struct AudioStart {
    bool hasId3v2 = false;
    uint64_t offset = 0; // bytes of the ID3v2 tag (header, footer included); 0 without one
    std::string problem; // why the tag is not well formed; empty when it is
};

// Reads the ID3v2 header among the first bytes of a file of fileSize bytes.
// Needs the first 10 bytes.
AudioStart FindAudioStart(const uint8_t* bytes, size_t size, uint64_t fileSize);

// The Xing/Info tag of a CBR or VBR stream, with the LAME extension's encoder
// delay and padding.
struct InfoTag {
    bool xing = false;              // "Xing" (VBR) rather than "Info" (CBR)
    std::optional<uint32_t> frames; // audio frames, the tag's own frame not counted
    std::optional<uint32_t> bytes;  // stream bytes, the tag's own frame counted
    int delay = -1;                 // encoder delay in samples, -1 without a LAME extension
    int padding = -1;               // samples of padding at the end, -1 likewise
    FrameHeader header;             // of the tag's own frame
    uint64_t offset = 0;            // of the tag's frame in the file

    uint32_t Rate() const { return header.rate; }
    int Channels() const { return header.Channels(); }
    int SamplesPerFrame() const { return header.samples; }
    bool HasDelayAndPadding() const { return delay >= 0 && padding >= 0; }
    // Playing samples per channel that the tag describes: the frames' samples
    // less delay and padding (0 when it records no frame count).
    uint64_t Samples() const;
};

// Bytes of a LAME Info tag after the side information. A CBR frame too small
// to hold them (low bit rates) carries no tag: the encoder writes none then.
inline constexpr size_t kLameTagBytes = 156;
inline bool CanHoldInfoTag(const FrameHeader& header) {
    return header.length >= header.DataOffset() + kLameTagBytes;
}

// The tag in a frame whose bytes start at frame (size bytes available).
std::optional<InfoTag> ParseInfoFrame(const uint8_t* frame, size_t size);

// The Info tag of an MP3 file: its first frame, right after any ID3v2 tag.
// Reads a few kilobytes only; nullopt when the file cannot be read, its ID3v2
// tag is damaged or its first frame holds no tag.
std::optional<InfoTag> ReadInfoTag(const std::string& path);

} // namespace tavora::verify
