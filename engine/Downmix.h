#pragma once

#include <string>
#include <vector>

namespace tavora::engine {

// Channels that Vorbis defines an order for; beyond them the order is the
// application's, and the plain channel conversion applies.
inline constexpr unsigned kMostMappedChannels = 8;

// Whether a source of sourceChannels is downmixed by its Vorbis channel mapping.
bool UsesDownmix(unsigned sourceChannels, unsigned targetChannels);

// The gains of one output channel: one per source channel, 0 for none.
using DownmixRow = std::vector<double>;

// The downmix of a Vorbis source with 3 to 8 channels. To stereo: front left
// and right at full level, centre and surrounds at -3 dB on their side (a
// centre on both sides), the low-frequency channel left out, all scaled so
// that no output can exceed full scale. To mono: the mean of every channel
// but the low-frequency one. Empty when no mapping applies.
std::vector<DownmixRow> DownmixGains(unsigned sourceChannels, unsigned targetChannels);

// The same as options of libsox's "remix" effect: one argument per output
// channel, e.g. "1v0.414214,2v0.292893,4v0.292893".
std::vector<std::string> RemixOptions(const std::vector<DownmixRow>& gains);

} // namespace tavora::engine
