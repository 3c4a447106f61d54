// The main dialog: start-up, the message handlers and the refresh tick. The
// command table and the menu's own commands are in menu_commands.cpp, the
// layout and the full, compact and summary shapes of the window in
// window_modes.cpp, the notification icon in tray_icon.cpp and the compact
// list in task_list.cpp.
#include "mainwnd/veyra_dlg.h"

#include "app/veyra_app.h"
#include "framework/dpi.h"
#include "framework/resources.h"
#include "framework/slow_log.h"
#include "framework/worker.h"
#include "mainwnd/admin_commands.h"
#include "mainwnd/hung_windows.h"
#include "mainwnd/layout_math.h"
#include "app/messages.h"
#include "mainwnd/update_speed.h"
#include "app/uptime_clock.h"
#include "resource.h"
#include "views/details/details_view.h"
#include "views/performance/hardware_info.h"
#include "views/performance/performance_view.h"
#include "views/processes/processes_view.h"
#include "views/services/services_view.h"
#include "views/startup/startup_view.h"
#include "views/users/users_view.h"

#include <dbt.h>
#include <wtsapi32.h>

#include <algorithm>

namespace {

using namespace veyra;

constexpr UINT_PTR kTimerThemeRefresh = 1;
// The first list has drawn its rows: the views left for later are made now.
constexpr UINT kMsgInitDeferredViews = WM_APP + 21;
constexpr UINT_PTR kTimerDeferredViews = 2;
// Should no list draw rows (the window starts hidden), the views left for
// later are made after this time, and before anything else uses them.
constexpr UINT kDeferredViewsLatestMs = 1500;
constexpr UINT kThemeRefreshDelayMs = 6000;
constexpr DWORD kRecordGraceMs = 2000;
const wchar_t kNotResponding[] = L"Not Responding";

}  // namespace

CVeyraDlg::CVeyraDlg() : fw::Dialog(IDD_MAIN), adminCommands_(std::make_unique<CAdminCommands>()) {}
CVeyraDlg::~CVeyraDlg() = default;

bool CVeyraDlg::FullModeShown() const { return ::IsWindowVisible(tab_.hwnd()) != FALSE; }

bool CVeyraDlg::OnInitDialog() {
    theApp().mainWindow = hwnd_;
    ::SetPropW(hwnd_, kMainWindowProperty, reinterpret_cast<HANDLE>(1));
    tab_.AttachDlgItem(hwnd_, IDC_TAB);
    toggle_.AttachDlgItem(hwnd_, IDC_TOGGLE);
    taskList_.AttachDlgItem(hwnd_, IDC_TASKLIST);
    // The views lie on top of the tab control; it must not paint over them.
    ::SetWindowLongPtrW(tab_.hwnd(), GWL_STYLE, ::GetWindowLongPtrW(tab_.hwnd(), GWL_STYLE) | WS_CLIPSIBLINGS);
    CreateViews();
    // The density the layout is made for; a move to another monitor changes it.
    dpi_ = fw::WindowDpi(hwnd_);

    SetUpFrame();
    ResyncUptime();
    StartTrayIcon();
    ApplyTopmost();
    SetUpToggleButton();
    // Session changes reach the Users view through this window.
    ::WTSRegisterSessionNotification(hwnd_, NOTIFY_FOR_ALL_SESSIONS);
    MakeFallbackIcon();
    InsertTabs();
    RegisterCommands();
    WireViews();
    taskList_.SetUp();
    search_.Create(hwnd_);
    ShowFirstTab();
    ReadMachineFacts();
    StartInSavedMode();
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

// The About entry of the system menu, the window icons and the caption.
void CVeyraDlg::SetUpFrame() {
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
}

void CVeyraDlg::StartTrayIcon() {
    if (HICON large = theApp().largeProgramIcon)
        ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large));
    tray_.Attach(*this);
    // Run elevated, the window would not hear the colour reload from a
    // VeyraConf that is not elevated.
    ::ChangeWindowMessageFilterEx(hwnd_, kMsgReloadColors, MSGFLT_ALLOW, nullptr);
    tray_.UpdateTrayIcon(NIM_ADD, CpuHistory());
}

