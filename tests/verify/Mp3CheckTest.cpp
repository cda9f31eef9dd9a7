// The check against one real conversion, whole and damaged on purpose: each
// damage is found, and named in its own words.
#include "verify/Mp3Check.h"
#include "tests/support/Mp3Analysis.h"
#include "tests/verify/VerifyFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace tavora::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// A stereo 44.1 kHz source with tags, so that its MP3 starts with an ID3v2 tag.
OggSpec TaggedSource(double amplitude = 0.5) {
    // A 3.0 s tone at 1000 Hz. The amplitude sets the peak that the check compares.
    OggSpec spec{44100, 2, 3.0, 1000.0, amplitude};
    spec.comments = {"TITLE=Checked", "ARTIST=Tavora"};
    return spec;
}

// One kind of damage. bytes and plan can each be null, and at least one is set for each entry.
// reason is matched as a prefix.
struct Damage {
    const char* name;
    // Changes the MP3's bytes (its frames as an independent walk found them).
    std::function<void(Bytes&, const Mp3Report&)> bytes;
    // Changes what the job planned.
    std::function<void(verify::Mp3Plan&)> plan;
    std::string reason; // the reason's start
};

// Copies one frame's bytes, using the span the independent walk recorded for it.
Bytes FrameOf(const Bytes& bytes, const Mp3Report& r, size_t frame) {
    const auto& span = r.frameSpans.at(frame);
    return Bytes(bytes.begin() + static_cast<long>(span.offset),
                 bytes.begin() + static_cast<long>(span.offset + span.length));
}

void Erase(Bytes& bytes, const Mp3Report::Span& span) {
    bytes.erase(bytes.begin() + static_cast<long>(span.offset),
                bytes.begin() + static_cast<long>(span.offset + span.length));
}

TEST(CheckMp3, ARealConversionPassesAndReportsWhatItHolds) {
    TempFolder dir;
    const ConvertedMp3 mp3 = ConvertWithoutCheck(dir, "song", TaggedSource());
    const Mp3Report independent = InspectMp3(mp3.path);
    ASSERT_TRUE(independent.ok);
    ASSERT_GT(independent.frameSpans.at(0).offset, 0u) << "the fixture has an ID3v2 tag";

    const verify::CheckResult result = verify::CheckMp3(mp3.path, mp3.plan);
    EXPECT_TRUE(result.passed) << result.reason;
    EXPECT_EQ(result.reason, "");
    EXPECT_EQ(result.frames, independent.bitratesKbps.size());
    EXPECT_EQ(result.samples, independent.frames);
    // 3.0 s within 0.001 means the reported samples exclude the encoder's delay and padding.
    EXPECT_NEAR(result.seconds, 3.0, 0.001);
    EXPECT_EQ(result.bitrateKbps, 128);
    EXPECT_EQ(result.rate, 44100u);
    EXPECT_EQ(result.channels, 2);
    // The source amplitude is 0.5, so the decoded peak must fall near it.
    EXPECT_GT(result.peak, 0.3f);
    EXPECT_LT(result.peak, 0.7f);

    // A task that stops meanwhile ends the check; it is asked while frames remain.
    int looks = 0;
    // The stop callback answers true on its second call. The check must stop there with the
    // stopped reason, having asked exactly twice.
    const verify::CheckResult stopped =
        verify::CheckMp3(mp3.path, mp3.plan, [&looks] { return ++looks == 2; });
    EXPECT_FALSE(stopped.passed);
    EXPECT_EQ(stopped.reason, verify::kCheckStoppedReason);
    EXPECT_EQ(looks, 2);
}

