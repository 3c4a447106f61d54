#include "views/performance/mini_perf_dlg.h"

#include "app/veyra_app.h"
#include "framework/dpi.h"
#include "resource.h"
#include "views/tray_logic.h"


namespace {

constexpr UINT_PTR kTimerRefresh = 0;
constexpr DWORD kLinkHoverMs = 10;
// Parts and states of the "Explorer::Flyout" class.
constexpr int kFlyoutLink = 4;
constexpr int kFlyoutLinkArea = 7;
constexpr int kLinkNormal = 1;
constexpr int kLinkHot = 2;

const wchar_t kDefaultLinkText[] = L"Performance";

constexpr int kBarIds[4] = {IDC_SUMMARY_CPU_BAR, IDC_SUMMARY_MEMORY_BAR, IDC_SUMMARY_DISK_BAR,
                            IDC_SUMMARY_NETWORK_BAR};
constexpr int kValueIds[4] = {IDC_SUMMARY_CPU_VALUE, IDC_SUMMARY_MEMORY_VALUE, IDC_SUMMARY_DISK_VALUE,
                              IDC_SUMMARY_NETWORK_VALUE};

RECT ToRect(const veyra::Rect32& r) { return {r.left, r.top, r.right, r.bottom}; }
veyra::Rect32 ToRect32(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

CMiniPerfermanceDlg::CMiniPerfermanceDlg() : fw::Dialog(IDD_SUMMARY) {}

RECT CMiniPerfermanceDlg::ClientRect() const {
    RECT r{};
    ::GetClientRect(hwnd_, &r);
    return r;
}

bool CMiniPerfermanceDlg::OnInitDialog() {
    CVeyraApp& app = theApp();
    ::BringWindowToTop(hwnd_);
    ::SetForegroundWindow(hwnd_);
    // The template's size is not the window's: give it its one size before
    // placing it, or a bottom taskbar would be overlapped by the difference.
    const SIZE size = WindowSize();
    ::SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceBesideTaskbar();

    for (int i = 0; i < 4; ++i) {
        bars_[i] = ::GetDlgItem(hwnd_, kBarIds[i]);
        ::SendMessageW(bars_[i], PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    }
    MEMORYSTATUSEX status{sizeof status};
    if (::GlobalMemoryStatusEx(&status)) app.systemLoad.totalPhysicalBytes = status.ullTotalPhys;
    Refresh();

    // A template may name its link in a hidden label; this one does not.
    if (HWND label = ::GetDlgItem(hwnd_, IDC_SUMMARY_LINK)) {
        wchar_t text[256] = {};
        ::GetWindowTextW(label, text, 256);
        linkText_ = text;
        ::ShowWindow(label, SW_HIDE);
    } else {
        linkText_ = kDefaultLinkText;
    }
    flyout_.Open(hwnd_, L"Explorer::Flyout");
    ::SetTimer(hwnd_, kTimerRefresh, kRefreshMs, nullptr);
    return true;
}

SIZE CMiniPerfermanceDlg::WindowSize() const {
    const veyra::DpiScale px = fw::DpiScaleOf(hwnd_);
    return {px(kWidth), px(kHeight)};
}

void CMiniPerfermanceDlg::PlaceBesideTaskbar() {
    RECT window{}, work{}, taskbar{};
    ::GetWindowRect(hwnd_, &window);
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    if (HWND tray = ::FindWindowW(L"Shell_TrayWnd", nullptr)) ::GetWindowRect(tray, &taskbar);
    const auto at = veyra::SummaryPlacement(ToRect32(work), ToRect32(taskbar), window.right - window.left,
                                            window.bottom - window.top, fw::WindowDpi(hwnd_));
    if (at)
        ::SetWindowPos(hwnd_, nullptr, at->x, at->y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMiniPerfermanceDlg::Refresh() {
    // The window samples nothing itself: it shows what the main window's
    // sampling last stored.
    const veyra::LoadPercents latest = theApp().systemLoad.Latest();
    const double values[4] = {latest.cpu, latest.memory, latest.disk, latest.network};
    for (int i = 0; i < 4; ++i) {
        ::SendMessageW(bars_[i], PBM_SETPOS, static_cast<WPARAM>(veyra::SummaryBarPosition(values[i])), 0);
        ::SetDlgItemTextW(hwnd_, kValueIds[i], veyra::SummaryPercentText(values[i]).c_str());
    }
}

bool CMiniPerfermanceDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_TIMER:
            if (wp == kTimerRefresh) Refresh();
            return fw::Handled(result);
        case WM_ACTIVATE:
            // Any click elsewhere takes the activation: the window has served.
            if (LOWORD(wp) == WA_INACTIVE) OnOK();
            return false;
        case WM_CTLCOLORSTATIC:
            ::SetBkColor(reinterpret_cast<HDC>(wp), theApp().windowColor);
            ::SetTextColor(reinterpret_cast<HDC>(wp), theApp().windowTextColor);
            result = reinterpret_cast<LRESULT>(theApp().windowBrush);
            return true;
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSCROLLBAR:
            result = reinterpret_cast<LRESULT>(theApp().windowBrush);
            return true;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lp);
            const SIZE size = WindowSize();
            info->ptMaxSize = info->ptMinTrackSize = info->ptMaxTrackSize = {size.cx, size.cy};
            return fw::Handled(result);
        }
        case WM_DPICHANGED: {
            // Moved to a monitor of another density: the same window in that
            // monitor's pixels, where the system suggests.
            const RECT& suggested = *reinterpret_cast<const RECT*>(lp);
            const SIZE size = WindowSize();
            ::SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, size.cx, size.cy,
                           SWP_NOZORDER | SWP_NOACTIVATE);
            linkFont_.reset();
            underlineFont_.reset();
            ::InvalidateRect(hwnd_, nullptr, TRUE);
            return fw::Handled(result);
        }
        case WM_PAINT:
            OnPaint();
            return fw::Handled(result);
        case WM_MOUSEMOVE:
            OnMouseMove(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
            return fw::Handled(result);
        case WM_MOUSEHOVER:
            linkHot_ = true;
            // The pointer rests, so no move would bring the hand until it stirs.
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            InvalidateStrip();
            return fw::Handled(result);
        case WM_MOUSELEAVE:
            OnMouseLeave();
            return fw::Handled(result);
        case WM_SETCURSOR:
            ::SetCursor(::LoadCursorW(nullptr, linkHot_ ? IDC_HAND : IDC_ARROW));
            result = TRUE;
            return true;
        case WM_LBUTTONDOWN:
            if (linkHot_) linkPressed_ = true;
            return fw::Handled(result);
        case WM_LBUTTONUP:
            if (linkPressed_ && linkHot_) OnLinkClicked();
            return fw::Handled(result);
        case WM_DESTROY:
            ::KillTimer(hwnd_, kTimerRefresh);
            if (linkTracked_) CancelLinkTracking();
            return false;
        default:
            return fw::Dialog::OnMessage(msg, wp, lp, result);
    }
}

void CMiniPerfermanceDlg::OnMouseMove(int x, int y) {
    const bool inside =
        veyra::Contains(veyra::SummaryLinkArea(ToRect32(ClientRect()), fw::WindowDpi(hwnd_)), x, y);
    if (linkTracked_ && !inside) {
        // The leave is ours to give: the system's request ends here too, so
        // that a request left pending on this window cannot hold back the
        // hover of the next one.
        CancelLinkTracking();
        ::PostMessageW(hwnd_, WM_MOUSELEAVE, 0, 0);
    } else if (!linkTracked_ && inside) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE | TME_HOVER, hwnd_, kLinkHoverMs};
        ::TrackMouseEvent(&track);
        // A request made while the system still places the pointer elsewhere
        // (a window that has just opened) is dropped without a word; the
        // next move asks again rather than wait for a hover that never comes.
        TRACKMOUSEEVENT query{sizeof query, TME_QUERY, nullptr, 0};
        linkTracked_ = ::TrackMouseEvent(&query) && query.hwndTrack == hwnd_ && (query.dwFlags & TME_HOVER);
    }
}

