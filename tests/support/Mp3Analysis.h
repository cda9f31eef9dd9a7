#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavora::testing {

// What a real decoder and a walk over the frame headers say about an MP3 file.
struct Mp3Report {
    bool ok = false; // decoded without error
    std::string error;
    long rate = 0; // decoder's output rate
    int channels = 0;
    std::vector<int16_t> pcm; // interleaved, encoder delay and padding removed
    uint64_t frames = 0;      // pcm.size() / channels

    // Frame header walk (the information frame included as frame 0 when present).
    int headerFrames = 0;
    std::vector<int> bitratesKbps; // of every audio frame, information frame excluded
    std::vector<long> headerRates;
    std::vector<int> headerChannels;
    int mpegVersion = 0;       // 1, 2 or 25 (2.5)
    bool hasInfoFrame = false; // "Info" or "Xing" tag in the first frame
    bool infoIsXing = false;
    uint32_t infoFrameCount = 0;                // frame count recorded in the tag, 0 when absent
    int encoderDelay = -1, encoderPadding = -1; // from the LAME extension, -1 when absent
    std::string encoderVersion;                 // its 9-byte version string, e.g. "LAME3.100"
    // FNV-1a over the bytes of every audio frame, information frame and tags
    // excluded: equal digests mean the same encoded audio.
    uint64_t audioDigest = 0;
    uint64_t audioBytes = 0;
    struct Span {
        size_t offset = 0, length = 0;
    };
    std::vector<Span> frameSpans; // where each frame of the walk lies in the file
};

Mp3Report InspectMp3(const std::string& path);

// Level in dB relative to full scale of one channel of interleaved PCM,
// skipping skipFrames at each end (filter settling).
double LevelDb(const std::vector<int16_t>& pcm, int channels, int channel = 0,
               uint64_t skipFrames = 0);

// One sine of a known frequency in one channel, found by a least-squares fit.
struct ToneFit {
    double levelDb = -200.0; // the sine's RMS level in dB of full scale
    double snrDb = -200.0;   // the sine against everything else in the channel (noise, distortion)
};
ToneFit FitTone(const std::vector<int16_t>& pcm, int channels, int channel, long rate,
                double frequency, uint64_t skipFrames = 0);

} // namespace tavora::testing
