// Resource identifiers of Veyra.exe. Read by windres and by the C++ code, so
// this file holds plain #defines only and includes nothing.
#pragma once

#ifndef IDC_STATIC
// Static controls share -1, so none of them can be looked up by this id. The guard avoids a second
// definition where a Windows header has already made one.
#define IDC_STATIC (-1)
#endif

// ---- Icons and images: 128 must stay the first icon, it is the exe's icon ----
#define IDI_VEYRA                       128
// IDD_PERFORMANCE is 131 too. Windows finds a resource by type and id together, so an icon and a
// dialog with one number do not clash; two icons would.
#define IDI_SERVICE                     131  // every row of the Services list
#define IDI_SERVICE_HOST                148  // svchost rows, appended to the system image list
// Has to be looked up under the type name "PNG": LoadBitmap searches the standard bitmap type and
// would not find it.
#define IDB_ABOUT_LOGO                  156  // custom resource type "PNG", 246 x 34

// ---- Menus -------------------------------------------------------------------
#define IDR_MAINMENU                    129
// One menu resource holds the nine popups numbered 0 to 8 below. A popup inserted anywhere but at
// the end shifts the positions behind it, and the POPUP_CONTEXT_ values must then move with them.
#define IDR_CONTEXT                     138  // context menus, taken by popup index
// Positions start at 0 again here, so an index has a meaning only together with its menu: 2 is
// "details" in this one and "UsersList" in IDR_CONTEXT.
#define IDR_COLUMNS                     140  // header menus that choose columns
#define IDR_NOTIFY                      143  // notification-area icon menu

// Popup positions inside IDR_CONTEXT; code that takes a popup by index uses these.
#define POPUP_CONTEXT_PROCESSES         0    // "ProcessesList"
#define POPUP_CONTEXT_PERFORMANCE       1    // "Performance"
#define POPUP_CONTEXT_USERS             2    // "UsersList"
#define POPUP_CONTEXT_DETAILS           3    // "DetailsList"
#define POPUP_CONTEXT_SERVICES          4    // "ServicesList"
#define POPUP_CONTEXT_PERFORMANCE_LIST  5    // "PerformanceType"
#define POPUP_CONTEXT_TASKLIST          6    // "SimpleList"
#define POPUP_CONTEXT_WINDOW_ROW        7    // "ProcListTaskItem"
#define POPUP_CONTEXT_STARTUP           8    // "StartupList"

// Popup positions inside IDR_COLUMNS.
#define POPUP_COLUMNS_PROCESSES         0    // "processes"
#define POPUP_COLUMNS_USERS             1    // "Users"
#define POPUP_COLUMNS_DETAILS           2    // "details"

// ---- Main dialog (102): tabs, toggle and the compact task list --------------
#define IDD_MAIN                        102
// Control ids must be unique within one dialog, not across the program. Several numbers below
// serve two dialogs, such as 1011 for IDC_PERF_SPAN and IDC_END_PROCESS, so a lookup needs the
// right dialog handle.
#define IDC_TAB                         1001
#define IDC_TOGGLE                      1025
#define IDC_TASKLIST                    1028
// Windows uses the low four bits of a WM_SYSCOMMAND id itself, so an added entry needs a multiple
// of 16 below 0xF000. 16 (0x10) is the smallest that fits; 17 would be read as 16 once those bits
// are masked off.
#define ID_SYSMENU_ABOUT                16   // system-menu entry added at start-up

// ---- Main menu commands (129), shared with the notification and task-list menus
#define ID_VIEW_REFRESH                 32771
// Menu commands and control notifications both arrive as WM_COMMAND with a 16-bit id. The commands
// start above 32768 and the controls stay near 1000, so the two cannot be confused. A new command
// must stay at or below 65535.
#define ID_HELP_ABOUT                   32774
#define ID_HELP_TOPICS                  32775
// The four speeds are consecutive, 32783 to 32786, so they can be treated as one range, as
// CheckMenuRadioItem expects. Keep other commands out of it.
#define ID_SPEED_HIGH                   32783
#define ID_SPEED_NORMAL                 32784
#define ID_SPEED_LOW                    32785
#define ID_SPEED_PAUSED                 32786
#define ID_FILE_RUN                     32788
#define ID_FILE_EXIT                    32789
#define ID_OPTIONS_TOPMOST              32790
#define ID_VIEW_GROUP                   32791
#define ID_VIEW_EXPAND_ALL              32792
// Not the neighbour of ID_VIEW_EXPAND_ALL: 32793 lies between them, so neither can be computed
// from the other.
#define ID_VIEW_COLLAPSE_ALL            32794
#define ID_OPTIONS_HIDE_WHEN_MINIMIZED  32856
#define ID_OPTIONS_MINIMIZE_ON_USE      32929
#define ID_OPTIONS_SETTINGS             32940
#define ID_FILE_SAVE                    32942
#define ID_FILE_SCREENSHOT              32943