void CMiniPerfermanceDlg::CancelLinkTracking() {
    TRACKMOUSEEVENT track{sizeof track, TME_CANCEL | TME_LEAVE | TME_HOVER, hwnd_, 0};
    ::TrackMouseEvent(&track);
}

void CMiniPerfermanceDlg::OnMouseLeave() {
    const bool wasHot = linkHot_;
    linkHot_ = linkTracked_ = linkPressed_ = false;
    // Still over this window the pointer got its hand with the move that left
    // the link; give the arrow back now rather than at the next move.
    POINT at{};
    if (wasHot && ::GetCursorPos(&at) && ::WindowFromPoint(at) == hwnd_)
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    InvalidateStrip();
}

void CMiniPerfermanceDlg::InvalidateStrip() {
    const RECT strip = ToRect(veyra::SummaryLinkStrip(ToRect32(ClientRect()), fw::WindowDpi(hwnd_)));
    ::InvalidateRect(hwnd_, &strip, TRUE);
}

void CMiniPerfermanceDlg::OnPaint() {
    fw::PaintDc dc(hwnd_);
    const RECT strip = ToRect(veyra::SummaryLinkStrip(ToRect32(ClientRect()), fw::WindowDpi(hwnd_)));
    const int state = linkTracked_ ? kLinkHot : kLinkNormal;
    const UINT format = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
    RECT text = strip;
    if (flyout_.DrawBackground(dc.get(), kFlyoutLinkArea, 0, strip)) {
        fw::SelectGuard font(dc.get(), LinkFont());
        ::DrawThemeText(flyout_.get(), dc.get(), kFlyoutLink, state, linkText_.c_str(),
                        static_cast<int>(linkText_.size()), format, 0, &text);
        return;
    }
    // Without visual styles: a strip in the dialog face colour, the link in
    // the system's hot-track colour, underlined while the mouse is over it.
    ::FillRect(dc.get(), &strip, ::GetSysColorBrush(COLOR_3DFACE));
    RECT line{strip.left, strip.top, strip.right, strip.top + 1};
    ::FillRect(dc.get(), &line, ::GetSysColorBrush(COLOR_3DLIGHT));
    HFONT base = LinkFont() ? LinkFont() : reinterpret_cast<HFONT>(::SendMessageW(hwnd_, WM_GETFONT, 0, 0));
    if (!underlineFont_ && base) {
        LOGFONTW lf{};
        ::GetObjectW(base, sizeof lf, &lf);
        lf.lfUnderline = TRUE;
        underlineFont_.reset(::CreateFontIndirectW(&lf));
    }
    fw::SelectGuard font(dc.get(), state == kLinkHot && underlineFont_ ? underlineFont_.get() : base);
    ::SetBkMode(dc.get(), TRANSPARENT);
    ::SetTextColor(dc.get(), ::GetSysColor(COLOR_HOTLIGHT));
    ::DrawTextW(dc.get(), linkText_.c_str(), static_cast<int>(linkText_.size()), &text, format);
}

HFONT CMiniPerfermanceDlg::LinkFont() {
    if (!linkFont_) linkFont_.reset(CVeyraApp::CreateUiFont(fw::WindowDpi(hwnd_)));
    return linkFont_.get();
}

void CMiniPerfermanceDlg::OnLinkClicked() {
    HWND main = theApp().mainWindow;
    if (!main) return;
    ::ShowWindow(main, SW_RESTORE);
    ::SetForegroundWindow(main);
    // One pixel shorter and back makes the main window lay itself out again.
    RECT r{};
    ::GetWindowRect(main, &r);
    const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    ::SetWindowPos(main, nullptr, 0, 0, r.right - r.left, r.bottom - r.top - 1, flags);
    ::SetWindowPos(main, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, flags);
    // The main window is disabled while this window runs modally, so its
    // activation may not reach us; close here rather than rely on it.
    OnOK();
}
