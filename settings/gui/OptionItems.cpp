/*
 * Supplies the texts of the options dialog's lists. Each is built once, on first call, into a
 * function-local static and returned by reference, so a caller may keep the reference as long as
 * the program runs. Order matters more than wording: each text sits at the index the dialog maps
 * to a table entry or a stored value.
 */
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
    // Built from kBitrateTable in its order, so item i names entry i; "%4d" pads each rate to four
    // places, so a two-digit rate gets two leading blanks and the numbers line up in the list.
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

const std::vector<std::string>& SoundItemTexts() {
    static const std::vector<std::string> items = {
        " Voice band, 100 Hz to 7 kHz (Standard)",
        " Full range (Music)",
    };
    return items;
}

const std::vector<std::string>& LaneItemTexts() {
    // Index 0 is the automatic choice and index n, for n from 1 to kMaxLanes, reads n, so the list
    // holds kMaxLanes + 1 items and an item's index equals the lane count it stands for.
    static const std::vector<std::string> items = [] {
        std::vector<std::string> texts = {" Automatic (one per processor)"};
        for (int lanes = 1; lanes <= kMaxLanes; ++lanes)
            texts.push_back(" " + std::to_string(lanes));
        return texts;
    }();
    return items;
}

const std::vector<std::string>& OnErrorItemTexts() {
    static const std::vector<std::string> items = {
        " Stop converting",
        " Go on with the next file",
    };
    return items;
}

const std::vector<std::string>& ExistingItemTexts() {
    static const std::vector<std::string> items = {
        " Add a number to the new name",
        " Skip the file if its MP3 is complete",
    };
    return items;
}

} // namespace tavora