// ---- Notification-area menu (143) ---------------------------------------------
#define ID_NOTIFY_RESTORE               32927

// ---- Compact task list menu ("SimpleList") -----------------------------------
#define ID_TASKLIST_SWITCH_TO           32917
// Ending a task has a separate id in each menu: this one, ID_PROCESSES_END_TASK and
// ID_WINDOW_END_TASK. The id alone tells which menu was used, but a change to the action has to
// reach each of them.
#define ID_TASKLIST_END_TASK            32918
#define ID_TASKLIST_OPEN_LOCATION       32921
#define ID_TASKLIST_SEARCH_ONLINE       32922
#define ID_TASKLIST_PROPERTIES          32923

// ---- Processes view (135) and its menus ("ProcessesList", "ProcListTaskItem", "processes")
#define IDD_PROCESSES                   135
#define IDC_PROCESS_LIST                1000
// A button's id, sent when it is clicked; the menu entry for the same action sends
// ID_PROCESSES_END_TASK instead.
#define IDC_END_TASK                    1017
#define ID_PROCESSES_EXPAND             32869
#define ID_PROCESSES_END_TASK           32870
// Percent and values form a pair for each resource, percent first. Disk and network sit together
// at 32877 to 32880, while the memory pair is far off at 32938, so the three pairs are not one
// range.
#define ID_PROCESSES_DISK_PERCENT       32877
#define ID_PROCESSES_DISK_VALUES        32878
#define ID_PROCESSES_NETWORK_PERCENT    32879
#define ID_PROCESSES_NETWORK_VALUES     32880
#define ID_PROCESSES_OPEN_LOCATION      32882
#define ID_PROCESSES_SEARCH_ONLINE      32883
#define ID_PROCESSES_PROPERTIES         32884
#define ID_PROCESSES_GO_TO_DETAILS      32925
#define ID_PROCESSES_MEMORY_PERCENT     32938
#define ID_PROCESSES_MEMORY_VALUES      32939
// The five window commands run from 32897 to 32901 without a gap.
#define ID_WINDOW_SWITCH_TO             32897
#define ID_WINDOW_BRING_TO_FRONT        32898
#define ID_WINDOW_MINIMIZE              32899
#define ID_WINDOW_MAXIMIZE              32900
#define ID_WINDOW_END_TASK              32901
// Column 0, the name, has no toggle. Example: ID_PROCHDR_CPU is 32816, so k is 6 and the column is
// 7, whose heading is 135 + 7 = 142, IDS_PROC_COL_CPU. The order here must therefore match the
// IDS_PROC_COL_ ids.
#define ID_PROCHDR_TYPE                 32810  // 32810 + k toggles column k + 1
#define ID_PROCHDR_STATUS               32811
#define ID_PROCHDR_PUBLISHER            32812
#define ID_PROCHDR_PID                  32813
#define ID_PROCHDR_PROCESS_NAME         32814
#define ID_PROCHDR_COMMAND_LINE         32815
#define ID_PROCHDR_CPU                  32816
#define ID_PROCHDR_MEMORY               32817
#define ID_PROCHDR_DISK                 32818
// Last id the toggle formula covers: k is 9 and the column 10, with heading 145. A range test for
// column toggles has to end here.
#define ID_PROCHDR_NETWORK              32819
// Outside the toggle range, since 32825 would give k = 15 and a column that has no heading. These
// six repeat the percent and values choices of the row menu under ids of their own, so both sets
// need handling.
#define ID_PROCHDR_MEMORY_PERCENT       32825
#define ID_PROCHDR_MEMORY_VALUES        32826
#define ID_PROCHDR_DISK_PERCENT         32827
#define ID_PROCHDR_DISK_VALUES          32828
#define ID_PROCHDR_NETWORK_PERCENT      32829
#define ID_PROCHDR_NETWORK_VALUES       32830

