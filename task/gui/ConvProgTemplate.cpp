/*
 * Builds the progress window's dialog template: a resizable window 367 by 273 that holds two
 * progress groups, the source and destination path labels, the log and three buttons. AddGroup
 * lays out both groups alike from one set of eight label ids each. The log is a custom control
 * that the template creates as a CConvLog.
 */
#include "task/gui/ConvProgTemplate.h"

#include "task/gui/ConvLog.h"

namespace tavora::task {

using controls::ControlKind;
using controls::DialogTemplate;

namespace {

// The eight label ids of one group, each prompt before its value, so that both groups share one
// layout.
struct FigureIds {
    int donePrompt, done, speedPrompt, speed, elapsedPrompt, elapsed, etaPrompt, eta;
};

// One progress group: the bar, then Done, Speed, Elapsed and ETA in one row.
void AddGroup(DialogTemplate& t, int groupId, const char* title, int barId, const FigureIds& ids,
              int top) {
    t.Add(ControlKind::GroupBox, groupId, title, 7, top, 353, 48);
    t.Add(ControlKind::ProgressBar, barId, "", 15, top + 13, 337, 11);
    // The figure row lies under the bar, which spans top+13 to top+24.
    const int y = top + 31;
    t.Add(ControlKind::Label, ids.donePrompt, "Done:", 15, y, 26, 9);
    t.Add(ControlKind::Label, ids.done, "0.00%", 43, y, 40, 9);
    t.Add(ControlKind::Label, ids.speedPrompt, "Speed:", 103, y, 26, 9);
    t.Add(ControlKind::Label, ids.speed, "0.00x", 131, y, 40, 9);
    t.Add(ControlKind::Label, ids.elapsedPrompt, "Elapsed:", 191, y, 32, 9);
    t.Add(ControlKind::Label, ids.elapsed, "00:00:00", 225, y, 40, 9);
    t.Add(ControlKind::Label, ids.etaPrompt, "ETA:", 285, y, 22, 9);
    t.Add(ControlKind::Label, ids.eta, "00:00:00", 309, y, 40, 9);
}

} // namespace

DialogTemplate ConvProgTemplate() {
    DialogTemplate t(IDD_CONV_PROG, "", 367, 273,
                     controls::kDialogSystemMenu | controls::kDialogSizingBorder |
                         controls::kDialogMinimizeBox | controls::kDialogMaximizeBox);
    AddGroup(t, IDC_GROUP_CURRENT, "Current Progress", IDC_BAR_CURRENT,
             {IDC_DONE_CURRENT_PROMPT, IDC_DONE_CURRENT, IDC_SPEED_CURRENT_PROMPT,
              IDC_SPEED_CURRENT, IDC_ELAPSED_CURRENT_PROMPT, IDC_ELAPSED_CURRENT,
              IDC_ETA_CURRENT_PROMPT, IDC_ETA_CURRENT},
             5);
    // Top 57: the current group spans 5 to 53 (5 + 48), which leaves a 4-unit gap.
    AddGroup(t, IDC_GROUP_OVERALL, "Overall Progress", IDC_BAR_OVERALL,
             {IDC_DONE_OVERALL_PROMPT, IDC_DONE_OVERALL, IDC_SPEED_OVERALL_PROMPT,
              IDC_SPEED_OVERALL, IDC_ELAPSED_OVERALL_PROMPT, IDC_ELAPSED_OVERALL,
              IDC_ETA_OVERALL_PROMPT, IDC_ETA_OVERALL},
             57);
    // The overall group ends at 105 (57 + 48), so the path rows start at 111 and 123.
    t.Add(ControlKind::Label, IDC_SOURCE_PROMPT, "Source:", 9, 111, 44, 9);
    t.Add(ControlKind::Label, IDC_SOURCE, "", 55, 111, 305, 9);
    t.Add(ControlKind::Label, IDC_DESTINATION_PROMPT, "Destination:", 9, 123, 44, 9);
    t.Add(ControlKind::Label, IDC_DESTINATION, "", 55, 123, 305, 9);
    // The log spans 136 to 248, which leaves room for the button row at 254.
    t.AddCustom(
        IDC_LOG, 7, 136, 353, 112, [](QWidget* parent) { return new CConvLog(parent); },
        controls::kStyleBorder);
    // The buttons are 50 wide and 59 apart, covering 99 to 267, so they sit centred about 183 in
    // the 367-wide window.
    t.Add(ControlKind::PushButton, IDC_CLEAR, "Clear", 99, 254, 50, 14);
    t.Add(ControlKind::PushButton, IDC_PAUSE, "Pause", 158, 254, 50, 14);
    t.Add(ControlKind::PushButton, IDC_CANCEL, "Cancel", 217, 254, 50, 14);
    return t;
}

} // namespace tavora::task
