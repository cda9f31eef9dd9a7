// The tag step inside the real task loop: its log lines, its status, and
// sources whose tags are damaged or huge.
#include "task/TagStep.h"
#include "engine/Progress.h"
#include "settings/EncoderSettings.h"
#include "task/TaskTexts.h"
#include "tests/support/Mp3Analysis.h"
#include "tests/support/OggFixture.h"
#include "tests/tags/Id3Readback.h"
#include "tests/tags/TagFixture.h"
#include "tests/task/TaskHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace tavora::testing {
namespace {

using engine::LOG_ERROR;
using engine::LOG_INFO;

struct Converted {
    std::vector<TaskHarness::LogLine> log;
    std::string mp3;
};

// Writes a one-source Ogg with the given comments, runs it as a one-job task and returns the job's
// log and the MP3 path. The channel mode goes into the global settings, not the options, so every
// call sets it, and a call with the default puts the default back for later tests.
Converted Convert(const TempFolder& dir, std::vector<std::string> comments, bool copyTags = true,
                  double seconds = 1.0, int channels = 2,
                  int16_t channelMode = kDefaultChannelMode) {
    OggSpec spec{44100, channels, seconds};
    spec.comments = std::move(comments);
    const std::string source = dir / "song.ogg";
    EXPECT_TRUE(WriteOgg(source, spec));
    TaskHarness h;
    g_settings().channelMode = channelMode;
    EXPECT_EQ(h.Build({source}, dir / "out/"), 1u);
    task::TaskOptions options = TaskHarness::Fast();
    options.copyTags = copyTags;
    h.Run(options);
    EXPECT_EQ(h.finishedCount, 1) << "a tag never fails the job";
    return {h.JobLog(), dir / "out/song.mp3"}; // the job's lines, without the task's summary
}

// Keeps the texts of the lines at one level, in log order.
std::vector<std::string> TextsAt(const std::vector<TaskHarness::LogLine>& log, int level) {
    std::vector<std::string> texts;
    for (const auto& line : log)
        if (line.level == level)
            texts.push_back(line.text);
    return texts;
}

void ExpectWholeAudio(const std::string& mp3, double seconds) {
    const Mp3Report r = InspectMp3(mp3);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.hasInfoFrame);
    // Every source here is written at 44100 Hz, so frames over 44100 is the length in seconds,
    // with 0.03 s of slack.
    EXPECT_NEAR(double(r.frames) / 44100.0, seconds, 0.03);
}

TEST(TagStep, LogsOneSummaryBeforeTheJobTimeAndStatusOk) {
    TempFolder dir;
    const Converted c = Convert(dir, rich::Comments());
    // With tags the job logs seven lines, one more than the untagged run below: the tag step's
    // summary at index 4, then the job time, then the status. The 17 fields are the sixteen
    // entries kFieldEntries counts plus ENCODER, which the forty-thousand-picture test shows the
    // step adds.
    ASSERT_EQ(c.log.size(), 7u);
    EXPECT_EQ(c.log[4].text, "Copied 17 tag fields and 2 pictures (1 empty field left out).");
    EXPECT_EQ(c.log[4].level, LOG_INFO);
    EXPECT_EQ(c.log[6].text, task::kStatusOkText);
    EXPECT_TRUE(TextsAt(c.log, LOG_ERROR).empty());
    EXPECT_EQ(ReadId3v2(c.mp3).Frame("TIT2"), rich::kTitle);
    ExpectWholeAudio(c.mp3, 1.0);
}

TEST(TagStep, WithoutTagsTheMp3StartsWithItsAudio) {
    TempFolder dir;
    const Converted c = Convert(dir, rich::Comments(), false);
    ASSERT_EQ(c.log.size(), 6u);
    EXPECT_EQ(c.log[5].text, task::kStatusOkText);
    const auto bytes = ReadBytes(c.mp3);
    ASSERT_GT(bytes.size(), 2u);
    // An MP3 that opens with an ID3v2 tag starts with the letters ID3, while 0xFF is the first
    // byte of an MPEG frame's sync word, so nothing was written in front of the audio.
    EXPECT_EQ(bytes[0], 0xFF);
}

