/*
 * Splits a Vorbis comment header packet into name/value entries without copying any value. The
 * magic is matched, the vendor string is skipped by its length, and each counted entry is read by
 * its 32-bit length until the count is reached or a length runs past the packet's end.
 */
#include "tags/CommentScan.h"

#include <algorithm>

namespace tavora::tags {

namespace {

// Reads a little-endian 32-bit length at pos; false when it does not fit.
bool ReadLength(std::string_view data, size_t& pos, uint64_t& length) {
    // Needs pos <= data.size(), or the subtraction wraps; the caller keeps this by checking every
    // length before advancing. Bytes 05 00 00 00 give 5.
    if (data.size() - pos < 4)
        return false;
    length = 0;
    for (int i = 3; i >= 0; --i)
        length = (length << 8) | static_cast<uint8_t>(data[pos + static_cast<size_t>(i)]);
    pos += 4;
    return true;
}

bool ValidName(std::string_view name) {
    // True only for a non-empty name of bytes 0x20 to 0x7D, none of them '='.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u <= 0x7D && u != '=';
    });
}

} // namespace

CommentScan ScanCommentPacket(std::string_view packet) {
    CommentScan scan;
    constexpr std::string_view kMagic("\x03vorbis", 7);
    if (packet.substr(0, kMagic.size()) != kMagic)
        return scan;
    size_t pos = kMagic.size();
    uint64_t length = 0;
    if (!ReadLength(packet, pos, length) || length > packet.size() - pos)
        return scan;
    pos += length; // vendor
    uint64_t count = 0;
    if (!ReadLength(packet, pos, count))
        return scan;
    // Set once the vendor and count are read, so a header whose entries are cut short still counts
    // as a comment header, with fewer entries than its count.
    scan.ok = true;
    for (uint64_t i = 0; i < count; ++i) {
        if (!ReadLength(packet, pos, length) || length > packet.size() - pos)
            break;
        const std::string_view entry = packet.substr(pos, length);
        pos += length;
        CommentEntry e;
        const size_t eq = entry.find('=');
        // An entry without '=' or with an invalid name keeps hasName false and an empty value; its
        // name then holds up to 32 bytes before the '=' (or of the whole entry), each unprintable
        // byte shown as '?'.
        if (eq != std::string_view::npos && ValidName(entry.substr(0, eq))) {
            e.hasName = true;
            e.name.assign(entry.substr(0, eq));
            // Only ASCII a to z are raised; a validated name holds no other letters to change.
            std::transform(e.name.begin(), e.name.end(), e.name.begin(),
                           [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
            e.value = entry.substr(eq + 1);
        } else {
            // Keep a short, printable start of the entry to name it by.
            for (char c : entry.substr(0, std::min<size_t>(eq, 32)))
                e.name +=
                    (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F)
                        ? c
                        : '?';
        }
        scan.entries.push_back(std::move(e));
    }
    return scan;
}

} // namespace tavora::tags
