#pragma once

#include "controls/DialogTemplate.h"

namespace tavora::task {

// Control ids of the progress window.
enum ConvProgId : int {
    IDD_CONV_PROG = 170,
    IDC_LOG = 1003,
    IDC_GROUP_CURRENT = 1071,
    IDC_GROUP_OVERALL = 1072,
    IDC_BAR_CURRENT = 1073,
    IDC_BAR_OVERALL = 1074,
    IDC_PAUSE = 1075,
    IDC_DONE_CURRENT_PROMPT = 1076,
    IDC_DONE_OVERALL_PROMPT = 1077,
    IDC_SPEED_CURRENT_PROMPT = 1078,
    IDC_SPEED_OVERALL_PROMPT = 1079,
    IDC_DONE_CURRENT = 1080,
    IDC_DONE_OVERALL = 1081,
    IDC_SPEED_CURRENT = 1082,
    IDC_SPEED_OVERALL = 1083,
    IDC_ELAPSED_OVERALL_PROMPT = 1084,
    IDC_ELAPSED_CURRENT_PROMPT = 1085,
    IDC_ELAPSED_OVERALL = 1086,
    IDC_ELAPSED_CURRENT = 1087,
    IDC_ETA_CURRENT = 1088,
    IDC_ETA_OVERALL_PROMPT = 1089,
    IDC_ETA_CURRENT_PROMPT = 1090,
    IDC_ETA_OVERALL = 1091,
    IDC_SOURCE = 1092,
    IDC_DESTINATION = 1093,
    IDC_SOURCE_PROMPT = 1094,
    IDC_DESTINATION_PROMPT = 1095,
    IDC_CLEAR = 1096,
    // The files converting in several lanes (made in code, not in the template).
    IDC_LANES = 1097,
    IDC_CANCEL = 2,
};

// Template 170: the two progress groups, the current paths, the log and the
// Clear, Pause and Cancel buttons. The title is set at run time.
controls::DialogTemplate ConvProgTemplate();

} // namespace tavora::task
