#pragma once

#include "controls/ReportCtrl.h"

#include <cstdint>
#include <vector>

namespace tavora::controls {

// The selection and focus of every row, read from the selection model at once.
struct CReportCtrl::RowStates {
    std::vector<uint8_t> selected;
    int focused = -1;
};

} // namespace tavora::controls
