#include "mainwnd/veyra_dlg.h"

#include "app/veyra_app.h"
#include "framework/dpi.h"
#include "framework/resources.h"
#include "framework/slow_log.h"
#include "framework/worker.h"
#include "mainwnd/layout_math.h"
#include "app/messages.h"
#include "views/toggle_placement.h"
#include "views/tray_logic.h"
#include "mainwnd/update_speed.h"
#include "procinfo/process_info.h"
#include "app/shell_actions.h"
#include "resource.h"
#include "views/details/details_view.h"
#include "views/details/process_control.h"
#include "views/performance/mini_perf_dlg.h"
#include "views/performance/performance_view.h"
#include "views/processes/processes_view.h"
#include "views/services/services_view.h"
#include "views/startup/startup_view.h"
#include "views/users/users_view.h"
#include "views/performance/hardware_info.h"

#include <dbt.h>
#include <wtsapi32.h>

#include <algorithm>
#include <cstdio>

namespace {

using namespace veyra;

constexpr UINT_PTR kTimerThemeRefresh = 1;
constexpr DWORD kRecordGraceMs = 2000;
// A filled compact list, from the fill worker to the window.
constexpr UINT kMsgCompactFilled = WM_APP + 20;
// The first list has drawn its rows: the views left for later are made now.
constexpr UINT kMsgInitDeferredViews = WM_APP + 21;
constexpr UINT_PTR kTimerDeferredViews = 2;
// Should no list draw rows (the window starts hidden), the views left for
// later are made after this time, and before anything else uses them.
constexpr UINT kDeferredViewsLatestMs = 1500;

struct CompactTask {
    RecordRef record;
    std::wstring text;
};

// The text a task is listed under, read from its image like the list does.
std::wstring DescribeTask(const CProcessInfo& info, const CProcessRecord& record) {
    const std::wstring path = info.GetImagePath(record.handle);
    return CTaskList::TaskText(record, path.empty() ? L"" : info.GetFileVersionString(path, L"FileDescription"));
}
constexpr UINT kThemeRefreshDelayMs = 6000;
constexpr UINT kTrayIconId = 1;
const wchar_t kTrayTitle[] = L"Quelt Task Manager";
const wchar_t kNotResponding[] = L"Not Responding";


RECT ToRect(const Rect32& r) { return {r.left, r.top, r.right, r.bottom}; }
Rect32 ToRect32(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

Rect32 WindowRect32(HWND hwnd) {
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    return ToRect32(r);
}

void MoveWindowTo(HWND hwnd, const Rect32& r) {
    ::SetWindowPos(hwnd, nullptr, r.left, r.top, r.Width(), r.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

// A stored rectangle that lies on no monitor any more (a screen was removed
// or its resolution lowered) is moved to the primary work area, keeping its
// size, so the window never opens out of reach.
Rect32 OnSomeMonitor(const Rect32& stored) {
    RECT r = ToRect(stored);
    if (::MonitorFromRect(&r, MONITOR_DEFAULTTONULL)) return stored;
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return {work.left, work.top, work.left + stored.Width(), work.top + stored.Height()};
}

}  // namespace

CVeyraDlg::CVeyraDlg() : fw::Dialog(IDD_MAIN) {}
CVeyraDlg::~CVeyraDlg() = default;

bool CVeyraDlg::FullModeShown() const { return ::IsWindowVisible(tab_.hwnd()) != FALSE; }

bool CVeyraDlg::OnInitDialog() {
    CVeyraApp& app = theApp();
    app.mainWindow = hwnd_;
    ::SetPropW(hwnd_, kMainWindowProperty, reinterpret_cast<HANDLE>(1));

    tab_.AttachDlgItem(hwnd_, IDC_TAB);
    toggle_.AttachDlgItem(hwnd_, IDC_TOGGLE);
    taskList_.AttachDlgItem(hwnd_, IDC_TASKLIST);
    // The views lie on top of the tab control; it must not paint over them.
    ::SetWindowLongPtrW(tab_.hwnd(), GWL_STYLE,
                        ::GetWindowLongPtrW(tab_.hwnd(), GWL_STYLE) | WS_CLIPSIBLINGS);
    CreateViews();

    // The density the layout is made for; a move to another monitor changes it.
    dpi_ = fw::WindowDpi(hwnd_);

    // 1. System menu entry, icons, caption.
    if (HMENU sys = ::GetSystemMenu(hwnd_, FALSE)) {
        ::AppendMenuW(sys, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuW(sys, MF_STRING, kAboutSysCommand, fw::LoadStr(IDS_ABOUT_MENU).c_str());
    }
    wchar_t exePath[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, exePath, MAX_PATH);
    HICON small = nullptr;
    if (::ExtractIconExW(exePath, 0, nullptr, &small, 1) > 0 && small) smallIcon_.reset(small);
    ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(smallIcon_.get()));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));
    ::SetWindowTextW(hwnd_, fw::LoadStr(IDS_TITLE).c_str());

    // 2-3. Uptime clock, large icon, notification icon.
    ResyncUptime();
    if (app.largeProgramIcon)
        ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(app.largeProgramIcon));
    // Explorer announces a restart with this message; the icon is then gone.
    taskbarCreatedMessage_ = ::RegisterWindowMessageW(L"TaskbarCreated");
    // Run elevated, the window would never hear that from a lower-integrity
    // Explorer, nor the colour reload from a VeyraConf that is not elevated.
    ::ChangeWindowMessageFilterEx(hwnd_, taskbarCreatedMessage_, MSGFLT_ALLOW, nullptr);
    ::ChangeWindowMessageFilterEx(hwnd_, veyra::kMsgReloadColors, MSGFLT_ALLOW, nullptr);
    UpdateTrayIcon(NIM_ADD);

    // 4-5.
    ApplyTopmost();
    toggle_.isToggle = 1;
    app.toggleButton = toggle_.hwnd();
    ::SetWindowTextW(toggle_.hwnd(), fw::LoadStr(IDS_FEWER_DETAILS).c_str());

    // 6. Session changes reach the Users view through this window.
    ::WTSRegisterSessionNotification(hwnd_, NOTIFY_FOR_ALL_SESSIONS);

