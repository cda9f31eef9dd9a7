#include "settings/gui/OptionItems.h"

#include "settings/EncoderSettings.h"

#include <cstdio>

namespace tavora {

const std::vector<std::string>& FrequencyItemTexts() {
    static const std::vector<std::string> items = {
        " Automatic (Fastest & Optimal Way, Recommended)",
        "   8000 Hertz",
        " 11025 Hertz",
        " 12000 Hertz",
        " 16000 Hertz",
        " 22050 Hertz",
        " 24000 Hertz",
        " 32000 Hertz",
        " 44100 Hertz",
    };
    return items;
}

const std::vector<std::string>& ChannelItemTexts() {
    static const std::vector<std::string> items = {
        " Automatic (Fastest & Optimal Way, Recommended)",
        " Mono",
        " Stereo",
    };
    return items;
}

const std::vector<std::string>& BitrateItemTexts() {
    static const std::vector<std::string> items = [] {
        std::vector<std::string> texts;
        for (int kbps : kBitrateTable) {
            char text[32];
            std::snprintf(text, sizeof text, "%4d kbits per second", kbps);
            texts.emplace_back(text);
        }
        return texts;
    }();
    return items;
}

} // namespace tavora
