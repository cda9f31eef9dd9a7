/*
 * Decodes base64 text and FLAC picture blocks into Picture values, and guesses an image's MIME
 * type from its first bytes. ParsePictureBlock walks the block with one cursor. ReadU32 and
 * ReadBytes move that cursor only after a bounds check, so a short block or a length larger than
 * the block gives nullopt instead of a read past the end.
 */
#include "tags/PictureBlock.h"

namespace tavora::tags {

namespace {

// Maps a base64 digit to its value 0..63, or to -1 for any other character; DecodeBase64 handles
// padding and whitespace before calling this.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// A big-endian 32-bit number at pos; false when it does not fit.
bool ReadU32(std::string_view data, size_t& pos, uint32_t& value) {
    // The check subtracts pos from the size instead of adding 4 to pos, so it cannot overflow; pos
    // only ever grows by reads that passed this check.
    if (data.size() - pos < 4)
        return false;
    value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<uint8_t>(data[pos + static_cast<size_t>(i)]);
    pos += 4;
    return true;
}

bool ReadBytes(std::string_view data, size_t& pos, std::string& out) {
    uint32_t length = 0;
    // The length is compared with the bytes left instead of being added to pos, so a length near 4
    // GiB is refused instead of wrapping around.
    if (!ReadU32(data, pos, length) || length > data.size() - pos)
        return false;
    out.assign(data.substr(pos, length));
    pos += length;
    return true;
}

} // namespace

std::optional<std::string> DecodeBase64(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t bits = 0;
    int count = 0, padding = 0;
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t')
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int v = Base64Value(c);
        if (v < 0 || padding > 0) // a bad character, or data after the padding
            return std::nullopt;
        // Each digit shifts 6 bits in; four digits make 24 bits, which become three bytes, e.g.
        // digits 0,0,0,1 give bytes 0,0,1.
        bits = (bits << 6) | static_cast<uint32_t>(v);
        if (++count == 4) {
            out += static_cast<char>(bits >> 16);
            out += static_cast<char>(bits >> 8);
            out += static_cast<char>(bits);
            bits = 0;
            count = 0;
        }
    }
    // One leftover digit holds only 6 bits, less than a byte, so the text is refused. Two leftover
    // digits (12 bits) give one byte after dropping 4 bits, and three (18 bits) give two bytes
    // after dropping 2.
    if (count == 1 || padding > 2)
        return std::nullopt;
    if (count == 2)
        out += static_cast<char>(bits >> 4);
    else if (count == 3) {
        out += static_cast<char>(bits >> 10);
        out += static_cast<char>(bits >> 2);
    }
    return out;
}

std::optional<Picture> ParsePictureBlock(std::string_view block) {
    Picture picture;
    size_t pos = 0;
    uint32_t type = 0, ignored = 0;
    if (!ReadU32(block, pos, type) || !ReadBytes(block, pos, picture.mimeType) ||
        !ReadBytes(block, pos, picture.description))
        return std::nullopt;
    for (int i = 0; i < 4; ++i) // width, height, colour depth, colours used
        if (!ReadU32(block, pos, ignored))
            return std::nullopt;
    if (!ReadBytes(block, pos, picture.data))
        return std::nullopt;
    // A type above 20 is outside the APIC range and is stored as 0.
    picture.type = type <= 20 ? static_cast<uint8_t>(type) : 0;
    return picture;
}

std::string SniffImageMime(std::string_view data) {
    auto startsWith = [&](std::string_view magic, size_t at = 0) {
        return data.size() >= at + magic.size() && data.substr(at, magic.size()) == magic;
    };
    if (startsWith("\x89PNG\r\n\x1a\n"))
        return "image/png";
    if (startsWith("\xFF\xD8\xFF"))
        return "image/jpeg";
    if (startsWith("GIF87a") || startsWith("GIF89a"))
        return "image/gif";
    if (startsWith("BM"))
        return "image/bmp";
    if (startsWith("RIFF") && startsWith("WEBP", 8))
        return "image/webp";
    return "image/";
}

} // namespace tavora::tags
