#pragma once

#include <string>
#include <vector>

namespace tavora {

// The texts of the options dialog's three lists, in the orders of the frequency,
// channel-mode and bit-rate tables, so that an item's index is its table index.
// The leading blanks line the numbers up.
const std::vector<std::string>& FrequencyItemTexts();
const std::vector<std::string>& ChannelItemTexts();
const std::vector<std::string>& BitrateItemTexts();

// The "Conversion" group's lists; an item's index is the stored value.
const std::vector<std::string>& SoundItemTexts();
const std::vector<std::string>& LaneItemTexts();
const std::vector<std::string>& OnErrorItemTexts();
const std::vector<std::string>& ExistingItemTexts();

} // namespace tavora
