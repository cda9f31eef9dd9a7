#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavora::app {

// What a second start sends the running instance over the single-instance
// socket, and the answer it waits for. Every message is a 10-byte header:
// "TAVR", a version byte, a kind byte and the body's length (32-bit, big
// endian); then the body.
//   request body: the path count, then each path as its length and its bytes
//                 (lengths and count 32-bit big endian); no paths means only
//                 "come forward".
//   answer body:  one byte, a HandoverAnswer.
// Paths travel as bytes, exactly as the file system names them.
inline constexpr uint8_t kHandoverVersion = 1;
inline constexpr size_t kHandoverHeaderBytes = 10;
// Far above what one command line can carry (ARG_MAX), so a real start never
// meets it; a header that claims more is refused before anything is buffered.
inline constexpr size_t kMaxHandoverBody = 8u << 20;
// PATH_MAX counts the terminating zero.
inline constexpr size_t kMaxHandoverPath = 4095;

enum class HandoverAnswer : uint8_t {
    Accepted = 0, // the paths will be added; the window comes forward
    Malformed = 1,
    Closing = 2, // the running instance is ending and takes no files
};

// False when the paths do not fit the limits above or one of them is not an
// absolute path free of zero bytes; out is then left empty.
bool EncodeHandoverRequest(const std::vector<std::string>& paths, std::vector<uint8_t>& out);
std::vector<uint8_t> EncodeHandoverAnswer(HandoverAnswer answer);

enum class DecodeStatus { NeedMore, Complete, Malformed };

// Decodes a message from the start of buffer, which may still be incomplete.
// A header is judged as soon as it is complete, so a bad one is refused before
// its body arrives. Bytes after a complete message make it malformed.
DecodeStatus DecodeHandoverRequest(const std::vector<uint8_t>& buffer,
                                   std::vector<std::string>& paths);
DecodeStatus DecodeHandoverAnswer(const std::vector<uint8_t>& buffer, HandoverAnswer& answer);

} // namespace tavora::app
