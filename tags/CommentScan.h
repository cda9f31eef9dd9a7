#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavora::tags {

// One entry of a Vorbis comment header, as stored: "NAME=value" split at the
// first '='. hasName is false for an entry without '=' or with a name that no
// tag can hold (empty, or bytes outside 0x20..0x7D).
struct CommentEntry {
    std::string name;       // upper case
    std::string_view value; // within the packet scanned
    bool hasName = false;
};

// The entries of a Vorbis comment header packet ("\x03vorbis", vendor, count,
// entries). Lengths are checked against the packet, so a damaged header gives
// the entries that fit; ok is false when the packet is not a comment header.
// The values lie in the packet, which must outlive the scan: a header of
// pictures may be hundreds of megabytes, and is held once.
struct CommentScan {
    bool ok = false;
    std::vector<CommentEntry> entries;
};

CommentScan ScanCommentPacket(std::string_view packet);

} // namespace tavora::tags
