/*
 * Finds where an MP3's audio begins and reads the Xing or Info tag in its first frame.
 * FindAudioStart skips a well-formed ID3v2 tag by its sync-safe size. ParseInfoFrame walks the
 * tag's flag-selected fields and the LAME extension's delay and padding. ReadInfoTag joins the two
 * on a file: it reads the first 10 bytes, then up to 4096 bytes from the audio start.
 */
#include "verify/InfoTag.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace tavora::verify {

namespace {

constexpr size_t kId3v2HeaderBytes = 10;

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

AudioStart FindAudioStart(const uint8_t* bytes, size_t size, uint64_t fileSize) {
    AudioStart start;
    if (size < kId3v2HeaderBytes || std::memcmp(bytes, "ID3", 3) != 0)
        return start;
    start.hasId3v2 = true;
    const uint8_t major = bytes[3], revision = bytes[4], flags = bytes[5];
    // Only versions 2.2 to 2.4 are read, and a revision of 0xFF is refused.
    if (major < 2 || major > 4 || revision == 0xFF) {
        start.problem = "the ID3v2 tag has an unknown version 2." + std::to_string(major) + "." +
                        std::to_string(revision);
        return start;
    }
    uint64_t tagSize = 0;
    // The size is four 7-bit groups, high byte first: bytes 00 00 02 01 give (2 << 7) | 1 = 257,
    // so the audio starts at 10 + 257 = 267.
    for (int i = 6; i < 10; ++i) {
        if (bytes[i] & 0x80) {
            start.problem = "the ID3v2 tag's size is damaged (its bytes are not sync-safe)";
            return start;
        }
        tagSize = (tagSize << 7) | bytes[i];
    }
    // Only version 2.4 has a footer, another 10 bytes after the tag's body.
    const bool footer = major == 4 && (flags & 0x10) != 0;
    start.offset = kId3v2HeaderBytes + tagSize + (footer ? kId3v2HeaderBytes : 0);
    // The offset is still returned alongside the problem; callers look at problem first.
    if (start.offset > fileSize)
        start.problem = "the ID3v2 tag says it holds " + std::to_string(start.offset) +
                        " bytes, but the file has only " + std::to_string(fileSize);
    return start;
}

uint64_t InfoTag::Samples() const {
    if (!frames)
        return 0;
    // Example: 100 frames of 1152 samples with delay 576 and padding 1200 give 115200 - 1776 =
    // 113424; the -1 of a missing extension counts as 0.
    const uint64_t all = uint64_t{*frames} * static_cast<uint64_t>(header.samples);
    const uint64_t trimmed = static_cast<uint64_t>(std::max(delay, 0) + std::max(padding, 0));
    return all > trimmed ? all - trimmed : 0;
}

std::optional<InfoTag> ParseInfoFrame(const uint8_t* frame, size_t size) {
    const auto header = ParseFrameHeader(frame, size);
    if (!header)
        return std::nullopt;
    // Reads stay within the frame even when more bytes were passed.
    const size_t limit = std::min(size, header->length);
    size_t at = header->DataOffset();
    // Needs room for the four-byte tag name and the four-byte flags word.
    if (at + 8 > limit)
        return std::nullopt;
    InfoTag tag;
    if (std::memcmp(frame + at, "Xing", 4) == 0)
        tag.xing = true;
    else if (std::memcmp(frame + at, "Info", 4) != 0)
        return std::nullopt;
    tag.header = *header;
    const uint32_t flags = BigEndian32(frame + at + 4);
    at += 8;
    // Each field is there only when its flag says so, in this order.
    if (flags & 1) {
        if (at + 4 > limit)
            return std::nullopt;
        tag.frames = BigEndian32(frame + at);
        at += 4;
    }
    if (flags & 2) {
        if (at + 4 > limit)
            return std::nullopt;
        tag.bytes = BigEndian32(frame + at);
        at += 4;
    }
    if (flags & 4)
        at += 100; // seek table
    if (flags & 8)
        at += 4; // quality
    // The LAME extension: a 9-byte encoder name, then at +21 the 12-bit delay
    // and 12-bit padding.
    if (at + 24 <= limit &&
        (std::memcmp(frame + at, "LAME", 4) == 0 || std::memcmp(frame + at, "Lavc", 4) == 0 ||
         std::memcmp(frame + at, "Lavf", 4) == 0)) {
        // Example: bytes 24 04 B0 give delay (0x24 << 4) | 0 = 576 and padding (0x4 << 8) | 0xB0 =
        // 1200.
        const uint8_t* d = frame + at + 21;
        tag.delay = (d[0] << 4) | (d[1] >> 4);
        tag.padding = ((d[1] & 0x0F) << 8) | d[2];
    }
    return tag;
}

std::optional<InfoTag> ReadInfoTag(const std::string& path) {
    // FileCloser closes the file on every return path.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return std::nullopt;
    const long fileSize = std::ftell(file.get());
    if (fileSize < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return std::nullopt;
    uint8_t head[kId3v2HeaderBytes] = {};
    // A file shorter than 10 bytes gives headBytes below 10, which FindAudioStart treats as having
    // no ID3v2 tag.
    const size_t headBytes = std::fread(head, 1, sizeof head, file.get());
    const AudioStart start = FindAudioStart(head, headBytes, static_cast<uint64_t>(fileSize));
    if (!start.problem.empty())
        return std::nullopt;
    // The largest layer III frame (MPEG-2.5 at 8 kHz and 160 kbit/s) has 1441 bytes.
    std::vector<uint8_t> frame(4096);
    if (std::fseek(file.get(), static_cast<long>(start.offset), SEEK_SET) != 0)
        return std::nullopt;
    // The buffer shrinks to what was read, so a short file hands ParseInfoFrame only the bytes
    // that were read.
    frame.resize(std::fread(frame.data(), 1, frame.size(), file.get()));
    auto tag = ParseInfoFrame(frame.data(), frame.size());
    if (tag)
        tag->offset = start.offset;
    return tag;
}

} // namespace tavora::verify
