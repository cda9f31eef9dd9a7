/*
 * Tests the encoder settings. It checks how stored indexes turn into output rate, channels,
 * bitrate and summary text, and how the settings file is created, loaded, saved and reported on
 * failure. The fixture points HOME and XDG_CONFIG_HOME into a temporary folder, so
 * SettingsFilePath and DataFolderPath resolve inside it, and it restores HOME afterwards. File
 * tests write raw INI text with WriteIni, call LoadSettings or SaveSettings, and then compare
 * either the fields or the exact file text. ScopedMessageResponder collects message boxes, so
 * tests can check their texts, icons and captions.
 */
#include "platform/IniFile.h"
#include "platform/Instance.h"
#include "platform/MessageBox.h"
#include "settings/EncoderSettings.h"
#include "settings/SettingsFile.h"
#include "tests/support/OggFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

using namespace tavora;
using tavora::platform::ScopedMessageResponder;
using tavora::testing::ReadText;
using tavora::testing::TempFolder;
using tavora::testing::WriteText;

namespace {

// Each test gets its own home and application data folder.
struct SettingsFixture : ::testing::Test {
    // This temporary folder becomes HOME for the length of one test.
    TempFolder home;
    // HOME is read when the fixture is constructed, before SetUp changes it; an unset HOME is kept
    // as an empty string.
    std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    void SetUp() override {
        // The third argument 1 overwrites any value already set.
        setenv("HOME", home.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home.Path() + "/config").c_str(), 1);
    }
    void TearDown() override {
        setenv("HOME", oldHome.c_str(), 1);
        // XDG_CONFIG_HOME is removed rather than restored, whatever it held before the test.
        unsetenv("XDG_CONFIG_HOME");
    }
    std::string Ini() const { return SettingsFilePath(); }
    void WriteIni(const std::string& text) {
        // create_directories also succeeds when the folder already exists, so WriteIni can be
        // called many times within one test.
        std::filesystem::create_directories(DataFolderPath());
        // An ASSERT inside a void helper returns only from the helper, and the calling test
        // carries on.
        ASSERT_TRUE(WriteText(Ini(), text));
    }
};

} // namespace

// With the default index, the rate is the first table rate at or above the source, and none is
// higher than 44100. So 44056 rises to 44100, 6000 and 1 rise to 8000, and 48000 and 96000 fall to
// 44100.
TEST(EncoderSettings, AutomaticRateTakesTheFirstTableRateNotBelowTheSource) {
    EncoderSettings s;
    const std::pair<uint32_t, uint32_t> cases[] = {
        {8000, 8000},   {11025, 11025}, {12000, 12000}, {16000, 16000}, {22050, 22050},
        {24000, 24000}, {32000, 32000}, {44100, 44100}, {44056, 44100}, {48000, 44100},
        {96000, 44100}, {6000, 8000},   {7000, 8000},   {1, 8000},
    };
    for (auto [source, target] : cases)
        EXPECT_EQ(s.ResolveOutputRate(source), target) << source;
    // A nonzero index forces a fixed rate whatever the source: index 3 gives 12000 Hz even for a
    // 48000 Hz source.
    s.frequencyIndex = 3;
    EXPECT_EQ(s.ResolveOutputRate(48000), 12000u);
}

TEST(EncoderSettings, ChannelRules) {
    struct Case {
        int16_t mode;
        uint32_t source, target;
    } cases[] = {{0, 1, 1}, {0, 2, 2}, {0, 6, 2}, {1, 2, 1}, {1, 6, 1}, {2, 1, 2}, {2, 6, 2}};
    for (const auto& c : cases) {
        EncoderSettings s;
        s.channelMode = c.mode;
        EXPECT_EQ(s.ResolveOutputChannels(c.source), c.target) << c.mode << "/" << c.source;
    }
}