void CVeyraDlg::SetUpToggleButton() {
    toggle_.isToggle = 1;
    theApp().toggleButton = toggle_.hwnd();
    ::SetWindowTextW(toggle_.hwnd(), fw::LoadStr(IDS_FEWER_DETAILS).c_str());
}

// The row icon of processes without one of their own. Where imageres.dll is
// missing the call may fail and leave junk behind, so only a counted,
// non-null icon is used.
void CVeyraDlg::MakeFallbackIcon() {
    CVeyraApp& app = theApp();
    app.WaitForSystemImageList();
    HICON fallback = nullptr;
    if (::ExtractIconExW(L"imageres.dll", 207, nullptr, &fallback, 1) <= 0 || !fallback) return;
    // As large as the shell's icons it stands in for.
    const int side = app.systemImageList ? fw::ImageListIconHeight(app.systemImageList)
                                         : ::GetSystemMetrics(SM_CXSMICON);
    app.fallbackIconList.reset(::ImageList_Create(side, side, ILC_COLOR32, 1, 1));
    if (app.fallbackIconList) ::ImageList_AddIcon(app.fallbackIconList.get(), fallback);
    ::DestroyIcon(fallback);
}

void CVeyraDlg::InsertTabs() {
    const UINT tabTexts[kTabCount] = {IDS_TAB_PROCESSES, IDS_TAB_PERFORMANCE, IDS_TAB_USERS,
                                      IDS_TAB_DETAILS,   IDS_TAB_SERVICES,    IDS_TAB_STARTUP};
    for (int i = 0; i < kTabCount; ++i) tab_.InsertItem(i, fw::LoadStr(tabTexts[i]));
    theApp().tabControl = tab_.hwnd();
    mainMenu_ = ::GetMenu(hwnd_);
}

// In the order their data depends on each other. The Processes list does not
// exist yet; its view stands in as the receiver.
void CVeyraDlg::WireViews() {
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
}

void CVeyraDlg::ShowFirstTab() {
    for (CTabView* view : tabs_)
        ::ShowWindow(view->hwnd(), view == tabs_[kTabProcesses] ? SW_SHOW : SW_HIDE);
    theApp().currentView = processes_->hwnd();
    Layout();
    ShowTab(theApp().settings.selectedTab);
}

void CVeyraDlg::ReadMachineFacts() {
    // The total memory, refreshed off the window thread.
    fw::StartWorker([] {
        MEMORYSTATUSEX status{sizeof status};
        if (::GlobalMemoryStatusEx(&status)) theApp().systemLoad.totalPhysicalBytes = status.ullTotalPhys;
    });
    // The processor topology, for the views that show it before the Performance tab.
    veyra::ReadLogicalProcessorInfo(theApp().systemLoad);
}

void CVeyraDlg::StartInSavedMode() {
    CVeyraApp& app = theApp();
    initialized_ = true;
    MoveToModeRect();
    if (auto period = TimerPeriodMs(app.settings.updateInterval)) ::SetTimer(hwnd_, kTimerRefresh, *period, nullptr);
    SetSpanLabels();
    if (app.settings.moreDetails == 1)
        EnterFullMode(false);
    else
        EnterCompactMode(false);
}

bool CVeyraDlg::PreTranslateMessage(MSG& msg) {
    if (search_.OnKey(msg)) return true;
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
        ShowTab((std::max(tab_.CurSel(), 0) + step) % kTabCount);
        return true;
    }
    if (msg.message == kMsgSamplingDone && processes_) {
        HWND view = processes_->hwnd();
        if (msg.hwnd != view && !::IsChild(view, msg.hwnd)) ::PostMessageW(view, kMsgSamplingDone, 0, 0);
        if (!theApp().settings.moreDetails) taskList_.OnSamplingDone();
    }
    return false;
}

