/*
 * Scans MP3 bytes for two frame headers back to back and reports the bit rate of the first audio
 * frame.
 */
#include "engine/Mp3Header.h"

#include "verify/InfoTag.h"

namespace tavora::engine {

int FirstAudioFrameKbps(const uint8_t* bytes, size_t size) {
    for (size_t at = 0; at + 4 <= size; ++at) {
        const auto first = verify::ParseFrameHeader(bytes + at, size - at);
        if (!first || at + first->length + 4 > size)
            continue;
        const auto second =
            verify::ParseFrameHeader(bytes + at + first->length, size - at - first->length);
        if (!second)
            continue;
        // An information frame is skipped, so the frame that follows it gives the rate.
        return verify::ParseInfoFrame(bytes + at, size - at) ? second->bitrateKbps
                                                             : first->bitrateKbps;
    }
    return 0;
}

} // namespace tavora::engine