    // 7. Fallback row icon. Where imageres.dll is missing the call may fail
    // and leave junk behind, so only a counted, non-null icon is used.
    HICON fallback = nullptr;
    app.WaitForSystemImageList();
    if (::ExtractIconExW(L"imageres.dll", 207, nullptr, &fallback, 1) > 0 && fallback) {
        // As large as the shell's icons it stands in for.
        const int side = app.systemImageList ? fw::ImageListIconHeight(app.systemImageList)
                                             : ::GetSystemMetrics(SM_CXSMICON);
        app.fallbackIconList.reset(::ImageList_Create(side, side, ILC_COLOR32, 1, 1));
        if (app.fallbackIconList) ::ImageList_AddIcon(app.fallbackIconList.get(), fallback);
        ::DestroyIcon(fallback);
    }

    // 8. Tabs and the menu.
    const UINT tabTexts[kTabCount] = {IDS_TAB_PROCESSES, IDS_TAB_PERFORMANCE, IDS_TAB_USERS,
                                      IDS_TAB_DETAILS,   IDS_TAB_SERVICES,    IDS_TAB_STARTUP};
    for (int i = 0; i < kTabCount; ++i) tab_.InsertItem(i, fw::LoadStr(tabTexts[i]));
    app.tabControl = tab_.hwnd();
    mainMenu_ = ::GetMenu(hwnd_);
    RegisterUpdateHandlers();

    // 9. Views, in the order their data depends on each other. The Processes
    // list does not exist yet; its view stands in as the receiver.
    details_->SetReceivers(processes_->hwnd(), users_->hwnd(), hwnd_);
    processes_->SetDetailsView(details_.get());
    users_->SetDetailsView(details_.get());
    for (CTabView* view : {static_cast<CTabView*>(details_.get()),
                           static_cast<CTabView*>(processes_.get()),
                           static_cast<CTabView*>(performance_.get()),
                           static_cast<CTabView*>(services_.get()),
                           static_cast<CTabView*>(users_.get()),
                           static_cast<CTabView*>(startup_.get())})
        if (!DeferInitialize(view)) view->Initialize();

    // 10. Compact list.
    taskList_.AddExtendedStyle(LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT);
    taskList_.InsertColumn(0, L"TaskName", 100);
    taskList_.InsertColumn(1, L"Status", 0);
    taskList_.InsertColumn(2, L"Win", 0);

    // 11-12.
    for (CTabView* view : tabs_)
        ::ShowWindow(view->hwnd(), view == tabs_[kTabProcesses] ? SW_SHOW : SW_HIDE);
    app.currentView = processes_->hwnd();
    Layout();
    tab_.SetCurSel(app.settings.selectedTab);
    OnTabChange();

    // 13. The total memory, refreshed off the window thread.
    fw::StartWorker([] {
        MEMORYSTATUSEX status{sizeof status};
        if (::GlobalMemoryStatusEx(&status)) theApp().systemLoad.totalPhysicalBytes = status.ullTotalPhys;
    });
    // 14. The processor topology for the views that show it before the Performance tab.
    veyra::ReadLogicalProcessorInfo(app.systemLoad);

    // 15-17.
    initialized_ = true;
    MoveToModeRect();
    if (auto period = TimerPeriodMs(app.settings.updateInterval))
        ::SetTimer(hwnd_, kTimerRefresh, *period, nullptr);
    SetSpanLabels();
    if (app.settings.moreDetails == 1)
        EnterFullMode(false);
    else
        EnterCompactMode(false);
    return true;
}

void CVeyraDlg::CreateViews() {
    processes_ = std::make_unique<CProcessesView>();
    performance_ = std::make_unique<CPerformanceView>();
    details_ = std::make_unique<CDetailsView>();
    theApp().offerProcessList = [this](std::shared_ptr<const std::vector<veyra::ListedProcess>> list) {
        if (details_) details_->OfferProcessList(std::move(list));
    };
    services_ = std::make_unique<CServicesView>();
    startup_ = std::make_unique<CStartupView>();
    users_ = std::make_unique<CUsersView>();
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CLIPSIBLINGS;
    for (CTabView* view : {static_cast<CTabView*>(processes_.get()),
                           static_cast<CTabView*>(performance_.get()),
                           static_cast<CTabView*>(details_.get()),
                           static_cast<CTabView*>(services_.get()),
                           static_cast<CTabView*>(startup_.get()),
                           static_cast<CTabView*>(users_.get())}) {
        view->Create(hwnd_, style);
        ::SetWindowPos(view->hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    HWND users = users_->hwnd();
    ::SetWindowLongPtrW(users, GWL_EXSTYLE,
                        ::GetWindowLongPtrW(users, GWL_EXSTYLE) & ~(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE));
    tabs_ = {processes_.get(), performance_.get(), users_.get(),
             details_.get(),   services_.get(),    startup_.get()};
}

void CVeyraDlg::RegisterUpdateHandlers() {
    CVeyraApp& app = theApp();
    for (UINT id = kSpeedCommandFirst; id <= kSpeedCommandLast; ++id) {
        OnUpdateCommand(id, [&app](fw::CmdUi& ui) {
            if (CommandForInterval(app.settings.updateInterval) == static_cast<int>(ui.id()))
                ui.SetRadio(kSpeedCommandFirst, kSpeedCommandLast);
        });
    }
    OnUpdateCommand(ID_OPTIONS_TOPMOST, [&app](fw::CmdUi& ui) { ui.SetCheck(app.settings.alwaysOnTop); });
    OnUpdateCommand(ID_OPTIONS_MINIMIZE_ON_USE,
                    [&app](fw::CmdUi& ui) { ui.SetCheck(app.settings.minimizeOnUse); });
    OnUpdateCommand(ID_OPTIONS_HIDE_WHEN_MINIMIZED,
                    [&app](fw::CmdUi& ui) { ui.SetCheck(app.settings.hideWhenMinimized); });
    OnUpdateCommand(ID_VIEW_GROUP, [&app](fw::CmdUi& ui) {
        ui.Enable(app.settings.selectedTab == kTabProcesses);
        ui.SetCheck(app.settings.groupByType != 0);
    });
    auto groupsTab = [&app](fw::CmdUi& ui) {
        ui.Enable(app.settings.selectedTab == kTabProcesses || app.settings.selectedTab == kTabUsers);
    };
    OnUpdateCommand(ID_VIEW_EXPAND_ALL, groupsTab);
    OnUpdateCommand(ID_VIEW_COLLAPSE_ALL, groupsTab);
}

bool CVeyraDlg::PreTranslateMessage(MSG& msg) {
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_F5) {
        OnRefreshNow();
        return true;
    }
    // Ctrl+Tab and Ctrl+Shift+Tab walk the tabs from anywhere in the window, as in property
    // sheets; the dialog manager would only move the focus.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && (::GetKeyState(VK_CONTROL) & 0x8000) &&
        theApp().settings.moreDetails && !theApp().summaryView &&
        (msg.hwnd == hwnd_ || ::IsChild(hwnd_, msg.hwnd))) {
        const int step = (::GetKeyState(VK_SHIFT) & 0x8000) ? kTabCount - 1 : 1;
        const int next = (std::max(tab_.CurSel(), 0) + step) % kTabCount;
        tab_.SetCurSel(next);
        OnTabChange();
        return true;
    }
    if (msg.message == kMsgSamplingDone && processes_) {
        HWND view = processes_->hwnd();
        if (msg.hwnd != view && !::IsChild(view, msg.hwnd)) ::PostMessageW(view, kMsgSamplingDone, 0, 0);
        if (!theApp().settings.moreDetails) {
            taskList_.SortTasks();
            taskList_.RefreshIcons();
        }
    }
    return false;
}