// The cases fix the summary format. The bitrate is padded to three columns and the rate to five,
// and index 0 reads as Automatic. Channel mode 7 leaves out the channel part, and kSoundFullRange
// appends "Full Range;".
TEST(EncoderSettings, SummaryTexts) {
    struct Case {
        int16_t bits, freq, channels, sound;
        const char* text;
    } cases[] = {
        {11, 0, 0, kSoundVoiceBand, "MP3:  CBR 128 kbps; Automatic Frequency; Automatic Channel;"},
        {0, 1, 1, kSoundVoiceBand, "MP3:  CBR   8 kbps;  8000 Hz; Mono;"},
        {0, 3, 2, kSoundVoiceBand, "MP3:  CBR   8 kbps; 12000 Hz; Stereo;"},
        {16, 8, 7, kSoundVoiceBand, "MP3:  CBR 320 kbps; 44100 Hz;"},
        {11, 0, 0, kSoundFullRange,
         "MP3:  CBR 128 kbps; Automatic Frequency; Automatic Channel; Full Range;"},
        {16, 8, 2, kSoundFullRange, "MP3:  CBR 320 kbps; 44100 Hz; Stereo; Full Range;"},
        {16, 8, 7, kSoundFullRange, "MP3:  CBR 320 kbps; 44100 Hz; Full Range;"},
    };
    for (const auto& c : cases) {
        EncoderSettings s;
        s.bitrateIndex = c.bits;
        s.frequencyIndex = c.freq;
        s.channelMode = c.channels;
        s.sound = c.sound;
        EXPECT_EQ(SettingsSummaryText(s), c.text);
    }
    // An Ogg Vorbis setting gives an empty summary.
    EncoderSettings ogg;
    ogg.outputFormat = AUDIO_OGG_VORBIS;
    EXPECT_EQ(SettingsSummaryText(ogg), "");
}

TEST(EncoderSettings, TablesAndExtensions) {
    EncoderSettings s;
    // A default EncoderSettings has bitrate index 11, which gives 128 kbps; index 0 gives 8 and
    // index 16 gives 320.
    EXPECT_EQ(s.BitrateKbps(), 128);
    s.bitrateIndex = 0;
    EXPECT_EQ(s.BitrateKbps(), 8);
    s.bitrateIndex = 16;
    EXPECT_EQ(s.BitrateKbps(), 320);
    EXPECT_EQ(OutputExtension(AUDIO_MP3), "mp3");
    EXPECT_EQ(OutputExtension(AUDIO_OGG_VORBIS), "ogg");
    EXPECT_EQ(OutputExtension(AUDIO_UNKNOWN), "");
    // A format value outside the known ones, such as 9, gets no extension, like AUDIO_UNKNOWN.
    EXPECT_EQ(OutputExtension(9), "");
}