// ---- Performance host view (131), page (134), heat grid (167) and their menus
#define IDD_PERFORMANCE                 131
#define IDD_PERFORMANCE_PAGE            134
#define IDD_HEAT_GRID                   167
#define IDC_RESOURCE_MONITOR            1023
#define IDC_PERF_TITLE                  1006
// Caption, scale, span and zero exist twice on the page. The distance between the sets is not
// constant: caption and scale are 6 apart (1007 and 1013), span and zero 4 apart (1011 and 1015).
// Use the names instead of adding an offset.
#define IDC_PERF_CAPTION                1007
#define IDC_PERF_SCALE                  1008
#define IDC_PERF_DESCRIPTION            1009
#define IDC_PERF_ITEM_LIST              1010
#define IDC_PERF_SPAN                   1011
#define IDC_PERF_ZERO                   1012
#define IDC_PERF_CAPTION2               1013
#define IDC_PERF_SCALE2                 1014
#define IDC_PERF_SPAN2                  1015
#define IDC_PERF_ZERO2                  1016
// The menu of the resource list has its own entry for this, ID_PERFLIST_SUMMARY_VIEW, and likewise
// ID_PERFLIST_COPY beside ID_PERF_COPY.
#define ID_PERF_SUMMARY_VIEW            32795
#define ID_PERF_VIEW_CPU                32797
#define ID_PERF_VIEW_MEMORY             32798
#define ID_PERF_COPY                    32799
#define ID_PERF_NETWORK_DETAILS         32800
// The three graph choices are consecutive, 32804 to 32806, with ID_PERF_KERNEL_TIMES right behind
// them. A fourth choice would not fit into the run without renumbering.
#define ID_PERF_GRAPH_OVERALL           32804
#define ID_PERF_GRAPH_LOGICAL           32805
#define ID_PERF_GRAPH_NUMA              32806
#define ID_PERF_KERNEL_TIMES            32807
#define ID_PERFLIST_SUMMARY_VIEW        32885
#define ID_PERFLIST_HIDE_GRAPHS         32886
#define ID_PERFLIST_COPY                32887
// The row formula of the disk entries must not be applied to this id: 32946 - 32945 gives row 1,
// which comes before the first disk.
#define ID_PERF_DISK_PLACEHOLDER        32946  // the "..." entry, removed when the disks are listed
// The first disk is row 2 and the second, 32948, row 3. The next id defined above is
// ID_VIEW_HISTORY at 33001, which leaves 32947 to 33000 for at most 54 disks; a further one would
// carry the id of another command.
#define ID_PERF_DISK_FIRST              32947  // disk entries are 32947, 32948, ...; row = id - 32945

// ---- Graph summary window (144) -------------------------------------------------
#define IDD_SUMMARY                     144
// Bars and values keep one order (CPU, memory, disk, network), so the value of a bar is its id +
// 4: the disk bar is 1037 and its value 1041. Keep both runs in step when adding a resource.
#define IDC_SUMMARY_CPU_BAR             1035
#define IDC_SUMMARY_MEMORY_BAR          1036
#define IDC_SUMMARY_DISK_BAR            1037
#define IDC_SUMMARY_NETWORK_BAR         1038
#define IDC_SUMMARY_CPU_VALUE           1039
#define IDC_SUMMARY_MEMORY_VALUE        1040
#define IDC_SUMMARY_DISK_VALUE          1041
#define IDC_SUMMARY_NETWORK_VALUE       1042
// GetDlgItem returns null for this id as long as the template lacks the control, so code that uses
// it has to allow for that.
#define IDC_SUMMARY_LINK                1057  // optional link text; the template has none