TEST(TagStep, BadTagsAreNamedAndTheRestAndTheAudioKept) {
    const std::string cover = PictureBlock(3, "image/png", "Front", TinyPng());
    // Each case adds one bad or huge entry after a good TITLE, and the title and the whole second
    // of audio must come through either way. The cut picture keeps only the block's first 40
    // bytes, so its base64 is valid but the block inside it is not.
    const struct {
        const char* what;
        std::string entry;
        std::string error; // the one LOG_ERROR line expected, empty for none
    } cases[] = {
        {"a cut picture block", "METADATA_BLOCK_PICTURE=" + Base64(cover.substr(0, 40)),
         "Could not copy picture 1 (METADATA_BLOCK_PICTURE): damaged picture data."},
        {"a picture that is not base64", "METADATA_BLOCK_PICTURE=%%%not base64%%%",
         "Could not copy picture 1 (METADATA_BLOCK_PICTURE): damaged picture data."},
        {"an old cover that is not base64", "COVERART=***",
         "Could not copy picture 1 (COVERART): not valid base64."},
        {"an entry without a name", "no separator here",
         "Could not copy comment entry 3 (\"no separator here\"): no valid field name."},
        {"a comment of several megabytes", "COMMENT=" + std::string(6 << 20, 'x'), ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        TempFolder dir;
        const Converted c = Convert(dir, {"TITLE=Kept", test.entry});
        const auto errors = TextsAt(c.log, LOG_ERROR);
        // The several-megabyte comment, 6 << 20 = 6,291,456 bytes, must bring no error line and
        // leave the status OK.
        if (test.error.empty()) {
            EXPECT_TRUE(errors.empty()) << errors.front();
            EXPECT_EQ(c.log.back().text, task::kStatusOkText);
        } else {
            // A bad entry shows as exactly one error line and turns the status into the
            // incomplete-tags text, which is still logged at info level.
            EXPECT_EQ(errors, std::vector<std::string>{test.error});
            EXPECT_EQ(c.log.back().text, task::kStatusTagsIncompleteText);
            EXPECT_EQ(c.log.back().level, LOG_INFO);
        }
        const Id3Readback tag = ReadId3v2(c.mp3);
        ASSERT_TRUE(tag.ok) << tag.error;
        EXPECT_EQ(tag.Frame("TIT2"), "Kept");
        ExpectWholeAudio(c.mp3, 1.0);
    }
}

// The lines the tag step logged: those after the destination's, before the job time's.
std::vector<TaskHarness::LogLine> TagStepLines(const std::vector<TaskHarness::LogLine>& log) {
    std::vector<TaskHarness::LogLine> lines;
    bool inStep = false;
    for (const auto& line : log) {
        // rfind at position 0 can only match at the start, so it works as a starts-with test. The
        // summary line opens the step and is taken; the job time line closes it and is not. With
        // no line starting with "Copied " the result is empty.
        if (line.text.rfind("Copied ", 0) == 0)
            inStep = true;
        else if (inStep && line.text.rfind("Time elapsed", 0) == 0)
            break;
        if (inStep)
            lines.push_back(line);
    }
    return lines;
}

TEST(TagStep, AHeaderOfFortyThousandBadPicturesGivesElevenLinesAndKeepsTheRest) {
    // The entries are 40000 COVERART values that are not base64, a TITLE put at index 20000 among
    // them, and one good COVERART at the end. That makes 40001 pictures, numbered 1 to 40001, of
    // which only the last is copied.
    std::vector<std::string> comments(40000, "COVERART=***");
    comments.insert(comments.begin() + 20000, "TITLE=Kept");
    comments.push_back("COVERART=" + Base64(TinyPng()));
    TempFolder dir;
    const Converted c = Convert(dir, comments);
    const auto lines = TagStepLines(c.log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().text, "Copied 2 tag fields and 1 picture.") << "TITLE and ENCODER";
    const auto errors = TextsAt(c.log, LOG_ERROR);
    ASSERT_EQ(errors.size(), 11u) << "ten problems named, then how many more";
    EXPECT_EQ(lines.size(), 12u) << "and the summary";
    EXPECT_EQ(errors.front(), "Could not copy picture 1 (COVERART): not valid base64.");
    EXPECT_EQ(errors[9], "Could not copy picture 10 (COVERART): not valid base64.");
    // 40000 failures less the ten named gives 39990.
    EXPECT_EQ(errors.back(), "and 39990 more");
    EXPECT_EQ(c.log.back().text, task::kStatusTagsIncompleteText);

    const Id3Readback tag = ReadId3v2(c.mp3);
    ASSERT_TRUE(tag.ok) << tag.error;
    EXPECT_EQ(tag.Frame("TIT2"), "Kept");
    ASSERT_EQ(tag.pictures.size(), 1u);
    EXPECT_TRUE(tag.pictures[0].data == TinyPng());
    ExpectWholeAudio(c.mp3, 1.0);
}

TEST(TagStep, ADateWithSecondsSaysSoOnceAndTheJobEndsOk) {
    TempFolder dir;
    const Converted c = Convert(dir, {"DATE=2024-05-06T10:20:30"});
    const auto lines = TagStepLines(c.log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].text, "Kept the field DATE without its seconds, which ID3v2.3 cannot hold.");
    EXPECT_EQ(lines[1].level, LOG_INFO);
    EXPECT_EQ(c.log.back().text, task::kStatusOkText);
    const Id3Readback tag = ReadId3v2(c.mp3);
    // ID3v2.3 spreads the date over three frames: TYER holds the year, TDAT the day before the
    // month, and TIME hours and minutes. Joined, they give twelve digits, and the seconds have
    // nowhere to go.
    EXPECT_EQ(tag.Frame("TYER") + tag.Frame("TDAT") + tag.Frame("TIME"), "202406051020");
}

