#pragma once

#include "filelist/FileTotals.h"

#include <string>

namespace tavora::filelist {

// "No file" for an empty list, else "%d file(s)   %.2f MB   %02d:%02d:%02d".
std::string FileTotalsText(const FileTotals& totals);
// "No file selected" when count is 0, else
// "%d file(s) selected, %.2f MB   %02d:%02d:%02d".
std::string SelectionSummaryText(int count, double size, double duration);

} // namespace tavora::filelist