// EnsureSettingsFile only creates an empty file. SaveSettings then fills it in the section order
// OUTPUT, MP3, TASK, and no box appears on success.
TEST_F(SettingsFixture, FirstStartCreatesFolderAndEmptyFileThenCloseWritesDefaults) {
    ScopedMessageResponder boxes;
    EncoderSettings s;
    s.outputFolder = DefaultOutputFolder();
    EXPECT_EQ(s.outputFolder, home.Path() + "/Music/");
    ASSERT_TRUE(EnsureDataFolder());
    EnsureSettingsFile(s);
    ASSERT_TRUE(std::filesystem::exists(Ini()));
    EXPECT_EQ(std::filesystem::file_size(Ini()), 0u);
    EXPECT_EQ(SettingsSummaryText(s),
              "MP3:  CBR 128 kbps; Automatic Frequency; Automatic Channel;");

    ASSERT_TRUE(SaveSettings(s));
    EXPECT_EQ(ReadText(Ini()), "[OUTPUT]\nDesDir=" + home.Path() +
                                   "/Music/\nExisting=0\nKeepFolders=0\n[MP3]\nLameBits=11\n"
                                   "LameChannel=0\nFreq=0\nSound=0\n[TASK]\nLanes=0\nOnError=0\n"
                                   "Verify=1\n");
    EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(SettingsFixture, LoadTakesDefaultsForMissingKeysAndValuesVerbatim) {
    // With only Freq=8 present, every other field takes its default, and index 8 forces 44100 Hz
    // even for a 22050 Hz source.
    WriteIni("[MP3]\nFreq=8\n");
    EncoderSettings s;
    ASSERT_TRUE(LoadSettings(s));
    EXPECT_EQ(s.ResolveOutputRate(22050), 44100u);
    EXPECT_EQ(s.BitrateKbps(), 128);
    EXPECT_EQ(s.channelMode, CHANNELS_AUTOMATIC);
    EXPECT_EQ(s.outputFolder, DefaultOutputFolder());

    // Section and key names match regardless of case, and the value is taken exactly as written,
    // including spaces, backslashes, '=' and non-ASCII bytes.
    WriteIni("[output]\ndesdir=/srv/Mü sic\\x=y\n[mp3]\nlamebits=3\n");
    ASSERT_TRUE(LoadSettings(s));
    EXPECT_EQ(s.outputFolder, "/srv/Mü sic\\x=y"); // no trailing "/" added, nothing escaped
    EXPECT_EQ(s.bitrateIndex, 3);

    // A 1500-character folder value is cut to 1023 characters.
    WriteIni("[OUTPUT]\nDesDir=/" + std::string(1500, 'd') + "\n");
    ASSERT_TRUE(LoadSettings(s));
    EXPECT_EQ(s.outputFolder.size(), 1023u);
}

TEST_F(SettingsFixture, OutOfRangeValuesBecomeDefaults) {
    struct Case {
        const char* text;
        int16_t bits, freq, channels;
    } cases[] = {
        {"LameBits=99\nFreq=-3\nLameChannel=abc\n", 11, 0, 0},
        {"LameBits=-1\nFreq=9\nLameChannel=3\n", 11, 0, 0},
        {"LameBits=65547\nFreq=65544\nLameChannel=-65535\n", 11, 0,
         0}, // would wrap into range as int16
        {"LameBits=16\nFreq=8\nLameChannel=2\n", 16, 8, 2},
        {"LameBits= 5 \nFreq=2x\nLameChannel=+1\n", 5, 0, 1}, // "2x" is no number
        {"LameBits=abc\nFreq=\nLameChannel=1.5\n", 11, 0, 0},
        {"LameBits=0x10\nFreq=\"3\"\nLameChannel=- 1\n", 11, 3, 0},
    };
    for (const auto& c : cases) {
        WriteIni(std::string("[MP3]\n") + c.text);
        EncoderSettings s;
        // bitrateIndex starts at 1 rather than the default 11, so a result of 11 shows that the
        // loader wrote the default instead of leaving the field alone.
        s.bitrateIndex = 1;
        ASSERT_TRUE(LoadSettings(s));
        EXPECT_EQ(s.bitrateIndex, c.bits) << c.text;
        EXPECT_EQ(s.frequencyIndex, c.freq) << c.text;
        EXPECT_EQ(s.channelMode, c.channels) << c.text;
    }
}

TEST_F(SettingsFixture, ConversionKeysRoundTripAndDamagedValuesGiveTheirDefaults) {
    struct Key {
        const char* section;
        const char* name;
        // A member pointer for each key lets one loop cover all six int16_t fields.
        int16_t EncoderSettings::*field;
        int16_t fallback, highest;
    } keys[] = {
        {"MP3", "Sound", &EncoderSettings::sound, 0, 1},
        {"TASK", "Lanes", &EncoderSettings::lanes, 0, 16},
        {"TASK", "OnError", &EncoderSettings::onError, 0, 1},
        {"TASK", "Verify", &EncoderSettings::verify, 1, 1},
        {"OUTPUT", "Existing", &EncoderSettings::existing, 0, 1},
        {"OUTPUT", "KeepFolders", &EncoderSettings::keepFolders, 0, 1},
    };
    for (const auto& key : keys) {
        const std::string head = std::string("[") + key.section + "]\n" + key.name + "=";
        // Every value the key accepts is read back as written, blanks around it aside.
        for (int v = 0; v <= key.highest; ++v) {
            WriteIni(head + " " + std::to_string(v) + "\t\n");
            EncoderSettings s;
            ASSERT_TRUE(LoadSettings(s));
            EXPECT_EQ(s.*key.field, v) << key.name;
            // Saving and then loading again must give back the same value, so the writer emits a
            // form that the reader accepts.
            ASSERT_TRUE(SaveSettings(s));
            EncoderSettings again;
            ASSERT_TRUE(LoadSettings(again));
            EXPECT_EQ(again.*key.field, v) << key.name;
        }
        const std::string damagedValues[] = {
            "", "abc", "1x", "x1", "-1", std::to_string(key.highest + 1), "99999999999", "1 1"};
        for (const auto& damaged : damagedValues) {
            WriteIni(head + damaged + "\n");
            EncoderSettings s;
            s.*key.field = 7; // a value no key uses, so a missed read shows
            ASSERT_TRUE(LoadSettings(s));
            // Each damaged value yields the key's fallback, never the marker that was there
            // before.
            EXPECT_EQ(s.*key.field, key.fallback) << key.name << "=" << damaged;
        }
    }
    // Missing keys keep the old program's behaviour.
    WriteIni("");
    EncoderSettings s;
    ASSERT_TRUE(LoadSettings(s));
    EXPECT_EQ(s.sound, kSoundVoiceBand);
    EXPECT_EQ(s.lanes, kLanesAutomatic);
    EXPECT_EQ(s.onError, kOnErrorStop);
    EXPECT_EQ(s.verify, 1);
    EXPECT_EQ(s.existing, kExistingNumber);
    EXPECT_EQ(s.keepFolders, 0);
}

TEST_F(SettingsFixture, AnEmptyOrRelativeOutputFolderGivesTheDefault) {
    // Blank, relative and tilde-prefixed folders are replaced by the default rather than kept; the
    // absolute path below is kept as written, with no trailing slash added.
    for (const char* folder : {"", "  ", "Music/out", "./out", "~/Music"}) {
        WriteIni(std::string("[OUTPUT]\nDesDir=") + folder + "\n");
        EncoderSettings s;
        s.outputFolder = "/before/";
        ASSERT_TRUE(LoadSettings(s));
        EXPECT_EQ(s.outputFolder, DefaultOutputFolder()) << "'" << folder << "'";
    }
    WriteIni("[OUTPUT]\nDesDir=/srv/out\n");
    EncoderSettings s;
    ASSERT_TRUE(LoadSettings(s));
    EXPECT_EQ(s.outputFolder, "/srv/out");
}

TEST_F(SettingsFixture, SaveKeepsForeignContentAndRewritesKnownKeys) {
    // Saving rewrites known keys in place and keeps comments, unknown sections and unknown keys.
    // Missing keys are appended to the matching section, found regardless of case, and missing
    // sections are added at the end of the file.
    WriteIni("; my notes\n[Extra]\nk=v\n[mp3]\nFreq=1\nOther=keep\n");
    EncoderSettings s;
    s.outputFolder = "/out/";
    s.frequencyIndex = 5;
    ASSERT_TRUE(SaveSettings(s));
    EXPECT_EQ(ReadText(Ini()), "; my notes\n[Extra]\nk=v\n[mp3]\nFreq=5\nOther=keep\nLameBits=11\n"
                               "LameChannel=0\nSound=0\n[OUTPUT]\nDesDir=/out/\nExisting=0\n"
                               "KeepFolders=0\n[TASK]\nLanes=0\nOnError=0\nVerify=1\n");
}

TEST_F(SettingsFixture, AFolderWithALineBreakIsNeverWritten) {
    WriteIni("[OUTPUT]\nDesDir=/kept/\n");
    ScopedMessageResponder boxes;
    // A '\n' or '\r' in the folder would otherwise add lines, such as a new [MP3] section.
    // SaveSettings refuses it, leaves the file unchanged and shows one error box per attempt.
    for (const char* folder : {"/out/\n[MP3]\nLameBits=0\n", "/out\r/"}) {
        EncoderSettings s;
        s.outputFolder = folder;
        EXPECT_FALSE(SaveSettings(s));
        EXPECT_EQ(ReadText(Ini()), "[OUTPUT]\nDesDir=/kept/\n");
    }
    EXPECT_EQ(boxes->Texts(),
              (std::vector<std::string>(2, "An error occurred while saving settings!")));
    // errno is cleared first, so the EINVAL check shows that WriteIniString set it.
    errno = 0;
    EXPECT_FALSE(platform::WriteIniString(Ini(), "OUTPUT", "DesDir", "a\nb"));
    EXPECT_EQ(errno, EINVAL);
    // A line break in the section name is refused too, though errno is not checked for it.
    EXPECT_FALSE(platform::WriteIniString(Ini(), "OUT\nPUT", "DesDir", "a"));
    EXPECT_EQ(ReadText(Ini()), "[OUTPUT]\nDesDir=/kept/\n");
}

TEST_F(SettingsFixture, FailuresShowTheirBoxes) {
    ScopedMessageResponder boxes;
    // The data folder's parent is a file: nothing can be created or written below it.
    ASSERT_TRUE(WriteText(home.Path() + "/config", "not a folder"));
    // EnsureDataFolder and SaveSettings both fail, and each shows its own box in call order.
    EXPECT_FALSE(EnsureDataFolder());
    EncoderSettings s;
    EXPECT_FALSE(SaveSettings(s));
    ASSERT_EQ(boxes->Count(), 2u);
    EXPECT_EQ(boxes->Texts()[0], "Fail to create folder " + DataFolderPath() + " !!");
    EXPECT_EQ(boxes->Texts()[1], "An error occurred while saving settings!");
    // The save box carries the error icon, and the folder box carries the instance name as its
    // caption.
    EXPECT_EQ(boxes->Boxes()[1].icon, platform::MsgIcon::Error);
    EXPECT_EQ(boxes->Boxes()[0].caption, platform::InstanceName());

    // A settings "file" that cannot be read: defaults stay, the box says why.
    std::filesystem::remove(home.Path() + "/config");
    // create_directories on the settings path also recreates the parent folders, leaving a folder
    // where the file belongs.
    std::filesystem::create_directories(Ini()); // a folder where the file should be
    // The marker 4 is not the default, and it survives the failed load, so the field is not
    // overwritten on failure.
    s.bitrateIndex = 4;
    EXPECT_FALSE(LoadSettings(s));
    EXPECT_EQ(boxes->Texts().back(), "An Error Occurred while loading settings!");
    EXPECT_EQ(s.bitrateIndex, 4);
}
