#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavora::tags {

// A picture as an ID3v2 APIC frame holds it.
struct Picture {
    uint8_t type = 3; // picture type, 0..20 (3 is the front cover)
    std::string mimeType;
    std::string description; // UTF-8
    std::string data;        // the image file's bytes
};

// Standard base64 (RFC 4648), with or without padding; line breaks and
// spaces are skipped. Empty when the text is not base64.
std::optional<std::string> DecodeBase64(std::string_view text);

// A FLAC picture block (the decoded METADATA_BLOCK_PICTURE value). Every
// length is checked against the block; nullopt when the block is damaged.
std::optional<Picture> ParsePictureBlock(std::string_view block);

// The MIME type of an image from its first bytes: PNG, JPEG, GIF, BMP or
// WebP; "image/" (any image) when unknown.
std::string SniffImageMime(std::string_view data);

} // namespace tavora::tags
