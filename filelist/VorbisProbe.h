#pragma once

#include "filelist/FileEntry.h"

#include <string>

namespace tavora::filelist {

// Sampling rates a source may have. The effects chain converts every source
// to one of the output rates, 8000 to 44100 Hz. Below 4000 Hz each source
// sample would become more than two output samples, and no audio is recorded
// that way: such a header is damaged or forged (a 15 kB file claiming 2 Hz
// would become hours of output). Above 384000 Hz, the highest rate that audio
// hardware and studio formats use, lies nothing but damage either.
inline constexpr uint32_t kLowestSourceRate = 4000;
inline constexpr uint32_t kHighestSourceRate = 384000;

inline bool SourceRateUsable(uint32_t rate) {
    return rate >= kLowestSourceRate && rate <= kHighestSourceRate;
}

enum class VorbisProbeResult {
    Ok,         // channels, rate, total samples and duration filled
    CannotOpen, // the C library could not open the file
    NotVorbis,  // libvorbisfile rejected it
};

// Reads the stream headers and the total length of an Ogg Vorbis file (never
// the audio) into entry: channels and rate of the first link, total samples
// of the whole chain (frames times channels) and the duration in seconds.
// On failure entry is left as it was.
VorbisProbeResult ProbeVorbis(const std::string& path, FileEntry& entry);

} // namespace tavora::filelist
