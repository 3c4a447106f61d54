// Resource ids of VeyraConf.exe. Kept apart from Veyra's: the two programs
// share the settings file, not their resources.
#pragma once

// Dialogs
#define IDD_VEYRACONF_DIALOG     102
#define IDD_COLOR_SEL            129

// Icons and images
#define IDR_CONF_MAINFRAME       128
#define IDB_CONF_PICTURE         130

// The preferences dialog
#define IDC_APPLY                3
#define IDC_COLOR_LIST           1000
#define IDC_CONF_PICTURE         1003
#define IDC_SINGLE_INSTANCE      1004
#define IDC_GRAPH_COLORS_LABEL   1005
#define IDC_DOUBLE_CLICK_HINT    1006

// The colour selection dialog
#define IDC_COLOR_BOX            1001
#define IDC_EDIT_ALPHA           1002
#define IDC_EDIT_RED             1003
#define IDC_EDIT_GREEN           1004
#define IDC_EDIT_BLUE            1005
#define IDC_COLOR_LABELS         1006
