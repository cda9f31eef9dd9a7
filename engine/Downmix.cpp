/*
 * Turns a multichannel Vorbis stream into mono or stereo gain tables and writes them out as text
 * options, one per output channel. Channel places follow the Vorbis order for each channel count.
 * DownmixGains builds one row of source gains per output channel, and RemixOptions formats each
 * row as a comma list of 1-based channel numbers with their gains.
 */
#include "engine/Downmix.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tavora::engine {

namespace {

// Where each channel of a Vorbis stream sits, by channel count.
enum Place { FrontLeft, FrontRight, Centre, SurroundLeft, SurroundRight, SurroundCentre, Lfe };

const std::vector<Place>& VorbisOrder(unsigned channels) {
    static const std::vector<Place> orders[] = {
        {},
        {},
        {},
        {FrontLeft, Centre, FrontRight},
        {FrontLeft, FrontRight, SurroundLeft, SurroundRight},
        {FrontLeft, Centre, FrontRight, SurroundLeft, SurroundRight},
        {FrontLeft, Centre, FrontRight, SurroundLeft, SurroundRight, Lfe},
        {FrontLeft, Centre, FrontRight, SurroundLeft, SurroundRight, SurroundCentre, Lfe},
        {FrontLeft, Centre, FrontRight, SurroundLeft, SurroundRight, SurroundLeft, SurroundRight,
         Lfe},
    };
    // Counts without a mapped order (0 to 2, and anything above the largest mapped count) get an
    // empty order; UsesDownmix keeps such counts out of DownmixGains.
    return orders[channels <= kMostMappedChannels ? channels : 0];
}

constexpr double kMinus3dB = 0.70710678118654752; // 1 / sqrt(2)

} // namespace

bool UsesDownmix(unsigned sourceChannels, unsigned targetChannels) {
    // Only mapped layouts of three or more channels are mixed, and only down to mono or stereo.
    return sourceChannels > 2 && sourceChannels <= kMostMappedChannels &&
           targetChannels < sourceChannels && targetChannels >= 1 && targetChannels <= 2;
}

std::vector<DownmixRow> DownmixGains(unsigned sourceChannels, unsigned targetChannels) {
    if (!UsesDownmix(sourceChannels, targetChannels))
        return {};
    const std::vector<Place>& order = VorbisOrder(sourceChannels);
    std::vector<DownmixRow> rows(targetChannels, DownmixRow(sourceChannels, 0.0));
    if (targetChannels == 1) {
        // Mono averages the heard channels and drops LFE: six channels with one LFE give 1/5 = 0.2
        // each.
        const auto heard = static_cast<double>(
            std::count_if(order.begin(), order.end(), [](Place p) { return p != Lfe; }));
        for (unsigned k = 0; k < sourceChannels; ++k)
            rows[0][k] = order[k] == Lfe ? 0.0 : 1.0 / heard;
        return rows;
    }
    // For stereo, each front and surround channel feeds its own side, with surround at -3 dB;
    // centres feed both sides at -3 dB and LFE is dropped.
    for (unsigned k = 0; k < sourceChannels; ++k) {
        switch (order[k]) {
        case FrontLeft:
            rows[0][k] = 1.0;
            break;
        case FrontRight:
            rows[1][k] = 1.0;
            break;
        case SurroundLeft:
            rows[0][k] = kMinus3dB;
            break;
        case SurroundRight:
            rows[1][k] = kMinus3dB;
            break;
        case Centre:
        case SurroundCentre:
            rows[0][k] = rows[1][k] = kMinus3dB;
            break;
        case Lfe:
            break;
        }
    }
    // One scale for both sides keeps the balance; the louder side sets it.
    double loudest = 0.0;
    for (const DownmixRow& row : rows) {
        double sum = 0.0;
        for (double g : row)
            sum += std::fabs(g);
        loudest = std::max(loudest, sum);
    }
    // For five channels each side sums 1 + 0.707 + 0.707 = 2.414, so the front gains become
    // 0.414214 and the centre and surround gains 0.292893; sums up to 1 are left as they are.
    if (loudest > 1.0)
        for (DownmixRow& row : rows)
            for (double& g : row)
                g /= loudest;
    return rows;
}

std::vector<std::string> RemixOptions(const std::vector<DownmixRow>& gains) {
    std::vector<std::string> options;
    for (const DownmixRow& row : gains) {
        std::string option;
        for (size_t k = 0; k < row.size(); ++k) {
            // Zero gains are left out, so only channels that are heard are named.
            if (row[k] == 0.0)
                continue;
            // Always a "." as the decimal point, whatever the locale.
            char gain[32];
            const auto end =
                std::to_chars(gain, gain + sizeof gain, row[k], std::chars_format::fixed, 6).ptr;
            // Each kept gain is written as the channel number, "v" and six decimals, as in
            // "1v0.414214,2v0.292893".
            option +=
                (option.empty() ? "" : ",") + std::to_string(k + 1) + "v" + std::string(gain, end);
        }
        // A row with no gains at all becomes "0".
        options.push_back(option.empty() ? "0" : option);
    }
    return options;
}

} // namespace tavora::engine
