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

} // namespace tavora