bool CVeyraDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (!deferredViews_.empty() && NeedsDeferredViews(msg, wp)) InitDeferredViews();
    switch (msg) {
        case WM_SYSCOMMAND:
            if ((wp & 0xFFF0) != kAboutSysCommand) return false;
            OnAbout();
            return fw::Handled(result);
        case WM_SIZE:
            OnSize(static_cast<UINT>(wp));
            return fw::Handled(result);
        case WM_TIMER:
            OnTimer(wp);
            return fw::Handled(result);
        case WM_PAINT:
            if (!::IsIconic(hwnd_)) {
                OnFirstPaint();
                return false;
            }
            OnPaint();
            return fw::Handled(result);
        case WM_QUERYDRAGICON:
            return fw::Handled(result, reinterpret_cast<LRESULT>(smallIcon_.get()));
        case WM_NOTIFY:
            if (reinterpret_cast<NMHDR*>(lp)->hwndFrom != tab_.hwnd() ||
                reinterpret_cast<NMHDR*>(lp)->code != TCN_SELCHANGE)
                return false;
            OnTabChange();
            return fw::Handled(result);
        case WM_DEVICECHANGE:
            if (wp == DBT_DEVICEARRIVAL) performance_->page().OnDeviceArrival();
            if (wp == DBT_DEVICEREMOVECOMPLETE) performance_->page().OnDeviceRemoval();
            return fw::Handled(result, TRUE);
        case WM_INITMENUPOPUP:
            if (!HIWORD(lp)) UpdateMenu(reinterpret_cast<HMENU>(wp));
            return fw::Handled(result);
        case WM_CLOSE:
            OnClose();
            return fw::Handled(result);
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            if (theApp().settings.moreDetails) return false;
            return fw::Handled(result, reinterpret_cast<LRESULT>(theApp().windowBrush));
        case WM_MEASUREITEM: {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (mis->CtlID != IDC_TASKLIST) return false;
            mis->itemHeight = static_cast<UINT>(fw::DpiScaleOf(hwnd_)(kCompactRowHeight));
            return fw::Handled(result, TRUE);
        }
        case WM_EXITSIZEMOVE:
            if (details_)
                ::RedrawWindow(details_->hwnd(), nullptr, nullptr,
                               RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
            return false;
        case WM_DPICHANGED:
            OnDpiChanged(HIWORD(wp), *reinterpret_cast<const RECT*>(lp));
            return fw::Handled(result);
        case WM_THEMECHANGED:
            // Wait for the new theme to settle without blocking the window.
            ::SetTimer(hwnd_, kTimerThemeRefresh, kThemeRefreshDelayMs, nullptr);
            return false;
        case WM_WTSSESSION_CHANGE:
            if (users_) ::PostMessageW(users_->hwnd(), msg, wp, lp);
            return false;
        case WM_DESTROY:
            OnDestroy();
            return false;
        case WM_NCDESTROY:
            tray_.Remove();
            theApp().mainWindow = nullptr;
            return false;
        case kMsgToggleSummaryView:
            OnToggleSummaryView(wp);
            return fw::Handled(result);
        case kMsgSwitchMode:
            OnSwitchMode();
            return fw::Handled(result);
        case kMsgShowTab:
            ShowTab(static_cast<int>(wp));
            return fw::Handled(result);
        case kMsgClearSearch:
            search_.box().SetText(L"");
            return fw::Handled(result);
        case kMsgProcessEnded:
            OnProcessEnded(RecordRef::Adopt(reinterpret_cast<CProcessRecord*>(lp)));
            return fw::Handled(result);
        case kMsgAppAdded:
            taskList_.AddApp(RecordRef::Adopt(reinterpret_cast<CProcessRecord*>(lp)));
            return fw::Handled(result);
        case kMsgReloadColors:
            OnReloadColors();
            return fw::Handled(result);
        case kMsgTrayIcon:
            tray_.OnMouse(lp);
            return fw::Handled(result);
        default:
            if (adminCommands_->OnMessage(msg, wp, lp)) return fw::Handled(result);
            if (!tray_.IsTaskbarCreated(msg)) return fw::Dialog::OnMessage(msg, wp, lp, result);
            tray_.UpdateTrayIcon(NIM_ADD, CpuHistory());
            return fw::Handled(result);
    }
}