double Number(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

const std::vector<std::string> kReplayGain = {
    "REPLAYGAIN_TRACK_GAIN=-6.50 dB", "REPLAYGAIN_ALBUM_GAIN=-5.25 dB",
    "REPLAYGAIN_TRACK_PEAK=0.900000", "REPLAYGAIN_ALBUM_PEAK=0.950000",
    "REPLAYGAIN_REFERENCE_LOUDNESS=89.0 dB"};

TEST(TagStep, ReplayGainOfASurroundSourceFollowsTheDownmix) {
    TempFolder dir;
    const Converted c = Convert(dir, kReplayGain, true, 1.0, 6);
    EXPECT_EQ(InspectMp3(c.mp3).channels, 2);
    EXPECT_TRUE(TextsAt(c.log, LOG_ERROR).empty());
    EXPECT_EQ(c.log.back().text, task::kStatusOkText);
    // Front left and right at full level, centre and surrounds at 1/sqrt(2),
    // all scaled so that one side's gains sum to 1.
    const double factor = 1.0 / (1.0 + 2.0 / std::sqrt(2.0));
    // 1 + 2/sqrt(2) = 2.414, so factor is 0.4142, and 20 × log10 of it is -7.66 dB.
    const double db = 20.0 * std::log10(factor);
    const Id3Readback tag = ReadId3v2(c.mp3);
    ASSERT_TRUE(tag.ok) << tag.error;
    EXPECT_NEAR(db, -7.66, 0.01);
    // The audio got 7.66 dB quieter, so the gains grow by as much: -6.50 + 7.66 = 1.16 dB, with a
    // tolerance for two written decimals. Peaks scale linearly: 0.90 × 0.4142 = 0.3728.
    EXPECT_NEAR(Number(tag.Extra("REPLAYGAIN_TRACK_GAIN")), -6.50 - db, 0.006);
    EXPECT_NEAR(Number(tag.Extra("REPLAYGAIN_ALBUM_GAIN")), -5.25 - db, 0.006);
    EXPECT_NEAR(Number(tag.Extra("REPLAYGAIN_TRACK_PEAK")), 0.90 * factor, 1e-6);
    EXPECT_NEAR(Number(tag.Extra("REPLAYGAIN_ALBUM_PEAK")), 0.95 * factor, 1e-6);
    EXPECT_NE(tag.Extra("REPLAYGAIN_TRACK_GAIN").find(" dB"), std::string::npos);
    EXPECT_EQ(tag.Extra("REPLAYGAIN_REFERENCE_LOUDNESS"), "89.0 dB") << "a reference, not a level";
    const auto lines = TagStepLines(c.log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].text,
              "Adjusted ReplayGain to the channel mix, which made the audio 7.66 dB quieter.");
}

