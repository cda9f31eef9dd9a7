/*
 * Builds the inputs of the tag tests: a small PNG image, base64 text, a FLAC picture block, and
 * the Vorbis comment entries of the rich source. Comments chains them. TinyPng feeds PictureBlock,
 * and Base64 turns that block into the METADATA_BLOCK_PICTURE value. COVERART instead gets base64
 * of bare image bytes, with its type in COVERARTMIME.
 */
#include "tests/tags/TagFixture.h"

namespace tavora::testing {

namespace {

// Writes the value big-endian, most significant byte first, as a FLAC picture block lays out its
// fields; 13, for example, becomes the bytes 00 00 00 0D.
void PutU32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

} // namespace

std::string TinyPng() {
    static const unsigned char kPng[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0a, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9c, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0d, 0x0a, 0x2d, 0xb4, 0x00,
        0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The explicit size keeps the zero bytes inside the image, which a constructor taking only a
    // char pointer would stop at.
    return std::string(reinterpret_cast<const char*>(kPng), sizeof kPng);
}

std::string Base64(const std::string& bytes) {
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Each byte goes through uint8_t first, so a byte above 0x7F, negative in a signed char,
        // does not spread its sign bits into the higher bytes of v.
        const uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) |
                           (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint8_t(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            out += kDigits[(v >> shift) & 63];
    }
    // One or two bytes may be left over. A single byte 0x4D gives the digits T and Q followed by
    // two '=' signs; two bytes give three digits and one '='.
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2)
            v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += rest == 2 ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string PictureBlock(uint32_t type, const std::string& mime, const std::string& description,
                         const std::string& data) {
    std::string block;
    PutU32(block, type);
    PutU32(block, static_cast<uint32_t>(mime.size()));
    block += mime;
    PutU32(block, static_cast<uint32_t>(description.size()));
    block += description;
    for (uint32_t v : {1u, 1u, 32u, 0u}) // width, height, depth, colours
        PutU32(block, v);
    PutU32(block, static_cast<uint32_t>(data.size()));
    block += data;
    return block;
}

} // namespace tavora::testing

namespace tavora::testing::rich {

std::vector<std::string> Comments() {
    return {
        "TITLE=" + kTitle,
        "ARTIST=First Artist",
        "artist=Second Artist",
        "ALBUM=Album",
        "ALBUMARTIST=Various",
        "TRACKNUMBER=3",
        "TRACKTOTAL=12",
        "DISCNUMBER=1",
        "DISCTOTAL=2",
        "DATE=2021-05-04",
        "GENRE=Synthwave",
        "COMPOSER=Compositeur Français",
        "COMMENT=" + kLongComment,
        "MY_CUSTOM_FIELD=custom value",
        "REPLAYGAIN_TRACK_GAIN=-6.50 dB",
        "MOOD=Calm",
        "EMPTYFIELD=",
        "METADATA_BLOCK_PICTURE=" + Base64(PictureBlock(3, "image/png", "Front", TinyPng())),
        "COVERART=" + Base64(kJpeg),
        "COVERARTMIME=image/jpeg",
    };
}

} // namespace tavora::testing::rich
