#include "settings/SettingsFile.h"

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace tavora {

using namespace tavora::platform;

namespace {
constexpr const char* kOutputSection = "OUTPUT";
constexpr const char* kMp3Section = "MP3";
constexpr const char* kTaskSection = "TASK";
constexpr size_t kMaxFolderChars = 1023;

// A value is used only when it is a whole number (blanks around it and a sign
// aside) that its key accepts; anything else, "abc" or "5x" among them, gives
// the key's default instead of whatever number its first characters spell.
std::optional<long> WholeNumber(const std::string& text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (i == text.size() || text.size() - i > 9) // nine digits cannot overflow a long
        return std::nullopt;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9')
            return std::nullopt;
    return std::stol(text);
}

int16_t ReadSetting(const std::string& path, const char* section, const char* key, int16_t fallback,
                    bool (*valid)(int)) {
    const auto number = WholeNumber(ReadIniString(path, section, key, ""));
    return number && valid(static_cast<int>(*number)) ? static_cast<int16_t>(*number) : fallback;
}

bool ValidFlag(int value) {
    return value == 0 || value == 1;
}
bool ValidLanes(int value) {
    return value >= kLanesAutomatic && value <= kMaxLanes;
}
} // namespace

std::string DataFolderPath() {
    return AppDataFolder() + "/Tavora";
}

std::string SettingsFilePath() {
    return DataFolderPath() + "/Config.ini";
}

std::string DefaultOutputFolder() {
    if (auto music = MusicFolder(); !music.empty())
        return music + "/";
    if (auto desktop = DesktopFolder(); !desktop.empty())
        return desktop + "/";
    return HomeFolder() + "/Music/";
}

std::string UsableOutputFolder(std::string folder) {
    // An empty folder would fail every conversion, and a relative one would
    // write below whatever folder the program was started from.
    if (folder.empty() || folder.front() != '/')
        return DefaultOutputFolder();
    return folder;
}

bool EnsureDataFolder() {
    const std::string folder = DataFolderPath();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!FolderExists(folder)) {
        ShowMessage(nullptr, "Fail to create folder " + folder + " !!", MsgButtons::Ok,
                    MsgIcon::Exclamation);
        return false;
    }
    return true;
}

void EnsureSettingsFile(EncoderSettings& settings) {
    const std::string path = SettingsFilePath();
    if (FileExists(path)) {
        LoadSettings(settings);
        return;
    }
    std::ofstream create(path, std::ios::binary); // empty file; failure is not fatal here
}

bool LoadSettings(EncoderSettings& settings) {
    const std::string path = SettingsFilePath();
    try {
        if (FileExists(path) && (FolderExists(path) || access(path.c_str(), R_OK) != 0))
            throw std::runtime_error("settings file unreadable");
        // A hand-edited value that is not a number of its table reads as the key's default.
        settings.bitrateIndex =
            ReadSetting(path, kMp3Section, "LameBits", kDefaultBitrateIndex, ValidBitrateIndex);
        settings.channelMode =
            ReadSetting(path, kMp3Section, "LameChannel", kDefaultChannelMode, ValidChannelMode);
        settings.frequencyIndex =
            ReadSetting(path, kMp3Section, "Freq", kDefaultFrequencyIndex, ValidFrequencyIndex);
        settings.sound = ReadSetting(path, kMp3Section, "Sound", kSoundVoiceBand, ValidFlag);
        settings.lanes = ReadSetting(path, kTaskSection, "Lanes", kLanesAutomatic, ValidLanes);
        settings.onError = ReadSetting(path, kTaskSection, "OnError", kOnErrorStop, ValidFlag);
        settings.verify = ReadSetting(path, kTaskSection, "Verify", 1, ValidFlag);
        settings.existing =
            ReadSetting(path, kOutputSection, "Existing", kExistingNumber, ValidFlag);
        settings.keepFolders = ReadSetting(path, kOutputSection, "KeepFolders", 0, ValidFlag);
        settings.outputFolder = UsableOutputFolder(
            ReadIniString(path, kOutputSection, "DesDir", DefaultOutputFolder(), kMaxFolderChars));
        return true;
    } catch (const std::exception&) {
        ShowMessage(nullptr, "An Error Occurred while loading settings!", MsgButtons::Ok,
                    MsgIcon::Error);
        return false;
    }
}

bool SaveSettings(const EncoderSettings& settings) {
    const std::string path = SettingsFilePath();
    const auto number = [](int v) { return std::to_string(v); };
    // A folder with a line break would split into lines of its own: refused
    // before anything is written.
    const bool ok =
        settings.outputFolder.find_first_of("\r\n") == std::string::npos &&
        WriteIniString(path, kOutputSection, "DesDir", settings.outputFolder) &&
        WriteIniString(path, kMp3Section, "LameBits", number(settings.bitrateIndex)) &&
        WriteIniString(path, kMp3Section, "LameChannel", number(settings.channelMode)) &&
        WriteIniString(path, kMp3Section, "Freq", number(settings.frequencyIndex)) &&
        WriteIniString(path, kMp3Section, "Sound", number(settings.sound)) &&
        WriteIniString(path, kTaskSection, "Lanes", number(settings.lanes)) &&
        WriteIniString(path, kTaskSection, "OnError", number(settings.onError)) &&
        WriteIniString(path, kTaskSection, "Verify", number(settings.verify)) &&
        WriteIniString(path, kOutputSection, "Existing", number(settings.existing)) &&
        WriteIniString(path, kOutputSection, "KeepFolders", number(settings.keepFolders));
    if (!ok)
        ShowMessage(nullptr, "An error occurred while saving settings!", MsgButtons::Ok,
                    MsgIcon::Error);
    return ok;
}

} // namespace tavora
