#pragma once

#include <cstdint>

namespace tavora::filelist {

// Templates, controls and commands of the main window.
inline constexpr int IDD_QUIV_DIALOG = 102;
inline constexpr int IDC_FILE_LIST = 1003;
inline constexpr int IDR_ACCELERATOR = 155;
inline constexpr int IDR_LIST_MENU = 143;
// Control bars, laid out together over the range 0xE800..0xE8FF.
inline constexpr int AFX_IDW_TOOLBAR = 0xE800;
inline constexpr int AFX_IDW_STATUS_BAR = 0xE801;
inline constexpr int AFX_IDW_REBAR = 0xE804;

enum Command : int {
    ID_ADD_FILES = 32861,
    ID_ADD_FOLDER = 32900,
    ID_CONVERT_ALL = 32874,
    ID_CONVERT_SELECTED = 32873,
    ID_OPTIONS = 32875,
    ID_APP_ABOUT = 32889,
    ID_FILE_OPEN = 32780,
    ID_FILE_PROPERTIES = 32855,
    ID_FILE_RENAME = 32853,
    ID_REMOVE_SELECTED = 32788,
    ID_REMOVE_ALL = 32795,
    ID_SELECT_ALL = 32823,
    ID_APP_EXIT = 32869,
    IDM_ABOUTBOX = 16, // the system menu's About item
};

// The command's prompt (its tooltip and status text); null for an unknown id.
const char* CommandPrompt(int command);

// Timers of the main window.
inline constexpr int kRelayoutTimer = 1; // 1000 ms after the first placement change
inline constexpr int kTotalsTimer = 2;   // 100 ms after a load
inline constexpr int kRelayoutDelayMs = 1000;
inline constexpr int kTotalsDelayMs = 100;

// Status bar panes.
inline constexpr int kPaneTotals = 0;
inline constexpr int kPaneSelection = 1;
inline constexpr int kPaneSettings = 2;
inline constexpr int kStatusBarHeight = 25; // pixels at 96 dpi for an 8-point font

// The main window's entry in the profile section "Position".
inline constexpr const char* kMainWindowPlacementKey = "{08498238-9FCE-4F3C-861C-BE77C5E25FD5}";

} // namespace tavora::filelist
