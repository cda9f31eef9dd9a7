#pragma once

#include <cstdint>
#include <string>

namespace tavora::testing {

// A real 1 x 1 PNG image.
std::string TinyPng();
std::string Base64(const std::string& bytes);
// A FLAC picture block as METADATA_BLOCK_PICTURE holds it (before base64).
std::string PictureBlock(uint32_t type, const std::string& mime, const std::string& description,
                         const std::string& data);

} // namespace tavora::testing

#include <vector>

namespace tavora::testing {

// What a well-tagged source carries: non-ASCII text, two artists, a custom
// field, ReplayGain, a field ID3v2.3 has no frame for, an empty value, a long
// comment, a PNG front cover and an old-style COVERART picture.
namespace rich {
inline const std::string kTitle = "Ünïcødé — 東京の夜";
inline const std::string kLongComment(70000, 'c');
inline const std::string kJpeg = "\xFF\xD8\xFF\xE0 not really a JPEG";
inline constexpr int kFieldEntries = 16; // non-empty text entries below
std::vector<std::string> Comments();
} // namespace rich

} // namespace tavora::testing
