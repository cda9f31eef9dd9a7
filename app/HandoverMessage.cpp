/*
 * Encodes and decodes the two handover messages laid out in the header. Both encoders write
 * through PutHeader. Both decoders first pass CheckHeader, which alone decides between NeedMore,
 * Malformed and Complete, so a body parser only ever sees a buffer that holds exactly one whole
 * message. Integers are written and read byte by byte, most significant first, whatever the host's
 * byte order.
 */
#include "app/HandoverMessage.h"

#include <algorithm>

namespace tavora::app {
namespace {

constexpr uint8_t kMagic[4] = {'T', 'A', 'V', 'R'};
constexpr uint8_t kKindRequest = 1;
constexpr uint8_t kKindAnswer = 2;
// The count and one length: the smallest room one more path can take.
constexpr size_t kPathOverhead = 4;

// Shifts of 24, 16, 8 and 0 emit the most significant byte first; for example, 266 is written as
// 00 00 01 0A.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

uint32_t GetU32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// p[0] is read only once length > 0 is known. A zero byte anywhere in the range fails the path, so
// "/a", "\0", "b" taken as a length of 4 is refused.
bool ValidPath(const uint8_t* p, size_t length) {
    return length > 0 && length <= kMaxHandoverPath && p[0] == '/' &&
           std::find(p, p + length, uint8_t{0}) == p + length;
}

void PutHeader(std::vector<uint8_t>& out, uint8_t kind, size_t bodyBytes) {
    out.insert(out.end(), std::begin(kMagic), std::end(kMagic));
    out.push_back(kHandoverVersion);
    out.push_back(kind);
    PutU32(out, static_cast<uint32_t>(bodyBytes));
}

// NeedMore until the header is in; Malformed when it is not one of ours or
// claims a body out of bounds; else Complete once the whole body is in.
DecodeStatus CheckHeader(const std::vector<uint8_t>& buffer, uint8_t kind, size_t minBody,
                         size_t maxBody, size_t& bodyBytes) {
    // Only the bytes received so far are compared with the magic, so a stranger's first byte is
    // refused at once instead of after ten bytes. An empty buffer compares equal and goes on to
    // NeedMore.
    const size_t have = std::min(buffer.size(), sizeof kMagic);
    if (!std::equal(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(have), kMagic))
        return DecodeStatus::Malformed;
    if (buffer.size() < kHandoverHeaderBytes)
        return DecodeStatus::NeedMore;
    if (buffer[4] != kHandoverVersion || buffer[5] != kind)
        return DecodeStatus::Malformed;
    bodyBytes = GetU32(&buffer[6]);
    // The claimed length is bounded before the body arrives, so a header that claims 4 GiB is
    // refused while only ten bytes are held.
    if (bodyBytes < minBody || bodyBytes > maxBody)
        return DecodeStatus::Malformed;
    const size_t total = kHandoverHeaderBytes + bodyBytes;
    if (buffer.size() > total)
        return DecodeStatus::Malformed;
    return buffer.size() < total ? DecodeStatus::NeedMore : DecodeStatus::Complete;
}

} // namespace

bool EncodeHandoverRequest(const std::vector<std::string>& paths, std::vector<uint8_t>& out) {
    // Cleared first, so every false return leaves out empty.
    out.clear();
    // The body starts with 4 bytes for the count, and each path adds 4 for its length plus its own
    // bytes: "/a" and "/bc" give 4 + 6 + 7 = 17.
    size_t body = 4;
    for (const std::string& path : paths) {
        if (!ValidPath(reinterpret_cast<const uint8_t*>(path.data()), path.size()))
            return false;
        body += kPathOverhead + path.size();
        // Checked after each path, so the running sum stops at the first path that crosses the
        // limit.
        if (body > kMaxHandoverBody)
            return false;
    }
    out.reserve(kHandoverHeaderBytes + body);
    PutHeader(out, kKindRequest, body);
    PutU32(out, static_cast<uint32_t>(paths.size()));
    for (const std::string& path : paths) {
        PutU32(out, static_cast<uint32_t>(path.size()));
        out.insert(out.end(), path.begin(), path.end());
    }
    return true;
}

std::vector<uint8_t> EncodeHandoverAnswer(HandoverAnswer answer) {
    std::vector<uint8_t> out;
    PutHeader(out, kKindAnswer, 1);
    out.push_back(static_cast<uint8_t>(answer));
    return out;
}

DecodeStatus DecodeHandoverRequest(const std::vector<uint8_t>& buffer,
                                   std::vector<std::string>& paths) {
    paths.clear();
    size_t bodyBytes = 0;
    // The minimum of 4 is the count field itself, which an empty request still carries.
    const DecodeStatus header = CheckHeader(buffer, kKindRequest, 4, kMaxHandoverBody, bodyBytes);
    if (header != DecodeStatus::Complete)
        return header;
    const uint8_t* p = buffer.data() + kHandoverHeaderBytes;
    const uint8_t* const end = p + bodyBytes;
    const uint32_t count = GetU32(p);
    p += 4;
    // Each path takes at least five bytes: a count larger than that allows is
    // refused before anything is reserved for it.
    if (count > static_cast<size_t>(end - p) / (kPathOverhead + 1))
        return DecodeStatus::Malformed;
    std::vector<std::string> out;
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Each length field needs four bytes still inside the body.
        if (end - p < 4)
            return DecodeStatus::Malformed;
        const uint32_t length = GetU32(p);
        p += 4;
        // The length is compared with what remains before any path bytes are read, so a claimed
        // length past the body's end is refused.
        if (length > static_cast<size_t>(end - p) || !ValidPath(p, length))
            return DecodeStatus::Malformed;
        out.emplace_back(reinterpret_cast<const char*>(p), length);
        p += length;
    }
    // Bytes left inside the claimed body after the last path are refused too, for example a count
    // of 1 followed by two paths.
    if (p != end)
        return DecodeStatus::Malformed;
    // Paths are handed over only on success; on every failure they stay as cleared above.
    paths = std::move(out);
    return DecodeStatus::Complete;
}

DecodeStatus DecodeHandoverAnswer(const std::vector<uint8_t>& buffer, HandoverAnswer& answer) {
    size_t bodyBytes = 0;
    const DecodeStatus header = CheckHeader(buffer, kKindAnswer, 1, 1, bodyBytes);
    if (header != DecodeStatus::Complete)
        return header;
    const uint8_t value = buffer[kHandoverHeaderBytes];
    // Values above Closing, the highest enumerator, are refused, so the cast only ever yields a
    // named answer.
    if (value > static_cast<uint8_t>(HandoverAnswer::Closing))
        return DecodeStatus::Malformed;
    answer = static_cast<HandoverAnswer>(value);
    return DecodeStatus::Complete;
}

} // namespace tavora::app
