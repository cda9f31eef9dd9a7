/*
 * Checks the text formatters for the list's cells and the mapping from a file name's extension to
 * an audio type, with no window involved.
 */
#include "filelist/AudioTypeTable.h"
#include "filelist/FileEntryFiller.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace tavora;
using namespace tavora::filelist;

TEST(CellFormat, DurationIsWholeSecondsAndEmptyBelowOne) {
    // Seconds are truncated, never rounded: 0.999 s is still empty, 205.7 s becomes 205 s = 3 min
    // 25 s, and 3599.99 s stays 00:59:59.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0.0, ""},
        {0.999, ""},
        {1.0, "00:00:01"},
        {205.7, "00:03:25"},
        {3599.99, "00:59:59"},
        {3600.0, "01:00:00"},
        {100.0 * 3600 + 61, "100:01:01"}, // hours above 99 keep all their digits
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDurationCell(c.seconds), c.text) << c.seconds;
}

TEST(CellFormat, SizeFrequencyAndChannels) {
    // 4718592 bytes is exactly 4.5 MiB. Sizes show MiB with two decimals, so 0.004 shows 0.00.
    EXPECT_EQ(FormatSizeCell(4718592 / 1048576.0), "4.50");
    EXPECT_EQ(FormatSizeCell(0.0), "0.00");
    EXPECT_EQ(FormatSizeCell(0.004), "0.00");
    EXPECT_EQ(FormatFrequencyCell(44100), "44100 Hz");
    EXPECT_EQ(FormatFrequencyCell(8000), "8000 Hz");
    EXPECT_EQ(FormatChannelCell(1), "1 (Mono)");
    EXPECT_EQ(FormatChannelCell(2), "2 (Stereo)");
    // Only one and two channels get a name; larger counts show the bare number.
    EXPECT_EQ(FormatChannelCell(6), "6");
}

TEST(CellFormat, LastModifiedIsLocalTime) {
    // TZ is process-wide, so the old value is saved here and restored at the end. tzset makes each
    // change take effect.
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(FormatModifiedCell(std::time_t{1614834367}), "2021/03/04 05:06:07");
    setenv("TZ", "JST-9", 1); // nine hours ahead, no summer time
    tzset();
    // The same instant shows nine hours later, which shows the formatter uses the current zone.
    EXPECT_EQ(FormatModifiedCell(std::time_t{1614834367}), "2021/03/04 14:06:07");
    EXPECT_EQ(FormatModifiedCell(std::nullopt), "");
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(TypeTable, ExtensionsMapCaseInsensitively) {
    const struct {
        const char* name;
        const char* upper;
        AudioType type;
    } cases[] = {
        {"song.ogg", "OGG", AUDIO_OGG_VORBIS}, {"Song.Ogg", "OGG", AUDIO_OGG_VORBIS},
        {"a.b.mp3", "MP3", AUDIO_MP3},         {"noext", "NOEXT", AUDIO_UNKNOWN},
        {"clip.wav", "WAV", AUDIO_UNKNOWN},    {"trailing.", "", AUDIO_UNKNOWN},
        {"ünï.ogg", "OGG", AUDIO_OGG_VORBIS},  {"x.oggé", "OGGé", AUDIO_UNKNOWN},
        {"song.oga", "OGA", AUDIO_OGG_VORBIS}, {"Song.OGA", "OGA", AUDIO_OGG_VORBIS},
    };
    // UpperExtension takes the text after the last dot, uppercased. With no dot it gives the whole
    // name, and with a trailing dot it gives an empty string. Non-ASCII letters are kept as they
    // are, so OGGé is not Ogg, and WAV has no entry.
    for (const auto& c : cases) {
        EXPECT_EQ(UpperExtension(c.name), c.upper) << c.name;
        EXPECT_EQ(AudioTypeFromExtension(UpperExtension(c.name)), c.type) << c.name;
    }
}
