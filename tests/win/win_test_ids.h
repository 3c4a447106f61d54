// Resource identifiers of the test program's own templates and menus. Read by
// windres and by the tests, so plain #defines only.
#pragma once

// A top-level dialog that hosts form views.
#define IDD_T_HOST              200
// A child form view: a push button, a static, an owner-drawn button and a
// static that no object takes over.
#define IDD_T_VIEW              201
// A modal dialog with OK (default) and Cancel.
#define IDD_T_MODAL             202
// An owner-drawn report list view, as a child form and as a top-level dialog.
#define IDD_T_OWNERDRAW_VIEW    203
#define IDD_T_OWNERDRAW_DIALOG  204
// Two property pages, captions "Alpha" and "Beta", each with a static.
#define IDD_T_PAGE_A            205
#define IDD_T_PAGE_B            206
// A template id that no resource has.
#define IDD_T_MISSING           299

#define IDC_T_BUTTON            1101
#define IDC_T_STATIC            1102
#define IDC_T_PLAIN             1103
#define IDC_T_OWNERDRAW         1104
#define IDC_T_LIST              1105

#define IDR_T_MENU              300
#define ID_T_ENABLE_TOGGLE      40001
#define ID_T_CHECK_TOGGLE       40002
#define ID_T_RADIO_A            40003
#define ID_T_RADIO_B            40004
#define ID_T_RADIO_C            40005
#define ID_T_GRAYED_NO_HANDLER  40006
#define ID_T_NO_HANDLER         40007
#define ID_T_SUB_ITEM           40008