void CVeyraDlg::OnFirstPaint() {
    if (!firstPaint_) return;
    firstPaint_ = false;
    if (theApp().settings.moreDetails) return;
    // Nudging the height once makes the compact layout settle.
    RECT r;
    ::GetWindowRect(hwnd_, &r);
    // The first paint can come after the user has moved the window; Exit must
    // still keep the loaded place, so the nudge stores nothing.
    const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    nudging_ = true;
    ::SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top - 1, flags);
    ::SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, flags);
    nudging_ = false;
}

void CVeyraDlg::OnDestroy() {
    ::KillTimer(hwnd_, kTimerRefresh);
    theApp().offerProcessList = nullptr;
    ::WTSUnRegisterSessionNotification(hwnd_);
    ::RemovePropW(hwnd_, kMainWindowProperty);
    if (mainMenu_ && ::GetMenu(hwnd_) != mainMenu_) ::DestroyMenu(mainMenu_);
}

// A tab chosen other than by a click on the strip.
void CVeyraDlg::ShowTab(int tab) {
    tab_.SetCurSel(tab);
    OnTabChange();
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
            if (!nudging_) StoreWindowRect();
            break;
        default:
            break;
    }
}

void CVeyraDlg::OnTabChange() {
    // A tab the user comes to is whole.
    if (initialized_ && !deferredViews_.empty()) InitDeferredViews();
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
    // One filter for every list tab: the tab shown now gets it too.
    search_.ShowIn(selected);
    search_.Place(tab_.hwnd(), app.settings.moreDetails && !app.summaryView, selected);
}

CTabView* CVeyraDlg::SelectedView() const {
    const int index = tab_.CurSel();
    return index >= 0 && index < kTabCount ? tabs_[static_cast<size_t>(index)] : nullptr;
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
        tray_.UpdateTrayIcon(NIM_MODIFY, CpuHistory());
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
    veyra::CheckHungWindows(theApp().hungWindows, [this](DWORD pid, bool hung) {
        for (CTabView* view : {static_cast<CTabView*>(details_.get()), static_cast<CTabView*>(processes_.get())})
            view->ShowHungStatus(pid, hung);
        taskList_.SetStatus(pid, hung ? kNotResponding : L"");
    });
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
    SaveLiveSettings();
    EndDialog(IDCANCEL);
}

void CVeyraDlg::SaveLiveSettings() {
    CVeyraApp& app = theApp();
    for (CTabView* view : tabs_) view->StoreColumnWidths();
    if (app.windowState == 0) StoreWindowRect();
    app.SaveSettings();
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
    if (TimerPeriodMs(theApp().settings.updateInterval)) tray_.UpdateTrayIcon(NIM_MODIFY, CpuHistory());
}

const float* CVeyraDlg::CpuHistory() const {
    const CWaveBox* graph = performance_ ? &performance_->page().overallCpuGraph() : nullptr;
    return graph && graph->hwnd() ? graph->historyA : nullptr;
}

bool CVeyraDlg::DeferInitialize(CTabView* view) {
    // The Performance, Services and Startup views are slow to make (hardware,
    // adapters, graphs; the service manager; the registry and the startup
    // folders) and the first picture does not show them: they are made right
    // after it, and before the first refresh tick.
    if (view != performance_.get() && view != services_.get() && view != startup_.get()) return false;
    // Only the lists that tell when their first rows are drawn wait so: the
    // compact list and the Processes tab.
    const CVeyraApp& app = theApp();
    if (app.settings.moreDetails && app.settings.selectedTab != kTabProcesses) return false;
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
    // A child dialog made visible takes the focus for its first control: the
    // user may already be typing somewhere else.
    const HWND focus = ::GetFocus();
    for (CTabView* view : views) view->Initialize();
    Layout();
    SetSpanLabels();
    if (focus && ::IsWindow(focus) && ::GetFocus() != focus) ::SetFocus(focus);
    fw::StartMark("dialog: deferred views made");
}