// ---- Details view (130) and its menus ("DetailsList", "details") -------------
#define IDD_DETAILS                     130
#define IDC_DETAILS_LIST                1016
// The button's id, while the menu entry for the same action sends ID_DETAILS_END_PROCESS.
#define IDC_END_PROCESS                 1011
#define ID_DETAILS_END_PROCESS          32777
#define ID_DETAILS_END_TREE             32779
#define ID_DETAILS_OPEN_LOCATION        32781
// The six ids run from the highest priority down to the lowest, 32859 to 32864. The priority class
// constants of Windows are separate flag values and not a matching sequence, so an id has to be
// mapped to its class and cannot be converted by arithmetic.
#define ID_PRIORITY_REALTIME            32859
#define ID_PRIORITY_HIGH                32860
#define ID_PRIORITY_ABOVE_NORMAL        32861
#define ID_PRIORITY_NORMAL              32862
#define ID_PRIORITY_BELOW_NORMAL        32863
#define ID_PRIORITY_LOW                 32864
#define ID_DETAILS_SET_AFFINITY         32865
#define ID_DETAILS_PROPERTIES           32866
#define ID_DETAILS_SEARCH_ONLINE        32867
#define ID_DETAILS_GO_TO_SERVICE        32868
// The two dump commands belong to the Details menus although their numbers lie among those of
// other views; command numbers are not grouped by view.
#define ID_DUMP_MINI                    32936
#define ID_DUMP_FULL                    32937
#define ID_DETAILHDR_HIDE_COLUMN        32854
#define ID_DETAILHDR_SELECT_COLUMNS     32855

// ---- Column selection dialog (139) ----------------------------------------------
#define IDD_SELECT_COLUMNS              139
#define IDC_COLUMN_LIST                 1022

// ---- Processor affinity dialog (142) ----------------------------------------------
#define IDD_AFFINITY                    142
// IDC_ABOUT_DONATE is 1033 as well, in the About dialog.
#define IDC_AFFINITY_LIST               1033
#define IDC_AFFINITY_TEXT               1034

// ---- Users view (133) and its menus ("UsersList", "Users") -----------------------
#define IDD_USERS                       133
#define IDC_USER_LIST                   1004
#define IDC_DISCONNECT                  1019
#define ID_USERS_EXPAND                 32894
#define ID_USERS_DISCONNECT             32895
#define ID_USERS_MANAGE_ACCOUNTS        32896
// Works like the Processes header: ID_USERHDR_MEMORY is 32836, so k is 5 and the column 6, whose
// heading is 146 + 6 = 152, IDS_USER_COL_MEMORY. Column 0, the user, has no toggle. The range
// starts directly after ID_PROCHDR_NETWORK_VALUES, so the Processes ids cannot grow upwards.
#define ID_USERHDR_ID                   32831  // 32831 + k toggles column k + 1
#define ID_USERHDR_SESSION              32832
#define ID_USERHDR_CLIENT_NAME          32833
#define ID_USERHDR_STATUS               32834
#define ID_USERHDR_CPU                  32835
#define ID_USERHDR_MEMORY               32836
#define ID_USERHDR_DISK                 32837
// End of the toggle range: k is 7 and the column 8, the last heading of the Users view.
#define ID_USERHDR_NETWORK              32838
// Not a column toggle: 32848 would give k = 17. As in the Processes header, the six ids are
// percent and values pairs for memory, disk and network.
#define ID_USERHDR_MEMORY_PERCENT       32848
#define ID_USERHDR_MEMORY_VALUES        32849
#define ID_USERHDR_DISK_PERCENT         32850
#define ID_USERHDR_DISK_VALUES          32851
#define ID_USERHDR_NETWORK_PERCENT      32852
#define ID_USERHDR_NETWORK_VALUES       32853

// ---- Services view (132) and its menu ("ServicesList") ---------------------------
#define IDD_SERVICES                    132
#define IDC_SERVICE_LIST                1003
#define IDC_OPEN_SERVICES               1027
// Start, stop and restart are consecutive, 32888 to 32890, directly after ID_PERFLIST_COPY.
#define ID_SERVICES_START               32888
#define ID_SERVICES_STOP                32889
#define ID_SERVICES_RESTART             32890
#define ID_SERVICES_OPEN_SERVICES       32891
#define ID_SERVICES_SEARCH_ONLINE       32892
#define ID_SERVICES_GO_TO_DETAILS       32893

// ---- Startup view (141) and its menu ("StartupList") ------------------------------
#define IDD_STARTUP                     141
#define IDC_STARTUP_LIST                1044
// The startup commands fill 32930 to 32934 between ID_OPTIONS_MINIMIZE_ON_USE and ID_DUMP_MINI;
// 32935 is the one number free for another in sequence.
#define ID_STARTUP_DISABLE              32930
#define ID_STARTUP_OPEN_LOCATION        32931
#define ID_STARTUP_SEARCH_ONLINE        32932
#define ID_STARTUP_PROPERTIES           32933
#define ID_STARTUP_JUMP_TO_ENTRY        32934

