/*
 * Checks UTF-8 by decoding each multi-byte sequence and rejecting any that is cut short, badly
 * continued, overlong, a surrogate or past U+10FFFF, and turns Latin-1 into UTF-8, where each byte
 * is its own code point.
 */
#include "tags/TextEncoding.h"

#include <cstdint>

namespace tavora::tags {

bool IsUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const uint8_t c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        size_t length = 0;
        uint32_t low = 0; // the smallest code point of that length (no overlong forms)
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            low = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            low = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            low = 0x10000;
        } else {
            return false;
        }
        if (size_t(end - p) < length)
            return false;
        // The lead byte keeps 7 minus length bits: for length 3, 0x7F >> 3 is 0x0F, so lead byte
        // E2 gives 2.
        uint32_t code = c & (0x7F >> length);
        for (size_t i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Overlong forms decode below low: C1 BF gives 0x7F, under 0x80, and fails.
        if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += length;
    }
    return true;
}

std::string Latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char ch : text) {
        const auto c = static_cast<uint8_t>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // Each byte from 0x80 up becomes two bytes: 0xE9 gives C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace tavora::tags
