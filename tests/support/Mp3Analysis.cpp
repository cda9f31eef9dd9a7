/*
 * Reads an MP3 file twice: a hand-written walk over the MPEG frame headers records each frame's
 * layout, bitrate, rate and channels, any Xing/Info and LAME tag in the first frame, and an FNV-1a
 * digest of the audio frames. Then mpg123 decodes the same file into interleaved 16-bit PCM. Both
 * results go into one Mp3Report. LevelDb and FitTone then measure that PCM. LevelDb gives the
 * plain RMS level of one channel. FitTone fits a sine of known frequency to one channel by least
 * squares and reports its level and its signal-to-noise ratio.
 */
#include "tests/support/Mp3Analysis.h"

#include "tests/support/OggFixture.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tavora::testing {
namespace {

// One parsed MPEG audio frame header; length is the whole frame in bytes, the 4 header bytes
// included.
struct FrameHeader {
    int version = 0; // 1, 2, 25
    int bitrate = 0; // kbps
    long rate = 0;
    int channels = 0;
    size_t length = 0;
    size_t sideInfo = 0; // bytes of side information after the 4-byte header
};

// Accepts only MPEG 1, 2 or 2.5 layer III headers with a sync word, a usable bitrate index and a
// usable sample-rate index; anything else returns false so the caller can skip or stop.
bool ParseHeader(const uint8_t* p, FrameHeader& h) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    // The bit value 1 is the reserved version, so it is rejected below with any layer other than
    // III.
    const int versionBits = (p[1] >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
    const int layerBits = (p[1] >> 1) & 3;   // 1: layer III
    if (versionBits == 1 || layerBits != 1)
        return false;
    const int bitrateIndex = p[2] >> 4, rateIndex = (p[2] >> 2) & 3, padding = (p[2] >> 1) & 1;
    // Index 0 (free format) and 15, and rate index 3, have no table entry, so they are treated as
    // no header.
    if (bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    static const int v1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int v2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const long rates[] = {44100, 48000, 32000};
    h.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    h.bitrate = h.version == 1 ? v1[bitrateIndex] : v2[bitrateIndex];
    // MPEG 2 halves and 2.5 quarters the MPEG 1 rates, e.g. index 0 gives 44100, 22050 or 11025
    // Hz.
    h.rate = rates[rateIndex] / (h.version == 1 ? 1 : h.version == 2 ? 2 : 4);
    // Channel mode 3 is single channel; the other three modes all carry two channels.
    h.channels = ((p[3] >> 6) == 3) ? 1 : 2;
    const long coefficient = h.version == 1 ? 144000 : 72000;
    // Integer division truncates before padding is added, e.g. MPEG 1 at 128 kbps and 44100 Hz:
    // 144000*128/44100 = 417, plus 1 with padding; MPEG 2 at 64 kbps and 22050 Hz: 72000*64/22050
    // = 208.
    h.length = static_cast<size_t>(coefficient * h.bitrate / h.rate + padding);
    // Side information size depends on version and mono/stereo; the Info/Xing tag is looked for
    // right after it.
    if (h.version == 1)
        h.sideInfo = h.channels == 1 ? 17 : 32;
    else
        h.sideInfo = h.channels == 1 ? 9 : 17;
    return true;
}

// Tag fields in Xing/Info and LAME data are big-endian, unlike the header bit fields read above.
uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void WalkFrames(const std::vector<uint8_t>& bytes, Mp3Report& r) {
    uint64_t digest = 14695981039346656037ull;
    size_t pos = 0;
    // Skip an ID3v2 tag if there is one.
    if (bytes.size() > 10 && std::memcmp(bytes.data(), "ID3", 3) == 0)
        pos = 10 + ((bytes[6] & 0x7F) << 21 | (bytes[7] & 0x7F) << 14 | (bytes[8] & 0x7F) << 7 |
                    (bytes[9] & 0x7F));
    bool first = true;
    // Needs four bytes for a header; a tail shorter than that ends the walk.
    while (pos + 4 <= bytes.size()) {
        FrameHeader h;
        // Once a frame has been found, an unreadable header ends the walk instead of being
        // searched past, so trailing tags or garbage are not mistaken for frames.
        if (!ParseHeader(&bytes[pos], h) || h.length < 4) {
            if (first) { // tolerate leading garbage only before the first frame
                ++pos;
                continue;
            }
            break;
        }
        // A frame that runs past the end of the file is left out of every count and of the digest.
        if (pos + h.length > bytes.size())
            break; // a cut last frame is not counted
        ++r.headerFrames;
        r.frameSpans.push_back({pos, h.length});
        r.mpegVersion = h.version;
        const uint8_t* tag = &bytes[pos + 4 + h.sideInfo];
        // Only the first frame can be the information frame; a Xing or Info tag later on is
        // treated as audio.
        if (first && pos + 4 + h.sideInfo + 8 <= bytes.size() &&
            (std::memcmp(tag, "Info", 4) == 0 || std::memcmp(tag, "Xing", 4) == 0)) {
            r.hasInfoFrame = true;
            r.infoIsXing = std::memcmp(tag, "Xing", 4) == 0;
            // Xing flags say which optional fields follow: bit 1 frame count, bit 2 byte count,
            // bit 4 the 100-byte seek table, bit 8 a quality value; each present field moves the
            // LAME offset forward.
            const uint32_t flags = BigEndian32(tag + 4);
            size_t offset = 8;
            if (flags & 1) {
                r.infoFrameCount = BigEndian32(tag + offset);
                offset += 4;
            }
            if (flags & 2)
                offset += 4;
            if (flags & 4)
                offset += 100;
            if (flags & 8)
                offset += 4;
            // LAME extension: 9-byte version string, then delay/padding at +21.
            const size_t lame = pos + 4 + h.sideInfo + offset;
            if (lame + 24 <= bytes.size() && std::memcmp(&bytes[lame], "LAME", 4) == 0) {
                r.encoderVersion.assign(reinterpret_cast<const char*>(&bytes[lame]), 9);
                const uint8_t* d = &bytes[lame + 21];
                // Delay and padding are two 12-bit numbers packed into three bytes, e.g. 0x24 0x02
                // 0x40 gives delay 0x240 = 576 and padding 0x240 = 576.
                r.encoderDelay = (d[0] << 4) | (d[1] >> 4);
                r.encoderPadding = ((d[1] & 0x0F) << 8) | d[2];
            }
        } else {
            // The information frame adds nothing to these lists, to the digest or to audioBytes;
            // only audio frames do.
            r.bitratesKbps.push_back(h.bitrate);
            r.headerRates.push_back(h.rate);
            r.headerChannels.push_back(h.channels);
            for (size_t i = pos; i < pos + h.length; ++i)
                digest = (digest ^ bytes[i]) * 1099511628211ull;
            r.audioBytes += h.length;
        }
        first = false;
        // Frames are taken back to back, so the next header must start exactly where this frame
        // ends.
        pos += h.length;
    }
    r.audioDigest = digest;
}

} // namespace

Mp3Report InspectMp3(const std::string& path) {
    Mp3Report r;
    // The header walk runs first and its fields stay filled even when decoding fails below.
    WalkFrames(ReadBytes(path), r);

    mpg123_init();
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) {
        r.error = "mpg123_new failed";
        return r;
    }
    // MPG123_GAPLESS lets the decoder drop the encoder delay and padding recorded in the LAME tag,
    // so pcm starts and ends at the real audio.
    mpg123_param(mh, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    mpg123_format_none(mh);
    for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
        mpg123_format(mh, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open(mh, path.c_str()) != MPG123_OK) {
        r.error = mpg123_strerror(mh);
        mpg123_delete(mh);
        return r;
    }
    int encoding = 0;
    if (mpg123_getformat(mh, &r.rate, &r.channels, &encoding) != MPG123_OK) {
        r.error = mpg123_strerror(mh);
        mpg123_close(mh);
        mpg123_delete(mh);
        return r;
    }
    std::vector<unsigned char> buffer(65536);
    // Samples are appended before rc is checked, so the data of the final read that returns
    // MPG123_DONE is kept.
    for (;;) {
        size_t done = 0;
        int rc = mpg123_read(mh, buffer.data(), buffer.size(), &done);
        const auto* samples = reinterpret_cast<const int16_t*>(buffer.data());
        // done counts bytes, and each int16 sample is two bytes.
        r.pcm.insert(r.pcm.end(), samples, samples + done / 2);
        if (rc == MPG123_DONE) {
            r.ok = true;
            break;
        }
        // A format change is read past; the reported rate and channels stay those from
        // mpg123_getformat.
        if (rc == MPG123_NEW_FORMAT)
            continue;
        // Any other code stops decoding with ok left false, keeping whatever PCM was read so far.
        if (rc != MPG123_OK) {
            r.error = mpg123_strerror(mh);
            break;
        }
    }
    // With channels 0, after a failed getformat for example, frames stays 0 instead of dividing by
    // zero.
    r.frames = r.channels > 0 ? r.pcm.size() / static_cast<size_t>(r.channels) : 0;
    mpg123_close(mh);
    mpg123_delete(mh);
    return r;
}

// RMS over frames [skipFrames, frames - skipFrames) of one channel, in dB of full scale.
double LevelDb(const std::vector<int16_t>& pcm, int channels, int channel, uint64_t skipFrames) {
    const uint64_t frames = channels > 0 ? pcm.size() / static_cast<size_t>(channels) : 0;
    // Too few frames to leave any after skipping both ends gives the -200 dB floor; this also
    // keeps n above zero for the division below.
    if (frames <= 2 * skipFrames)
        return -200.0;
    double sum = 0;
    uint64_t n = 0;
    for (uint64_t i = skipFrames; i < frames - skipFrames; ++i, ++n) {
        const double v = pcm[i * channels + channel] / 32768.0;
        sum += v * v;
    }
    const double rms = std::sqrt(sum / double(n));
    // e.g. a sine of amplitude 1.0 has RMS 0.707 and gives about -3.01 dB; pure silence gives the
    // -200 floor.
    return rms > 0 ? 20.0 * std::log10(rms) : -200.0;
}

// Fits x[i] ≈ a·sin(step·i) + b·cos(step·i) over the same window as LevelDb; a defaulted ToneFit
// (both -200) comes back when there are too few frames, no rate or a singular system.
ToneFit FitTone(const std::vector<int16_t>& pcm, int channels, int channel, long rate,
                double frequency, uint64_t skipFrames) {
    ToneFit fit;
    const uint64_t frames = channels > 0 ? pcm.size() / static_cast<size_t>(channels) : 0;
    if (frames <= 2 * skipFrames || rate <= 0)
        return fit;
    // Sine and cosine are not quite orthogonal over a window that is not a
    // whole number of periods, so both weights come from the normal equations.
    const double step = 2.0 * M_PI * frequency / double(rate);
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0, xx = 0;
    for (uint64_t i = skipFrames; i < frames - skipFrames; ++i) {
        const double x = pcm[i * channels + channel] / 32768.0;
        // The phase uses the absolute frame index, so any starting phase of the tone is taken up
        // by a and b.
        const double s = std::sin(step * double(i)), c = std::cos(step * double(i));
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += x * s;
        xc += x * c;
        xx += x * x;
    }
    const double det = ss * cc - sc * sc;
    if (det <= 0)
        return fit;
    // Cramer's rule on the 2×2 normal equations [ss sc; sc cc]·[a b] = [xs xc].
    const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    // Peak amplitude of the fitted sine whatever its phase.
    const double amplitude = std::hypot(a, b);
    // Energy of the fitted sine, and of what is left when it is taken away.
    const double signal = a * a * ss + b * b * cc + 2 * a * b * sc;
    // The floor keeps the logarithm finite when the fit leaves no residual at all, or a slightly
    // negative one from rounding.
    const double residual = std::max(xx - signal, 1e-30);
    if (amplitude > 0)
        fit.levelDb = 20.0 * std::log10(amplitude / std::sqrt(2.0));
    if (signal > 0)
        fit.snrDb = 10.0 * std::log10(signal / residual);
    return fit;
}

} // namespace tavora::testing