TEST(TagStep, ReplayGainIsLeftOutWhenTheMixMakesItUnknownAndKeptWhenTheLevelStays) {
    const struct {
        const char* what;
        int channels;
        int16_t mode;
        bool kept;
    } cases[] = {
        {"stereo to mono", 2, CHANNELS_MONO, false},
        {"surround to mono", 6, CHANNELS_MONO, false},
        {"stereo kept", 2, kDefaultChannelMode, true},
        {"mono to stereo", 1, CHANNELS_STEREO, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        TempFolder dir;
        const Converted c = Convert(dir, kReplayGain, true, 0.5, test.channels, test.mode);
        const Id3Readback tag = ReadId3v2(c.mp3);
        ASSERT_TRUE(tag.ok) << tag.error;
        EXPECT_EQ(tag.Extra("REPLAYGAIN_REFERENCE_LOUDNESS"), "89.0 dB");
        const auto errors = TextsAt(c.log, LOG_ERROR);
        // Mono to stereo and stereo kept have a level factor of 1, so the values come through as
        // the source wrote them, text and all. A mix down to mono has no fixed factor, so the four
        // gain and peak fields are each left out with one error line, while the reference loudness
        // stays.
        if (test.kept) {
            EXPECT_EQ(tag.Extra("REPLAYGAIN_TRACK_GAIN"), "-6.50 dB");
            EXPECT_EQ(tag.Extra("REPLAYGAIN_ALBUM_PEAK"), "0.950000");
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(c.log.back().text, task::kStatusOkText);
        } else {
            for (const char* field : {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_ALBUM_GAIN",
                                      "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_PEAK"})
                EXPECT_EQ(tag.Extra(field), "<absent>") << field;
            ASSERT_EQ(errors.size(), 4u);
            EXPECT_EQ(errors[0], "Could not copy the field REPLAYGAIN_TRACK_GAIN: mixing the "
                                 "channels changed the level by an amount that depends on the "
                                 "audio, so the value would be wrong.");
            EXPECT_EQ(c.log.back().text, task::kStatusTagsIncompleteText);
        }
    }
}

TEST(TagStep, ChannelLevelChangeOfEveryChannelStep) {
    const struct {
        uint32_t from, to;
        double factor; // NaN: depends on the audio
    } cases[] = {
        {2, 2, 1.0},
        {1, 1, 1.0},
        {1, 2, 1.0},
        {6, 2, 1.0 / (1.0 + std::sqrt(2.0))},       // FL + C/sqrt2 + SL/sqrt2
        {3, 2, 1.0 / (1.0 + std::sqrt(0.5))},       // FL + C/sqrt2
        {8, 2, 1.0 / (1.0 + 3.0 * std::sqrt(0.5))}, // FL + C + SL + RL, each /sqrt2
        {2, 1, NAN},
        {6, 1, NAN},
        {10, 2, NAN},
    };
    // For 6 to 2, FL + C/sqrt2 + SL/sqrt2 sums to 1 + 1.414 = 2.414, giving a factor of 0.4142.
    // For 3 to 2 the factor is 1/1.707 = 0.5858, and for 8 to 2 it is 1/3.121 = 0.3204. A step to
    // mono and a ten-channel source give a change that Known reports as unknown.
    for (const auto& c : cases) {
        const tags::LevelChange level = task::ChannelLevelChange(c.from, c.to);
        if (std::isnan(c.factor))
            EXPECT_FALSE(level.Known()) << c.from << " to " << c.to;
        else
            EXPECT_NEAR(level.factor, c.factor, 1e-9) << c.from << " to " << c.to;
    }
}

TEST(TagStep, AnUntaggedRunAlsoRemovesACopyLeftByAKilledRun) {
    TempFolder dir;
    std::filesystem::create_directories(dir / "out");
    // A file named like a leftover temporary tag copy sits in the output folder; a run with
    // copyTags false must still delete it.
    const std::string stale = dir / "out/.tavora-tags-Zz9Yy8";
    ASSERT_TRUE(WriteText(stale, "half a tag"));
    const Converted c = Convert(dir, {"TITLE=T"}, false);
    EXPECT_EQ(c.log.back().text, task::kStatusOkText);
    EXPECT_FALSE(std::filesystem::exists(stale));
}

} // namespace
} // namespace tavora::testing