// ---- Property sheet pages: image (149), performance (150), modules (151),
//      handles (153), threads (168) -----------------------------------------------
#define IDD_PROP_IMAGE                  149
// Each page is a dialog of its own, and their control ids overlap, so a control must be looked up
// through the handle of its page and not through the sheet.
#define IDD_PROP_PERFORMANCE            150
#define IDD_PROP_MODULES                151
#define IDD_PROP_HANDLES                153
#define IDD_PROP_THREADS                168
#define IDC_IMAGE_PATH                  1046
#define IDC_IMAGE_COMMAND_LINE          1047
#define IDC_IMAGE_DESCRIPTION           1049
#define IDC_IMAGE_COMPANY               1050
#define IDC_IMAGE_ICON                  1051
#define IDC_IMAGE_VERSION               1052
#define IDC_IMAGE_PARENT                1053
#define IDC_IMAGE_USER                  1054
// 1052 to 1054 are also the version, parent and user fields of the image page. Code shared by both
// pages would write to the wrong field without an error if it took the other page's id.
#define IDC_PROCPERF_PRIORITY           1052
#define IDC_PROCPERF_KERNEL_TIME        1053
#define IDC_PROCPERF_USER_TIME          1054
#define IDC_PROCPERF_TOTAL_TIME         1055
#define IDC_PROCPERF_CYCLES             1056
#define IDC_PROCPERF_PRIVATE_BYTES      1057
#define IDC_PROCPERF_PEAK_PRIVATE_BYTES 1058
#define IDC_PROCPERF_VIRTUAL_SIZE       1059
#define IDC_PROCPERF_PAGE_FAULTS        1060
#define IDC_PROCPERF_WORKING_SET        1061
#define IDC_PROCPERF_PEAK_WORKING_SET   1062
#define IDC_PROCPERF_WS_PRIVATE         1063
#define IDC_PROCPERF_WS_SHAREABLE       1064
#define IDC_PROCPERF_READS              1065
#define IDC_PROCPERF_WRITES             1066
#define IDC_PROCPERF_OTHER              1067
// Modules and handles share 1045 for their lists, so code for both pages can find the list by one
// id, but the id does not tell which page it came from.
#define IDC_MODULE_LIST                 1045
#define IDC_HANDLE_LIST                 1045
// Differs from the 1045 of the other two lists and equals IDC_PROCPERF_PEAK_WORKING_SET on the
// performance page.
#define IDC_THREAD_LIST                 1062

// ---- About dialog (100) ------------------------------------------------------------
#define IDD_ABOUT                       100
#define IDC_ABOUT_HOMEPAGE              1030
#define IDC_ABOUT_FEEDBACK              1031
#define IDC_ABOUT_BUILD                 1032
#define IDC_ABOUT_DONATE                1033
#define IDC_ABOUT_VERSION               1061

// ---- String table: Details column headings, 101 + column index ---------------------
#define IDS_DETAILS_COL_FIRST           101
// Equal to IDS_DETAILS_COL_FIRST, because the name is column 0. A heading is found by adding the
// index: column 6 gives 107, the CPU heading. The sequence must stay free of gaps and in column
// order, or headings appear over the wrong columns.
#define IDS_DETAILS_COL_NAME            101
#define IDS_DETAILS_COL_TYPE            102
#define IDS_DETAILS_COL_PID             103
#define IDS_DETAILS_COL_STATUS          104
#define IDS_DETAILS_COL_USER_NAME       105
#define IDS_DETAILS_COL_SESSION_ID      106
#define IDS_DETAILS_COL_CPU             107
#define IDS_DETAILS_COL_CPU_TIME        108
#define IDS_DETAILS_COL_WORKING_SET     109
#define IDS_DETAILS_COL_PEAK_WORKING_SET 110
#define IDS_DETAILS_COL_WORKING_SET_DELTA 111
#define IDS_DETAILS_COL_PRIVATE_WS      112
#define IDS_DETAILS_COL_COMMIT_SIZE     113
#define IDS_DETAILS_COL_PAGED_POOL      114
#define IDS_DETAILS_COL_NONPAGED_POOL   115
#define IDS_DETAILS_COL_PAGE_FAULTS     116
#define IDS_DETAILS_COL_PAGE_FAULT_DELTA 117
#define IDS_DETAILS_COL_BASE_PRIORITY   118
#define IDS_DETAILS_COL_HANDLES         119
#define IDS_DETAILS_COL_THREADS         120
#define IDS_DETAILS_COL_USER_OBJECTS    121
#define IDS_DETAILS_COL_GDI_OBJECTS     122
#define IDS_DETAILS_COL_IO_READS        123
#define IDS_DETAILS_COL_IO_WRITES       124
#define IDS_DETAILS_COL_IO_OTHER        125
#define IDS_DETAILS_COL_IO_READ_BYTES   126
#define IDS_DETAILS_COL_IO_WRITE_BYTES  127
#define IDS_DETAILS_COL_IO_OTHER_BYTES  128
#define IDS_DETAILS_COL_IMAGE_PATH      129
#define IDS_DETAILS_COL_COMMAND_LINE    130
#define IDS_DETAILS_COL_UAC_VIRTUALIZATION 131
#define IDS_DETAILS_COL_DESCRIPTION     132
// Column 32, the last of 33. The next number, 134, is IDS_ABOUT_MENU, so a column appended here
// would show that text as its heading unless ids are moved.
#define IDS_DETAILS_COL_DEP             133