TEST(CheckMp3, EachDamageIsFoundAndNamedInItsOwnWords) {
    TempFolder dir;
    const ConvertedMp3 mp3 = ConvertWithoutCheck(dir, "song", TaggedSource());
    // The same source at another bit rate, to lend a frame of it.
    const ConvertedMp3 other = ConvertWithoutCheck(
        dir, "other", TaggedSource(), [](auto& s) { s.bitrateIndex = BitrateIndexOf(160); });
    const ConvertedMp3 lowRate = ConvertWithoutCheck(
        dir, "low", TaggedSource(), [](auto& s) { s.frequencyIndex = FrequencyIndexOf(22050); });
    const ConvertedMp3 silent = ConvertWithoutCheck(dir, "silent", TaggedSource(0.0));
    const Bytes otherBytes = ReadBytes(other.path);
    const Mp3Report otherFrames = InspectMp3(other.path);
    const Bytes original = ReadBytes(mp3.path);
    const Mp3Report frames = InspectMp3(mp3.path);
    // More than 100 frames keeps middle far from the Info frame and from the last frame.
    ASSERT_GT(frames.frameSpans.size(), 100u);
    const size_t middle = frames.frameSpans.size() / 2;
    // The first frame's offset is the size of the ID3v2 tag in front of it.
    const size_t id3Size = frames.frameSpans[0].offset;
    ASSERT_GT(id3Size, 10u);

    // Every damage starts from an intact copy of original and an intact copy of the plan. A 128
    // kbit/s frame at 44.1 kHz is 417 or 418 bytes, so cutting 200 bytes ends the file inside the
    // last frame. b[6] is the first ID3v2 size byte, and b[9] is the last. Setting b[9]'s top bit
    // breaks the sync-safe rule. Lowering b[9] makes the tag seem to end before the first frame.
    // Raising the planned samples by twice the tolerance makes a 3.00 s file too short.
    const Damage damages[] = {
        {"truncated", [](Bytes& b, const Mp3Report&) { b.resize(b.size() - 200); }, nullptr,
         "the file is cut short inside frame"},
        {"a lost frame in the middle",
         [&](Bytes& b, const Mp3Report& r) { Erase(b, r.frameSpans[middle]); }, nullptr,
         "the Info tag records " + std::to_string(frames.infoFrameCount) +
             " frames, but the file holds " + std::to_string(frames.infoFrameCount - 1)},
        {"a frame with another bit rate",
         [&](Bytes& b, const Mp3Report& r) {
             Erase(b, r.frameSpans[middle]);
             const Bytes lent = FrameOf(otherBytes, otherFrames, middle);
             b.insert(b.begin() + static_cast<long>(r.frameSpans[middle].offset), lent.begin(),
                      lent.end());
         },
         nullptr, "frame " + std::to_string(middle) + " has 160 kbit/s, expected 128 kbit/s CBR"},
        {"garbage in the middle",
         [&](Bytes& b, const Mp3Report& r) {
             b.insert(b.begin() + static_cast<long>(r.frameSpans[middle].offset), 7, 0x55);
         },
         nullptr, "lost sync after frame"},
        {"a wrong sample rate", nullptr, [](verify::Mp3Plan& p) { p.rate = 48000; },
         "the MP3 is at 44100 Hz, expected 48000 Hz"},
        {"a wrong channel mode", nullptr, [](verify::Mp3Plan& p) { p.channels = 1; },
         "the MP3 is stereo, expected mono"},
        {"a missing Info tag", [](Bytes& b, const Mp3Report& r) { Erase(b, r.frameSpans[0]); },
         nullptr, "the Info tag is missing"},
        {"shorter than planned", nullptr,
         [](verify::Mp3Plan& p) { p.samples += 2 * verify::kLengthTolerance; }, "it holds 3.00 s"},
        {"an ID3v2 size beyond the file", [](Bytes& b, const Mp3Report&) { b[6] = 0x7F; }, nullptr,
         "the ID3v2 tag says it holds"},
        {"an ID3v2 size that is not sync-safe", [](Bytes& b, const Mp3Report&) { b[9] |= 0x80; },
         nullptr, "the ID3v2 tag's size is damaged"},
        {"an ID3v2 size a little short",
         [](Bytes& b, const Mp3Report&) { b[9] = static_cast<uint8_t>((b[9] - 5) & 0x7F); },
         nullptr, "no MPEG frame starts right after the ID3v2 tag"},
    };
    // Collects every reason; a repeated reason fails the insert, so each damage must be told apart
    // from the others.
    std::set<std::string> reasons;
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        Bytes bytes = original;
        if (damage.bytes)
            damage.bytes(bytes, frames);
        const std::string path = dir / "damaged.mp3";
        ASSERT_TRUE(WriteBytes(path, bytes));
        verify::Mp3Plan plan = mp3.plan;
        if (damage.plan)
            damage.plan(plan);
        const verify::CheckResult result = verify::CheckMp3(path, plan);
        EXPECT_FALSE(result.passed);
        EXPECT_EQ(result.reason.rfind(damage.reason, 0), 0u) << result.reason;
        EXPECT_TRUE(reasons.insert(result.reason).second) << "told apart: " << result.reason;
    }

    // Outputs that are whole but not what the job planned.
    verify::CheckResult wrongRate = verify::CheckMp3(lowRate.path, mp3.plan);
    EXPECT_EQ(wrongRate.reason, "the MP3 is at 22050 Hz, expected 44100 Hz");
    verify::Mp3Plan loud = silent.plan;
    // A source peak of 0.5 is 20·log10(0.5) ≈ −6.0 dBFS, as the reason quotes.
    loud.sourcePeak = 0.5f;
    const verify::CheckResult silence = verify::CheckMp3(silent.path, loud);
    EXPECT_EQ(silence.reason, "it is silent, but what was encoded is not (peak -6.0 dBFS)");
    EXPECT_TRUE(verify::CheckMp3(silent.path, silent.plan).passed) << "silence in, silence out";
    // The whole 160 kbit/s file fails at frame 1, the first audio frame after the Info frame.
    const verify::CheckResult lent = verify::CheckMp3(other.path, mp3.plan);
    EXPECT_EQ(lent.reason, "frame 1 has 160 kbit/s, expected 128 kbit/s CBR");
}

