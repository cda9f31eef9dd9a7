#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tavora::verify {

// What a job meant to write.
struct Mp3Plan {
    // Playing samples per channel, delay and padding not counted; 0 when not
    // known, and then the length is not compared.
    uint64_t samples = 0;
    uint32_t rate = 0;
    int channels = 0;     // 1 is mono, 2 is stereo (never joint stereo)
    int bitrateKbps = 0;  // of every audio frame
    float sourcePeak = 0; // largest magnitude of what was encoded, 1 is full scale
};

// A decoded length may differ from the planned one by this many samples.
inline constexpr uint64_t kLengthTolerance = 1152;
// Without an Info tag (frames too small to hold one) the encoder's delay and
// padding are not known: the decoded length may exceed the plan by this much.
inline constexpr uint64_t kUntaggedSlack = 3 * 1152;
// A source at least this loud (about -40 dBFS) cannot make a silent MP3.
inline constexpr float kAudiblePeak = 0.01f;

struct CheckResult {
    bool passed = false;
    std::string reason;   // what was expected and what was found, when it failed
    uint64_t frames = 0;  // audio frames found, the Info tag's frame not counted
    bool infoTag = false; // the stream has one (it has unless its frames are too small)
    uint64_t samples = 0; // decoded samples per channel, delay and padding removed
    double seconds = 0;   // their playing time
    int bitrateKbps = 0;  // of the audio frames
    uint32_t rate = 0;
    int channels = 0;
    float peak = 0; // of the decoded audio, 1 is full scale
};

// Reads the MP3 at path (read-only, in one pass, a few frames in memory),
// walks every frame header, decodes every frame and compares all that with
// plan. The first difference found is the reason. A stream whose frames are
// too small for an Info tag passes without one; its length then only has to
// cover the plan, give or take the encoder's delay and padding.
// stopped, when given, is asked every few frames: a check it ends fails with
// kCheckStoppedReason.
CheckResult CheckMp3(const std::string& path, const Mp3Plan& plan,
                     const std::function<bool()>& stopped = {});

inline constexpr const char* kCheckStoppedReason = "the check was stopped";

} // namespace tavora::verify