// ---- String table: main window --------------------------------------------------------
#define IDS_ABOUT_MENU                  134
// The spans run from the longest to the shortest, 155 to 157, and come directly after
// IDS_USER_COL_NETWORK at 154.
#define IDS_SPAN_4MIN                   155
#define IDS_SPAN_60S                    156
#define IDS_SPAN_30S                    157
#define IDS_FEWER_DETAILS               158
#define IDS_MORE_DETAILS                159
// The tab texts run from 182 to 187. 188 is free, but 189 is IDS_SERVICE_COL_FIRST, so one more
// tab text fits in sequence.
#define IDS_TAB_PROCESSES               182
#define IDS_TAB_PERFORMANCE             183
#define IDS_TAB_USERS                   184
#define IDS_TAB_DETAILS                 185
#define IDS_TAB_SERVICES                186
#define IDS_TAB_STARTUP                 187
#define IDS_TITLE                       201
// The search box of the list tabs and the note of a filtered list without rows.
#define IDS_SEARCH_CUE                  280
#define IDS_SEARCH_NO_MATCH             281
// A control id, not a string. 1080 is used by no dialog control in this list, which matters
// because the box goes with several tabs.
#define IDC_SEARCH_BOX                  1080

// ---- String table: application-wide -------------------------------------------------
#define IDS_UI_FONT                     175
#define IDS_INFO_FONT                   200
#define IDS_PROPERTIES                  250

// ---- String table: Processes view, 135 + column index, and group texts ---------------
#define IDS_PROC_COL_FIRST              135
// Same number as IDS_PROC_COL_FIRST, column 0. The eleven headings end at 145 and the Users
// headings start at 146, so a twelfth column has no number here.
#define IDS_PROC_COL_NAME               135
#define IDS_PROC_COL_TYPE               136
#define IDS_PROC_COL_STATUS             137
#define IDS_PROC_COL_PUBLISHER          138
#define IDS_PROC_COL_PID                139
#define IDS_PROC_COL_PROCESS_NAME       140
#define IDS_PROC_COL_COMMAND_LINE       141
#define IDS_PROC_COL_CPU                142
#define IDS_PROC_COL_MEMORY             143
#define IDS_PROC_COL_DISK               144
#define IDS_PROC_COL_NETWORK            145
#define IDS_EXPAND                      160
#define IDS_COLLAPSE                    161
// The group texts are consecutive, 202 to 204, in the order apps, background, Windows.
#define IDS_GROUP_APPS                  202
#define IDS_GROUP_BACKGROUND            203
#define IDS_GROUP_WINDOWS               204

// ---- String table: Users view, 146 + column index --------------------------------------
#define IDS_USER_COL_FIRST              146
#define IDS_USER_COL_USER               146
#define IDS_USER_COL_ID                 147
#define IDS_USER_COL_SESSION            148
#define IDS_USER_COL_CLIENT_NAME        149
#define IDS_USER_COL_STATUS             150
#define IDS_USER_COL_CPU                151
#define IDS_USER_COL_MEMORY             152
#define IDS_USER_COL_DISK               153
// Column 8, the last one; 155 behind it is IDS_SPAN_4MIN.
#define IDS_USER_COL_NETWORK            154

