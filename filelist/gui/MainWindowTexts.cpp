/*
 * Builds the main window's status-bar texts and its command prompts. Both summaries share
 * SplitSeconds and write into a 160-byte buffer with snprintf, which cuts off any longer text.
 */
#include "filelist/gui/MainWindowTexts.h"

#include "filelist/gui/MainWindowIds.h"

#include <cstdio>

namespace tavora::filelist {
namespace {

// Whole seconds split into hours, minutes and seconds, all unsigned. A negative
// total (rounding after removals) counts as none.
struct Hms {
    unsigned h, m, s;
};
// Drops the fraction: 3725.9 s gives whole 3725, so 1 h, 2 m, 5 s. Hours do not wrap, so 90000 s
// shows as 25:00:00. A NaN fails the test and counts as none.
Hms SplitSeconds(double seconds) {
    const unsigned whole = seconds > 0 ? static_cast<unsigned>(seconds) : 0u;
    return {whole / 3600, whole % 3600 / 60, whole % 60};
}

} // namespace

const char* CommandPrompt(int command) {
    // Any id not listed here, IDM_ABOUTBOX included, gives null.
    switch (command) {
    case ID_ADD_FILES:
        return "Add audio files to the current file list";
    case ID_ADD_FOLDER:
        return "Add a folder of audio files to the current file list";
    case ID_CONVERT_ALL:
        return "Convert the files in the list";
    case ID_CONVERT_SELECTED:
        return "Convert the selected files";
    case ID_OPTIONS:
        return "Open the option dialog";
    case ID_APP_ABOUT:
        return "About Tavora";
    case ID_FILE_OPEN:
        return "Open the selected file";
    case ID_FILE_PROPERTIES:
        return "Show the selected file properties";
    case ID_FILE_RENAME:
        return "Rename the selected file";
    case ID_REMOVE_SELECTED:
        return "Remove selected files from the current file list";
    case ID_REMOVE_ALL:
        return "Remove all files ";
    case ID_SELECT_ALL:
        return "Select all files in the current file list";
    case ID_APP_EXIT:
        return "Exit Tavora";
    default:
        return nullptr;
    }
}

std::string FileTotalsText(const FileTotals& totals) {
    // No files give the fixed text, whatever size and duration hold.
    if (totals.fileCount == 0)
        return "No file";
    const Hms t = SplitSeconds(totals.totalDuration);
    char text[160];
    // For example, 3 files, 12.5 MB and 3725 s give "3 file(s)   12.50 MB   01:02:05".
    std::snprintf(text, sizeof text, "%d file(s)   %.2f MB   %02u:%02u:%02u", totals.fileCount,
                  totals.totalSize, t.h, t.m, t.s);
    return text;
}

std::string SelectionSummaryText(int count, double size, double duration) {
    // A zero count gives the fixed text, ignoring size and duration.
    if (count == 0)
        return "No file selected";
    const Hms t = SplitSeconds(duration);
    char text[160];
    std::snprintf(text, sizeof text, "%d file(s) selected, %.2f MB   %02u:%02u:%02u", count, size,
                  t.h, t.m, t.s);
    return text;
}

} // namespace tavora::filelist