bool CVeyraDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (!deferredViews_.empty() && NeedsDeferredViews(msg, wp)) InitDeferredViews();
    switch (msg) {
        case WM_COMMAND:
            if (lp == 0 || HIWORD(wp) == BN_CLICKED) {
                const UINT id = LOWORD(wp);
                if (id != IDOK && id != IDCANCEL) {
                    OnCommand(id);
                    result = 0;
                    return true;
                }
            }
            return fw::Dialog::OnMessage(msg, wp, lp, result);
        case WM_SYSCOMMAND:
            if ((wp & 0xFFF0) == kAboutSysCommand) {
                OnCommand(ID_HELP_ABOUT);
                result = 0;
                return true;
            }
            return false;
        case WM_SIZE:
            OnSize(static_cast<UINT>(wp));
            result = 0;
            return true;
        case WM_TIMER:
            OnTimer(wp);
            result = 0;
            return true;
        case WM_PAINT:
            if (::IsIconic(hwnd_)) {
                OnPaint();
                result = 0;
                return true;
            }
            if (firstPaint_) {
                firstPaint_ = false;
                if (!theApp().settings.moreDetails) {
                    // Nudging the height once makes the compact layout settle.
                    RECT r;
                    ::GetWindowRect(hwnd_, &r);
                    const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
                    ::SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top - 1, flags);
                    ::SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, flags);
                }
            }
            return false;
        case WM_QUERYDRAGICON:
            result = reinterpret_cast<LRESULT>(smallIcon_.get());
            return true;
        case WM_NOTIFY: {
            auto* hdr = reinterpret_cast<NMHDR*>(lp);
            if (hdr->hwndFrom == tab_.hwnd() && hdr->code == TCN_SELCHANGE) {
                OnTabChange();
                result = 0;
                return true;
            }
            if (hdr->hwndFrom == taskList_.hwnd() && OnTaskListNotify(*hdr)) {
                result = 0;
                return true;
            }
            return false;
        }
        case WM_DEVICECHANGE:
            if (wp == DBT_DEVICEARRIVAL) performance_->page().OnDeviceArrival();
            if (wp == DBT_DEVICEREMOVECOMPLETE) performance_->page().OnDeviceRemoval();
            result = TRUE;
            return true;
        case WM_INITMENUPOPUP:
            if (!HIWORD(lp)) UpdateMenu(reinterpret_cast<HMENU>(wp));
            result = 0;
            return true;
        case WM_CLOSE:
            OnClose();
            result = 0;
            return true;
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            if (theApp().settings.moreDetails) return false;
            result = reinterpret_cast<LRESULT>(theApp().windowBrush);
            return true;
        case WM_MEASUREITEM: {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (mis->CtlID != IDC_TASKLIST) return false;
            mis->itemHeight = static_cast<UINT>(fw::DpiScaleOf(hwnd_)(kCompactRowHeight));
            result = TRUE;
            return true;
        }
        case WM_EXITSIZEMOVE:
            if (details_)
                ::RedrawWindow(details_->hwnd(), nullptr, nullptr,
                               RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
            return false;
        case WM_DPICHANGED:
            OnDpiChanged(HIWORD(wp), *reinterpret_cast<const RECT*>(lp));
            result = 0;
            return true;
        case WM_THEMECHANGED:
            // Wait for the new theme to settle without blocking the window.
            ::SetTimer(hwnd_, kTimerThemeRefresh, kThemeRefreshDelayMs, nullptr);
            return false;
        case WM_WTSSESSION_CHANGE:
            if (users_) ::PostMessageW(users_->hwnd(), msg, wp, lp);
            return false;
        case WM_DESTROY:
            ::KillTimer(hwnd_, kTimerRefresh);
            theApp().offerProcessList = nullptr;
            ::WTSUnRegisterSessionNotification(hwnd_);
            ::RemovePropW(hwnd_, kMainWindowProperty);
            if (mainMenu_ && ::GetMenu(hwnd_) != mainMenu_) ::DestroyMenu(mainMenu_);
            return false;
        case WM_NCDESTROY: {
            ::Shell_NotifyIconW(NIM_DELETE, &tray_);
            // Repaint the notification area so no stale icon image remains.
            if (HWND tray = ::FindWindowW(L"Shell_TrayWnd", nullptr))
                if (HWND notify = ::FindWindowExW(tray, nullptr, L"TrayNotifyWnd", nullptr))
                    ::InvalidateRect(notify, nullptr, TRUE);
            theApp().mainWindow = nullptr;
            return false;
        }
        case kMsgToggleSummaryView:
            OnToggleSummaryView(wp);
            result = 0;
            return true;
        case kMsgSwitchMode:
            // The toggle is hidden in the summary view; a click queued before does nothing.
            if (theApp().summaryView) {
                result = 0;
                return true;
            }
            if (FullModeShown())
                EnterCompactMode(true);
            else
                EnterFullMode(true);
            result = 0;
            return true;
        case kMsgProcessEnded:
            OnProcessEnded(RecordRef::Adopt(reinterpret_cast<CProcessRecord*>(lp)));
            result = 0;
            return true;
        case kMsgAppAdded:
            OnAppAdded(RecordRef::Adopt(reinterpret_cast<CProcessRecord*>(lp)));
            result = 0;
            return true;
        case kMsgCompactFilled:
            OnCompactFilled(lp);
            result = 0;
            return true;
        case kMsgReloadColors:
            OnReloadColors();
            result = 0;
            return true;
        case kMsgTrayIcon:
            OnTrayMessage(lp);
            result = 0;
            return true;
        default:
            if (msg != 0 && msg == taskbarCreatedMessage_) {
                UpdateTrayIcon(NIM_ADD);
                result = 0;
                return true;
            }
            return fw::Dialog::OnMessage(msg, wp, lp, result);
    }
}