TEST(CheckMp3, FramesTooSmallForAnInfoTagPassWithoutOneButNotCutShort) {
    TempFolder dir;
    // At 22050 Hz and 32 kbit/s a frame is 104 bytes, too small to hold an Info tag.
    const ConvertedMp3 mp3 = ConvertWithoutCheck(
        dir, "small", {22050, 2, 2.0}, [](auto& s) { s.bitrateIndex = BitrateIndexOf(32); });
    const Mp3Report independent = InspectMp3(mp3.path);
    ASSERT_FALSE(independent.hasInfoFrame) << "no Info tag fits a 104-byte frame";
    const verify::CheckResult whole = verify::CheckMp3(mp3.path, mp3.plan);
    EXPECT_TRUE(whole.passed) << whole.reason;
    EXPECT_FALSE(whole.infoTag);
    EXPECT_EQ(whole.frames, independent.bitratesKbps.size());

    // Three frames fewer are more than the encoder's delay and padding can hide.
    Bytes bytes = ReadBytes(mp3.path);
    // Cutting at the third-to-last frame's offset drops three frames of 576 samples. That removes
    // 1728 samples, about 0.078 s at 22050 Hz, so the reason starts "it holds 1.9".
    bytes.resize(independent.frameSpans[independent.frameSpans.size() - 3].offset);
    ASSERT_TRUE(WriteBytes(dir / "cut.mp3", bytes));
    const verify::CheckResult cut = verify::CheckMp3(dir / "cut.mp3", mp3.plan);
    EXPECT_FALSE(cut.passed);
    EXPECT_EQ(cut.reason.rfind("it holds 1.9", 0), 0u) << cut.reason;
}

TEST(CheckMp3, AFileThatIsNoMp3IsNamedAsSuch) {
    TempFolder dir;
    ASSERT_TRUE(WriteBytes(dir / "empty.mp3", {}));
    ASSERT_TRUE(WriteText(dir / "text.mp3", "not an MP3 at all"));
    // The plan is never reached in a way that matters: each of these files fails before its stream
    // is compared with it.
    const verify::Mp3Plan plan{44100, 44100, 2, 128, 0.5f};
    // An empty file, a text file and a path that does not exist each get their own reason. The
    // last quotes the system's error text.
    EXPECT_EQ(verify::CheckMp3(dir / "empty.mp3", plan).reason, "it holds no MPEG audio frame");
    EXPECT_EQ(verify::CheckMp3(dir / "text.mp3", plan).reason,
              "it does not start with an MPEG frame");
    EXPECT_EQ(verify::CheckMp3(dir / "missing.mp3", plan).reason,
              "cannot read it: No such file or directory");
}

} // namespace
} // namespace tavora::testing
