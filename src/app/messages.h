// The program's private window messages and timer ids. The numbers are part
// of the contract with VeyraConf (kMsgReloadColors) and must not change.
#pragma once

#include "framework/win.h"

namespace veyra {

inline constexpr UINT kMsgProcessAdded = WM_USER + 100;       // 1124, lParam: record
inline constexpr UINT kMsgProcessEnded = WM_USER + 101;       // 1125, lParam: record
inline constexpr UINT kMsgToggleExpand = WM_USER + 102;       // 1126, wParam: row
inline constexpr UINT kMsgRebuildProcesses = WM_USER + 104;   // 1128
inline constexpr UINT kMsgSamplingDone = WM_USER + 105;       // 1129
inline constexpr UINT kMsgSwitchMode = WM_USER + 106;         // 1130
inline constexpr UINT kMsgAppAdded = WM_USER + 107;           // 1131, lParam: record
inline constexpr UINT kMsgHeaderSort = WM_USER + 108;         // 1132, wParam: column
inline constexpr UINT kMsgHeaderMenu = WM_USER + 109;         // 1133
inline constexpr UINT kMsgTrayIcon = WM_USER + 110;           // 1134, lParam: mouse message
inline constexpr UINT kMsgRowClicked = WM_USER + 111;         // 1135
inline constexpr UINT kMsgPeriodicUpdate = WM_USER + 112;     // 1136
inline constexpr UINT kMsgFullRefresh = WM_USER + 113;        // 1137
inline constexpr UINT kMsgToggleSummaryView = WM_USER + 114;  // 1138, wParam: asking window
inline constexpr UINT kMsgReloadColors = WM_USER + 116;       // 1140, from VeyraConf
// Sent by a view to the main window: show another tab.
inline constexpr UINT kMsgShowTab = WM_USER + 117;            // 1141, wParam: tab index
// Sent by a view to the main window: empty the search box, every row shows again.
inline constexpr UINT kMsgClearSearch = WM_USER + 118;        // 1142
// Posted to a view: lay yourself out again at the size you have when this arrives.
inline constexpr UINT kMsgRelayout = WM_USER + 119;           // 1143

inline constexpr UINT_PTR kTimerRefresh = 0;

// The window property that marks Veyra's main window for a second instance.
inline constexpr wchar_t kMainWindowProperty[] = L"QUELT_VEYRA_001";

}  // namespace veyra