void CVeyraDlg::OnCommand(UINT id) {
    CVeyraApp& app = theApp();
    if (SpeedForCommand(static_cast<int>(id))) {
        OnSpeedCommand(id);
        return;
    }
    switch (id) {
        case ID_VIEW_REFRESH:
            OnRefreshNow();
            break;
        case ID_FILE_EXIT:
            EndDialog(IDOK);  // no close processing: live widths and a moved rectangle stay unsaved
            break;
        case ID_OPTIONS_TOPMOST:
            app.settings.alwaysOnTop = !app.settings.alwaysOnTop;
            ApplyTopmost();
            break;
        case ID_OPTIONS_MINIMIZE_ON_USE:
            app.settings.minimizeOnUse = !app.settings.minimizeOnUse;
            break;
        case ID_OPTIONS_HIDE_WHEN_MINIMIZED:
            app.settings.hideWhenMinimized = !app.settings.hideWhenMinimized;
            break;
        case ID_NOTIFY_RESTORE:
            ::ShowWindow(hwnd_, SW_SHOWNORMAL);
            ::SetForegroundWindow(hwnd_);
            break;
        case ID_VIEW_GROUP:
            if (app.settings.selectedTab == kTabProcesses) processes_->GroupByType();
            break;
        case ID_FILE_SAVE:
            if (details_) ::PostMessageW(details_->hwnd(), WM_COMMAND, ID_FILE_SAVE, 0);
            break;
        case ID_FILE_RUN:
            OnRunNewTask();
            break;
        case ID_FILE_SCREENSHOT:
            OnSaveScreenshot();
            break;
        case ID_OPTIONS_SETTINGS:
            OnSettings();
            break;
        case ID_HELP_ABOUT:
            OnAbout();
            break;
        case ID_VIEW_EXPAND_ALL:
        case ID_VIEW_COLLAPSE_ALL:
            OnExpandAll(id == ID_VIEW_EXPAND_ALL);
            break;
        case ID_TASKLIST_SWITCH_TO:
        case ID_TASKLIST_END_TASK:
        case ID_TASKLIST_OPEN_LOCATION:
        case ID_TASKLIST_SEARCH_ONLINE:
        case ID_TASKLIST_PROPERTIES:
            OnTaskListCommand(id);
            break;
        default:
            break;
    }
}

void CVeyraDlg::OnSpeedCommand(UINT id) {
    CVeyraApp& app = theApp();
    const auto speed = SpeedForCommand(static_cast<int>(id));
    ::KillTimer(hwnd_, kTimerRefresh);
    app.settings.updateInterval = speed->interval;
    if (speed->periodMs == 0) return;  // paused
    ::SetTimer(hwnd_, kTimerRefresh, speed->periodMs, nullptr);
    SetSpanLabels();
    ResyncUptime();
}

void CVeyraDlg::OnRefreshNow() {
    if (details_) ::PostMessageW(details_->hwnd(), kMsgFullRefresh, 0, 0);
    if (processes_) processes_->RefreshNow();
}

void CVeyraDlg::OnProcessEnded(RecordRef record) {
    for (CTabView* view : {static_cast<CTabView*>(processes_.get()), static_cast<CTabView*>(users_.get())})
        view->ForgetProcess(record.get());
    taskList_.RemoveTask(record->pid);
    // Whoever still holds the record keeps it alive; the table's reference
    // goes after two seconds, as late as anything may still look at it.
    fw::StartWorker([held = std::move(record)]() mutable {
        ::Sleep(kRecordGraceMs);
        held = RecordRef();
    });
}

void CVeyraDlg::ResyncUptime() { theApp().uptime = UptimeFromMilliseconds(::GetTickCount64()); }

void CVeyraDlg::SetSpanLabels() {
    const auto label = SpanLabelForInterval(theApp().settings.updateInterval);
    if (!label || !performance_) return;
    performance_->page().SetSpanText(fw::LoadStr(static_cast<UINT>(*label)));
}