// ---- String table: confirmation boxes of ending a process or a tree --------------------
#define IDS_END_PROCESS_MESSAGE         162
#define IDS_END_PROCESS_HEADING         163
#define IDS_END_PROCESS_OK              164
// The tree texts are ordered message, OK, heading, but the process texts message, heading, OK.
// Adding 10 to a process id finds the tree message, yet swaps the other two: 163 + 10 is
// IDS_END_TREE_OK, not the heading.
#define IDS_END_TREE_MESSAGE            172
#define IDS_END_TREE_OK                 173
#define IDS_END_TREE_HEADING            174
// The box after an end that was refused: the names, then the hint.
#define IDS_END_REFUSED                 275
#define IDS_END_REFUSED_ADMIN           276

// ---- String table: Performance tab ---------------------------------------------------
#define IDS_SHOW_GRAPHS                 165
#define IDS_PERF_CPU                    176
#define IDS_PERF_MEMORY                 177
#define IDS_PERF_DISK                   178
#define IDS_PERF_ETHERNET               179
#define IDS_PERF_WIRELESS               180
#define IDS_CPU_DETAILS_LABELS          211
#define IDS_UTILIZATION_WITHIN          213
#define IDS_MEMORY_DETAILS_LABELS       226
#define IDS_DISK_DETAILS_LABELS         236
#define IDS_ADAPTER_DETAILS_LABELS      246

// ---- String table: Startup view, 167 + column index -------------------------------------
#define IDS_STARTUP_COL_FIRST           167
#define IDS_STARTUP_COL_NAME            167
#define IDS_STARTUP_COL_STATUS          168
#define IDS_STARTUP_COL_PUBLISHER       169
#define IDS_STARTUP_COL_START_TYPE      170
// Column 4, the last one; 172 behind it is IDS_END_TREE_MESSAGE.
#define IDS_STARTUP_COL_COMMAND_LINE    171

// ---- String table: Services view: columns 189 + index, states, start types -------------
#define IDS_SERVICE_COL_FIRST           189
#define IDS_SERVICE_COL_NAME            189
#define IDS_SERVICE_COL_PID             190
#define IDS_SERVICE_COL_DESCRIPTION     191
#define IDS_SERVICE_COL_STATUS          192
#define IDS_SERVICE_COL_START_TYPE      193
#define IDS_SERVICE_COL_GROUP           194
// The states follow the order of the Windows SERVICE_ constants, which count from 1, but not with
// one offset. Stopped (1) to running (4) are 259 + state, 260 to 263; 264 is skipped, and continue
// pending (5) to paused (7) are 260 + state, 265 to 267.
#define IDS_SERVICE_STOPPED             260
#define IDS_SERVICE_START_PENDING       261
#define IDS_SERVICE_STOP_PENDING        262
#define IDS_SERVICE_RUNNING             263
#define IDS_SERVICE_CONTINUE_PENDING    265
#define IDS_SERVICE_PAUSE_PENDING       266
#define IDS_SERVICE_PAUSED              267
#define IDS_SERVICE_UNKNOWN_STATE       268
// Start types do map with one offset, 269 + type: SERVICE_BOOT_START is 0 and gives 269,
// SERVICE_DISABLED is 4 and gives 273. The text for an unknown type comes right after, so any
// value above 4 must be caught before adding.
#define IDS_START_BOOT                  269
#define IDS_START_SYSTEM                270
#define IDS_START_AUTO                  271
#define IDS_START_DEMAND                272
#define IDS_START_DISABLED              273
#define IDS_START_UNKNOWN               274

// ---- Process history window (240) and its row menu (241) ------------------------------
#define IDD_HISTORY                     240
#define IDR_HISTORY                     241
// The window's controls start at 1100, above the other control ids in this list.
#define IDC_HISTORY_SPAN                1100
#define IDC_HISTORY_LIST                1101
#define IDC_HISTORY_COPY_ALL            1102
#define IDC_HISTORY_GRAPH               1103
// Marks the upper limit of the disk entries that count up from ID_PERF_DISK_FIRST; a lower number
// would take ids from them.
#define ID_VIEW_HISTORY                 33001
#define ID_HISTORY_GO_TO_DETAILS        33002
#define ID_HISTORY_OPEN_LOCATION        33003
#define ID_HISTORY_PROPERTIES           33004
#define ID_HISTORY_COPY                 33005
