/*
 * Derives output parameters from the user's table indices and keeps those indices inside their
 * tables. ResolveOutputRate and BitrateKbps fall back to the default index when an index is out of
 * range. ReplaceInvalidValues instead rewrites bad fields, so later reads find them valid.
 * SettingsSummaryText formats the current choices for display, and g_settings holds the shared
 * record.
 */
#include "settings/EncoderSettings.h"

#include <cstdio>

namespace tavora {

bool ValidBitrateIndex(int index) {
    return index >= 0 && index < static_cast<int>(kBitrateTable.size());
}
bool ValidFrequencyIndex(int index) {
    return index >= 0 && index < static_cast<int>(kFrequencyTable.size());
}
bool ValidChannelMode(int mode) {
    return mode >= CHANNELS_AUTOMATIC && mode <= CHANNELS_STEREO;
}

uint32_t EncoderSettings::ResolveOutputRate(uint32_t sourceRate) const {
    const int index = ValidFrequencyIndex(frequencyIndex) ? frequencyIndex : kDefaultFrequencyIndex;
    // Index 0 is the automatic entry (rate 0), so the search starts at 1 and takes the first rate
    // at or above the source: 20000 Hz gives 22050, and 48000 Hz passes every entry and gets
    // 44100.
    if (index != 0)
        return kFrequencyTable[index];
    for (size_t i = 1; i < kFrequencyTable.size(); ++i)
        if (kFrequencyTable[i] >= sourceRate)
            return kFrequencyTable[i];
    return 44100;
}

uint32_t EncoderSettings::ResolveOutputChannels(uint32_t sourceChannels) const {
    switch (channelMode) {
    case CHANNELS_AUTOMATIC:
        // Automatic keeps 0 or 1 channels as they are and caps everything else at two, so a
        // 6-channel source becomes stereo.
        return sourceChannels < 2 ? sourceChannels : 2;
    case CHANNELS_MONO:
        return 1;
    // Stereo and any out-of-range mode both give 2.
    default:
        return 2;
    }
}

int EncoderSettings::BitrateKbps() const {
    return kBitrateTable[ValidBitrateIndex(bitrateIndex) ? bitrateIndex : kDefaultBitrateIndex];
}

void EncoderSettings::ReplaceInvalidValues() {
    if (!ValidBitrateIndex(bitrateIndex))
        bitrateIndex = kDefaultBitrateIndex;
    if (!ValidFrequencyIndex(frequencyIndex))
        frequencyIndex = kDefaultFrequencyIndex;
    if (!ValidChannelMode(channelMode))
        channelMode = kDefaultChannelMode;
    // Each flag field accepts only 0 or 1; any other value gets the fallback given at its call.
    const auto flag = [](int16_t& value, int16_t fallback) {
        if (value != 0 && value != 1)
            value = fallback;
    };
    flag(sound, kSoundVoiceBand);
    flag(onError, kOnErrorStop);
    flag(verify, 1);
    flag(existing, kExistingNumber);
    flag(keepFolders, 0);
    if (lanes < kLanesAutomatic || lanes > kMaxLanes)
        lanes = kLanesAutomatic;
}

std::string OutputExtension(int audioType) {
    switch (audioType) {
    case AUDIO_OGG_VORBIS:
        return "ogg";
    case AUDIO_MP3:
        return "mp3";
    default:
        return "";
    }
}

std::string SettingsSummaryText(const EncoderSettings& s) {
    if (s.outputFormat != AUDIO_MP3)
        return "";
    std::string text = "MP3:  ";
    char buffer[64];
    // An out-of-range index shows as automatic (index 0), which matches ResolveOutputRate because
    // the default frequency index is also 0.
    const int index = ValidFrequencyIndex(s.frequencyIndex) ? s.frequencyIndex : 0;
    // %5u pads the rate to five columns, e.g. "CBR 128 kbps;  8000 Hz;", so summaries line up.
    if (index != 0)
        std::snprintf(buffer, sizeof buffer, "CBR %3d kbps; %5u Hz;", s.BitrateKbps(),
                      kFrequencyTable[index]);
    else
        std::snprintf(buffer, sizeof buffer, "CBR %3d kbps; Automatic Frequency;", s.BitrateKbps());
    text += buffer;
    switch (s.channelMode) {
    case CHANNELS_AUTOMATIC:
        text += " Automatic Channel;";
        break;
    case CHANNELS_MONO:
        text += " Mono;";
        break;
    case CHANNELS_STEREO:
        text += " Stereo;";
        break;
    // An invalid mode adds no channel text.
    default:
        break;
    }
    // The voice band is the standard and goes unnamed.
    if (s.sound == kSoundFullRange)
        text += " Full Range;";
    return text;
}

EncoderSettings& g_settings() {
    // A function-local static is built on first use, so it does not depend on the order in which
    // other files' globals are initialised.
    static EncoderSettings settings;
    return settings;
}

} // namespace tavora