void CVeyraDlg::ApplyTopmost() {
    ::SetWindowPos(hwnd_, theApp().settings.alwaysOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CVeyraDlg::MoveToModeRect() {
    const veyra::SettingsRecord& s = theApp().settings;
    MoveWindowTo(hwnd_, OnSomeMonitor(s.moreDetails == 1 ? s.detailsWindowRect : s.compactWindowRect));
}

void CVeyraDlg::StoreWindowRect() {
    veyra::SettingsRecord& s = theApp().settings;
    // The caption-less summary window is no rectangle of a mode: the one it
    // replaced is, and it comes back when the summary view ends.
    const Rect32 r = theApp().summaryView ? ToRect32(summaryRestoreRect_) : WindowRect32(hwnd_);
    (s.moreDetails ? s.detailsWindowRect : s.compactWindowRect) = r;
}

void CVeyraDlg::OnSize(UINT type) {
    if (!initialized_) return;  // the template's size is no setting
    Layout();
    CVeyraApp& app = theApp();
    switch (type) {
        case SIZE_MAXIMIZED:
            app.windowState = 1;
            break;
        case SIZE_MINIMIZED:
            app.windowState = 2;
            if (app.settings.hideWhenMinimized) ::ShowWindow(hwnd_, SW_HIDE);
            break;
        case SIZE_RESTORED:
            app.windowState = 0;
            StoreWindowRect();
            break;
        default:
            break;
    }
}

void CVeyraDlg::Layout() {
    if (!tab_.hwnd() || !processes_) return;
    CVeyraApp& app = theApp();
    RECT client;
    ::GetClientRect(hwnd_, &client);
    const int cw = client.right, ch = client.bottom;
    const int dpi = fw::WindowDpi(hwnd_);

    const Rect32 tabRect = TabControlRect(cw, ch, dpi);
    fw::PlaceControl(tab_.hwnd(), tabRect.left, tabRect.top, tabRect.Width(), tabRect.Height());
    const RECT item = tab_.ItemRect(0);
    app.viewTop = ViewTop(app.summaryView != 0, item.bottom - item.top, app.themeActive != 0, dpi);

    const Rect32 viewRect = ViewRect(cw, ch, app.viewTop);
    for (CTabView* view : tabs_)
        fw::PlaceControl(view->hwnd(), viewRect.left, viewRect.top, viewRect.Width(), viewRect.Height());
    // The client size, as the view's own size changes report it: its border
    // is not room for the list and the page.
    RECT performanceClient{};
    ::GetClientRect(performance_->hwnd(), &performanceClient);
    ::PostMessageW(performance_->hwnd(), WM_SIZE, SIZE_RESTORED,
                   MAKELPARAM(performanceClient.right, performanceClient.bottom));

    const Rect32 listRect = CompactListRect(cw, ch, dpi);
    fw::PlaceControl(taskList_.hwnd(), listRect.left, listRect.top, listRect.Width(), listRect.Height());
    RECT listClient;
    ::GetClientRect(taskList_.hwnd(), &listClient);
    taskList_.SetColumnWidth(0, CompactNameColumnWidth(listRect.Width(), listClient.bottom,
                                                       taskList_.ItemCount(),
                                                       fw::MetricForWindow(hwnd_, SM_CXVSCROLL),
                                                       fw::DpiScaleOf(hwnd_)(kCompactRowHeight), dpi));
    taskList_.SetColumnWidth(1, 0);
    taskList_.SetColumnWidth(2, 0);

    if (::GetParent(toggle_.hwnd()) == hwnd_) {
        const RECT r = ToggleButtonRect(hwnd_, toggle_.hwnd(), ch);
        ::SetWindowPos(toggle_.hwnd(), HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOACTIVATE | SWP_NOCOPYBITS);
    }
}

void CVeyraDlg::OnTabChange() {
    CVeyraApp& app = theApp();
    int index = tab_.CurSel();
    if (index < 0 || index >= kTabCount) index = kTabProcesses;
    app.settings.selectedTab = static_cast<uint8_t>(index);
    CTabView* selected = tabs_[static_cast<size_t>(index)];
    for (CTabView* view : tabs_) ::ShowWindow(view->hwnd(), view == selected ? SW_SHOW : SW_HIDE);
    ::SetParent(toggle_.hwnd(), selected->hwnd());
    RECT client;
    ::GetClientRect(selected->hwnd(), &client);
    ::SendMessageW(selected->hwnd(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    app.currentView = selected->hwnd();
    selected->OnTabSelected();
}

void CVeyraDlg::EnterCompactMode(bool resize) {
    CVeyraApp& app = theApp();
    ::ShowWindow(tab_.hwnd(), SW_HIDE);
    if (app.currentView) ::ShowWindow(app.currentView, SW_HIDE);
    ::SetParent(toggle_.hwnd(), hwnd_);
    ::SetMenu(hwnd_, nullptr);
    app.settings.moreDetails = 0;
    ::ShowWindow(taskList_.hwnd(), SW_SHOW);
    ::SetWindowTextW(toggle_.hwnd(), fw::LoadStr(IDS_MORE_DETAILS).c_str());
    StartCompactFill();
    if (resize) {
        app.settings.detailsWindowRect = WindowRect32(hwnd_);
        MoveWindowTo(hwnd_, KeepTopLeft(app.settings.detailsWindowRect, app.settings.compactWindowRect));
    }
    Layout();
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void CVeyraDlg::EnterFullMode(bool resize) {
    CVeyraApp& app = theApp();
    ::ShowWindow(tab_.hwnd(), SW_SHOW);
    ::ShowWindow(taskList_.hwnd(), SW_HIDE);
    if (app.currentView) ::SetParent(toggle_.hwnd(), app.currentView);
    ::SetMenu(hwnd_, mainMenu_);
    app.settings.moreDetails = 1;
    ::SetWindowTextW(toggle_.hwnd(), fw::LoadStr(IDS_FEWER_DETAILS).c_str());
    if (resize) {
        app.settings.compactWindowRect = WindowRect32(hwnd_);
        MoveWindowTo(hwnd_, KeepTopLeft(app.settings.compactWindowRect, app.settings.detailsWindowRect));
    }
    Layout();
    if (app.currentView) {
        RECT client;
        ::GetClientRect(app.currentView, &client);
        ::PostMessageW(app.currentView, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
        ::ShowWindow(app.currentView, SW_SHOW);
    }
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void CVeyraDlg::OnTimer(UINT_PTR id) {
    CVeyraApp& app = theApp();
    if (id == kTimerThemeRefresh) {
        ::KillTimer(hwnd_, kTimerThemeRefresh);
        OnThemeRefresh();
        return;
    }
    if (id != kTimerRefresh) return;
    {
        fw::SlowScope scope("tick: tray icon");
        UpdateTrayIcon(NIM_MODIFY);
    }
    AdvanceUptime(app.uptime, app.settings.updateInterval);
    if (IsHungCheckTick(app.uptime)) {
        fw::SlowScope scope("tick: hung windows");
        CheckHungWindows();
    }
    if (app.performanceReady) {
        fw::SlowScope scope("tick: performance sample");
        performance_->Sample(app.settings.moreDetails && app.currentView == performance_->hwnd());
    }
    // Minimised or hidden in the notification area, no row is on screen: the
    // lists catch up on the first tick after the window comes back.
    if (::IsIconic(hwnd_) || !::IsWindowVisible(hwnd_)) return;
    if (!app.settings.moreDetails) {
        fw::SlowScope scope("tick: compact list");
        taskList_.Refresh(details_->table(), hwnd_);
        return;
    }
    fw::SlowScope scope("tick: tab");
    switch (app.settings.selectedTab) {
        case kTabProcesses:
        case kTabUsers:
        case kTabDetails:
            tabs_[app.settings.selectedTab]->PeriodicUpdate();
            break;
        default:
            break;
    }
}

void CVeyraDlg::CheckHungWindows() {
    CVeyraApp& app = theApp();
    auto tell = [this](DWORD pid, bool hung) {
        for (CTabView* view : {static_cast<CTabView*>(details_.get()),
                               static_cast<CTabView*>(processes_.get())})
            view->ShowHungStatus(pid, hung);
        taskList_.SetStatus(pid, hung ? kNotResponding : L"");
    };
    for (HWND w : fw::TopLevelWindows()) {
        if (::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) continue;
        if (app.hungWindows.count(w) || !::IsHungAppWindow(w)) continue;
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        tell(pid, true);
        app.hungWindows[w] = pid;
    }
    for (auto it = app.hungWindows.begin(); it != app.hungWindows.end();) {
        if (!::IsWindow(it->first)) {
            it = app.hungWindows.erase(it);
        } else if (!::IsHungAppWindow(it->first)) {
            tell(it->second, false);
            it = app.hungWindows.erase(it);
        } else {
            ++it;
        }
    }
}

void CVeyraDlg::OnPaint() {
    fw::PaintDc dc(hwnd_);
    RECT r;
    ::GetClientRect(hwnd_, &r);
    const int cx = ::GetSystemMetrics(SM_CXSMICON), cy = ::GetSystemMetrics(SM_CYSMICON);
    ::DrawIconEx(dc.get(), (r.right - cx + 1) / 2, (r.bottom - cy + 1) / 2, smallIcon_.get(), cx, cy,
                 0, nullptr, DI_NORMAL);
}

void CVeyraDlg::OnClose() {
    CVeyraApp& app = theApp();
    for (CTabView* view : tabs_) view->StoreColumnWidths();
    if (app.windowState == 0) StoreWindowRect();
    app.SaveSettings();
    EndDialog(IDCANCEL);
}

void CVeyraDlg::OnThemeRefresh() {
    CVeyraApp& app = theApp();
    app.listViewTheme.Open(nullptr, L"Explorer::ListView");
    // Every heat-map list draws its rows with the tree-view theme.
    processes_->list().ReopenTheme();
    if (users_) users_->list().ReopenTheme();
    if (startup_) startup_->list().ReopenTheme();
    app.LoadSystemColors();
    const UINT flags = RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN;
    ::RedrawWindow(hwnd_, nullptr, nullptr, flags);
    ::RedrawWindow(processes_->hwnd(), nullptr, nullptr, flags);
}

void CVeyraDlg::OnDpiChanged(int dpi, const RECT& suggested) {
    CVeyraApp& app = theApp();
    if (dpi <= 0) dpi = fw::WindowDpi(hwnd_);
    const int old = dpi_ > 0 ? dpi_ : dpi;
    dpi_ = dpi;
    app.MakeUiFont(dpi);
    for (CTabView* view : tabs_) view->OnDpiChanged(old, dpi);
    // The lists measure their rows again when their window moves or sizes;
    // the new size comes with the suggested rectangle.
    ::SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
    for (HWND list : {taskList_.hwnd(), app.currentView}) {
        if (!list) continue;
        RECT r{};
        ::GetClientRect(list, &r);
        ::SendMessageW(list, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
    }
    ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void CVeyraDlg::OnReloadColors() {
    theApp().ReloadColors();
    if (performance_) performance_->page().ReloadColors();
    // While paused the icon stays as it was; the next tick shows the colour.
    if (TimerPeriodMs(theApp().settings.updateInterval)) UpdateTrayIcon(NIM_MODIFY);
}

void CVeyraDlg::OnToggleSummaryView(WPARAM sender) {
    CVeyraApp& app = theApp();
    constexpr LONG_PTR kFrameParts = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    const LONG_PTR style = ::GetWindowLongPtrW(hwnd_, GWL_STYLE);
    const UINT frameChanged = SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;
    if ((style & WS_CAPTION) == WS_CAPTION) {
        // Only the Performance tab in full mode asks for it; a request still
        // queued from there after the window left it is dropped.
        if (!FullModeShown() || app.currentView != performance_->hwnd()) return;
        ::GetWindowRect(hwnd_, &summaryRestoreRect_);
        ::SetWindowLongPtrW(hwnd_, GWL_STYLE, style & ~kFrameParts);
        ::SetMenu(hwnd_, nullptr);
        app.summaryView = 1;
        performance_->EnterSummaryView(sender);
        ::ShowWindow(tab_.hwnd(), SW_HIDE);
        ::ShowWindow(toggle_.hwnd(), SW_HIDE);
        // The same place and size: the client area grows by the caption and the menu.
        ::SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, frameChanged | SWP_NOMOVE | SWP_NOSIZE);
    } else {
        ::SetWindowLongPtrW(hwnd_, GWL_STYLE, style | kFrameParts);
        ::SetMenu(hwnd_, mainMenu_);
        app.summaryView = 0;
        performance_->LeaveSummaryView();
        ::ShowWindow(tab_.hwnd(), SW_SHOW);
        ::ShowWindow(toggle_.hwnd(), SW_SHOW);
        // Back to the window the user had, wherever the summary was dragged.
        const RECT& r = summaryRestoreRect_;
        if (::IsZoomed(hwnd_) || ::IsIconic(hwnd_) || ::IsRectEmpty(&r))
            ::SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, frameChanged | SWP_NOMOVE | SWP_NOSIZE);
        else
            ::SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, frameChanged);
        summaryRestoreRect_ = {};
    }
    Layout();
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void CVeyraDlg::UpdateTrayIcon(DWORD operation) {
    CVeyraApp& app = theApp();
    constexpr int kSize = kTrayIconSize;
    // Telling the shell is a message to another process, answered when that
    // process gets to it: with the same picture there is nothing to tell.
    // Before the performance page has its graph the icon is an empty square.
    const CWaveBox* graph = performance_ ? &performance_->page().overallCpuGraph() : nullptr;
    const TrayPixels pixels = TrayIconPixels(graph && graph->hwnd() ? graph->historyA : nullptr,
                                             app.settings.graphColors[kGraphCpu].border);
    // Once the load is measured the tip shows it; before, the title.
    if (operation == NIM_MODIFY && app.performanceReady)
        FormatTrayTip(app.systemLoad.cpuLoadPercent.load(), app.systemLoad.memoryLoadPercent.load(), tray_.szTip,
                      ARRAYSIZE(tray_.szTip));
    const bool tipChanged = trayTipShown_ != tray_.szTip;
    if (operation == NIM_MODIFY && trayShown_ == pixels) {
        if (!tipChanged) return;
        // The same picture: the tip goes alone, and no icon is made for it.
        const UINT flags = tray_.uFlags;
        tray_.uFlags = NIF_TIP;
        if (::Shell_NotifyIconW(NIM_MODIFY, &tray_)) trayTipShown_ = tray_.szTip;
        tray_.uFlags = flags;
        return;
    }
    trayShown_.reset();
    if (!trayBits_) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = kSize;
        bi.bmiHeader.biHeight = -kSize;  // top-down, as the pixels are laid out
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        fw::UniqueBitmap colour(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        // An all-clear mask: every pixel of the picture is shown as it is.
        static const WORD kClearRows[kSize] = {};
        fw::UniqueBitmap mask(::CreateBitmap(kSize, kSize, 1, 1, kClearRows));
        if (!colour || !mask || !bits) return;  // the next tick tries again
        trayColor_ = std::move(colour);
        trayMask_ = std::move(mask);
        trayBits_ = static_cast<uint32_t*>(bits);
    }
    std::copy(pixels.begin(), pixels.end(), trayBits_);
    ::GdiFlush();
    if (operation == NIM_ADD) {
        tray_ = NOTIFYICONDATAW{};
        tray_.cbSize = sizeof tray_;
        tray_.hWnd = hwnd_;
        tray_.uID = kTrayIconId;
        tray_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        tray_.uCallbackMessage = kMsgTrayIcon;
        tray_.uVersion = 4;
        lstrcpynW(tray_.szTip, kTrayTitle, ARRAYSIZE(tray_.szTip));
    }
    ICONINFO info{TRUE, 0, 0, trayMask_.get(), trayColor_.get()};
    fw::UniqueIcon icon(::CreateIconIndirect(&info));
    tray_.hIcon = icon.get();
    // Without a shell this fails; the next tick simply tries again.
    if (icon && ::Shell_NotifyIconW(operation, &tray_)) {
        trayShown_ = pixels;
        trayTipShown_ = tray_.szTip;
    }
    tray_.hIcon = nullptr;
}

void CVeyraDlg::OnTrayMessage(LPARAM mouseMessage) {
    CVeyraApp& app = theApp();
    switch (mouseMessage) {
        case WM_MOUSEMOVE:
            // Reaches the shell with the next tick's modify, so a paused
            // program keeps showing the figures it was paused with.
            FormatTrayTip(app.systemLoad.cpuLoadPercent.load(), app.systemLoad.memoryLoadPercent.load(),
                          tray_.szTip, ARRAYSIZE(tray_.szTip));
            break;
        case WM_LBUTTONUP:
            // The icon's callback can arrive again while the window is open;
            // one summary at a time.
            if (summaryOpen_ || (::IsWindowVisible(hwnd_) && !::IsIconic(hwnd_))) break;
            {
                summaryOpen_ = true;
                CMiniPerfermanceDlg summary;
                summary.DoModal(hwnd_);
                summaryOpen_ = false;
            }
            break;
        case WM_LBUTTONDBLCLK:
            ::ShowWindow(hwnd_, SW_SHOWNORMAL);
            ::SetForegroundWindow(hwnd_);
            break;
        case WM_RBUTTONUP: {
            fw::UniqueMenu menu(::LoadMenuW(fw::Application::ResourceInstance(), MAKEINTRESOURCEW(IDR_NOTIFY)));
            HMENU popup = menu ? ::GetSubMenu(menu.get(), 0) : nullptr;
            if (!popup) break;
            ::SetMenuDefaultItem(popup, ID_NOTIFY_RESTORE, FALSE);
            POINT pt;
            ::GetCursorPos(&pt);
            ::SetForegroundWindow(hwnd_);
            UpdateMenu(popup);
            ::TrackPopupMenu(popup, TPM_LEFTBUTTON, pt.x, pt.y, 0, hwnd_, nullptr);
            break;
        }
        default:
            break;
    }
}

void CVeyraDlg::OnAppAdded(RecordRef record) {
    if (!record) return;
    CProcessInfo info;
    taskList_.AddTask(record, DescribeTask(info, *record));
    Layout();
    taskList_.PaintFirstRowsNow();
}

void CVeyraDlg::StartCompactFill() {
    std::vector<RecordRef> apps;
    {
        ProcessTable& table = details_->table();
        std::lock_guard lock(table.Lock());
        for (RecordRef& r : table.Records())
            if (r->kind == 1) apps.push_back(std::move(r));
    }
    // Version resources are read off the window thread; the rows are made on it.
    fw::StartWorker([owner = hwnd_, apps = std::move(apps)]() mutable {
        CProcessInfo info;
        auto tasks = std::make_unique<std::vector<CompactTask>>();
        for (RecordRef& r : apps) tasks->push_back({r, DescribeTask(info, *r)});
        if (::PostMessageW(owner, kMsgCompactFilled, 0, reinterpret_cast<LPARAM>(tasks.get())))
            tasks.release();
    });
}

void CVeyraDlg::OnCompactFilled(LPARAM lp) {
    std::unique_ptr<std::vector<CompactTask>> tasks(reinterpret_cast<std::vector<CompactTask>*>(lp));
    ::SendMessageW(taskList_.hwnd(), WM_SETREDRAW, FALSE, 0);
    taskList_.DeleteAllItems();
    const bool sort = taskList_.sortEnabled;
    taskList_.sortEnabled = false;
    for (const CompactTask& t : *tasks) taskList_.AddTask(t.record, t.text);
    taskList_.sortEnabled = sort;
    if (compactSortEnabled_ && sort) taskList_.SortTasks();
    ::SendMessageW(taskList_.hwnd(), WM_SETREDRAW, TRUE, 0);
    Layout();
    ::InvalidateRect(taskList_.hwnd(), nullptr, TRUE);
    taskList_.PaintFirstRowsNow();
}

bool CVeyraDlg::OnTaskListNotify(NMHDR& hdr) {
    if (hdr.code == NM_RCLICK) {
        fw::UniqueMenu menu(::LoadMenuW(fw::Application::ResourceInstance(), MAKEINTRESOURCEW(IDR_CONTEXT)));
        HMENU popup = menu ? ::GetSubMenu(menu.get(), POPUP_CONTEXT_TASKLIST) : nullptr;
        if (!popup) return true;
        ::SetMenuDefaultItem(popup, 0, TRUE);
        UpdateMenu(popup);
        POINT pt;
        ::GetCursorPos(&pt);
        ::TrackPopupMenu(popup, TPM_LEFTBUTTON, pt.x, pt.y, 0, hwnd_, nullptr);
        return true;
    }
    if (hdr.code == LVN_KEYDOWN && reinterpret_cast<NMLVKEYDOWN&>(hdr).wVKey == VK_DELETE) {
        OnTaskListCommand(ID_TASKLIST_END_TASK);
        return true;
    }
    return false;
}

void CVeyraDlg::OnTaskListCommand(UINT id) {
    CVeyraApp& app = theApp();
    RecordRef record = taskList_.SelectedRecord();
    if (!record) return;
    CProcessInfo info;
    switch (id) {
        case ID_TASKLIST_SWITCH_TO: {
            if (record->pid == app.ownProcessId) {
                ::FlashWindow(hwnd_, FALSE);
                ::FlashWindow(hwnd_, TRUE);
                ::FlashWindow(hwnd_, FALSE);
                break;
            }
            for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
                DWORD pid = 0;
                ::GetWindowThreadProcessId(w, &pid);
                if (pid != record->pid || !::IsWindowVisible(w) ||
                    (::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW))
                    continue;
                ::BringWindowToTop(w);
                ::ShowWindow(w, SW_RESTORE);
                ::SetActiveWindow(w);
                if (app.settings.minimizeOnUse) ::ShowWindow(hwnd_, SW_MINIMIZE);
                break;
            }
            break;
        }
        case ID_TASKLIST_END_TASK:
            // The window thread writes the name, so it reads it without the lock.
            if (veyra::EndRecordProcess(*record) == veyra::EndOutcome::kRefused)
                veyra::ShowEndRefused(hwnd_, {record->name});
            break;
        case ID_TASKLIST_OPEN_LOCATION:
            veyra::OpenFileLocation(info.GetImagePath(record->handle));
            break;
        case ID_TASKLIST_PROPERTIES:
            veyra::ShowFileProperties(info.GetImagePath(record->handle));
            break;
        case ID_TASKLIST_SEARCH_ONLINE:
            veyra::SearchOnline(taskList_.SelectedText());
            break;
        default:
            break;
    }
}

bool CVeyraDlg::DeferInitialize(CTabView* view) {
    // The Performance, Services and Startup views are slow to make (hardware,
    // adapters, graphs; the service manager; the registry and the startup
    // folders) and the first picture does not show them:
    // they are made right after it, and before the first refresh tick.
    if (view != performance_.get() && view != services_.get() && view != startup_.get()) return false;
    const CVeyraApp& app = theApp();
    if (app.settings.moreDetails && tabs_[std::min<size_t>(app.settings.selectedTab, tabs_.size() - 1)] == view)
        return false;
    if (deferredViews_.empty()) {
        const auto ready = [owner = hwnd_] { ::PostMessageW(owner, kMsgInitDeferredViews, 0, 0); };
        processes_->list().onFirstRowsDrawn = ready;
        taskList_.onFirstRowsDrawn = ready;
        ::SetTimer(hwnd_, kTimerDeferredViews, kDeferredViewsLatestMs, nullptr);
    }
    deferredViews_.push_back(view);
    return true;
}

bool CVeyraDlg::NeedsDeferredViews(UINT msg, WPARAM wp) const {
    switch (msg) {
        case WM_TIMER:
            return wp == kTimerRefresh || wp == kTimerDeferredViews;
        case WM_NOTIFY:  // a tab change
            return wp == IDC_TAB;
        case kMsgInitDeferredViews:
        case WM_COMMAND:
        case WM_SYSCOMMAND:
        case WM_INITMENUPOPUP:
        case WM_DEVICECHANGE:
        case WM_DPICHANGED:
        case kMsgToggleSummaryView:
        case kMsgSwitchMode:
        case kMsgReloadColors:
            return true;
        default:
            return false;
    }
}

void CVeyraDlg::InitDeferredViews() {
    fw::StartMark("dialog: deferred views");
    ::KillTimer(hwnd_, kTimerDeferredViews);
    processes_->list().onFirstRowsDrawn = nullptr;
    taskList_.onFirstRowsDrawn = nullptr;
    const std::vector<CTabView*> views = std::move(deferredViews_);
    deferredViews_.clear();
    for (CTabView* view : views) view->Initialize();
    Layout();
    SetSpanLabels();
    fw::StartMark("dialog: deferred views made");
}
