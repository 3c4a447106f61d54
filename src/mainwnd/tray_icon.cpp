#include "mainwnd/tray_icon.h"

#include "app/veyra_app.h"
#include "framework/app.h"
#include "app/messages.h"
#include "resource.h"
#include "views/performance/mini_perf_dlg.h"

#include <algorithm>

namespace {

constexpr UINT kTrayIconId = 1;
const wchar_t kTrayTitle[] = L"Quelt Task Manager";

}  // namespace

void CTrayIcon::Attach(fw::Window& owner) {
    owner_ = &owner;
    taskbarCreatedMessage_ = ::RegisterWindowMessageW(L"TaskbarCreated");
    // Run elevated, the window would never hear it from a lower-integrity Explorer.
    ::ChangeWindowMessageFilterEx(owner.hwnd(), taskbarCreatedMessage_, MSGFLT_ALLOW, nullptr);
}

void CTrayIcon::RestoreWindow(HWND window) {
    ::ShowWindow(window, SW_SHOWNORMAL);
    ::SetForegroundWindow(window);
}

bool CTrayIcon::MakeBitmaps() {
    if (bits_) return true;
    constexpr int kSize = veyra::kTrayIconSize;
    uint32_t* bits = nullptr;
    fw::UniqueBitmap colour(fw::CreateTopDownDib(kSize, kSize, &bits));
    // An all-clear mask: every pixel of the picture is shown as it is.
    static const WORD kClearRows[kSize] = {};
    fw::UniqueBitmap mask(::CreateBitmap(kSize, kSize, 1, 1, kClearRows));
    if (!colour || !mask || !bits) return false;
    color_ = std::move(colour);
    mask_ = std::move(mask);
    bits_ = bits;
    return true;
}

void CTrayIcon::UpdateTrayIcon(DWORD operation, const float* cpuHistory) {
    if (!owner_) return;
    CVeyraApp& app = theApp();
    // Telling the shell is a message to another process, answered when that
    // process gets to it: with the same picture there is nothing to tell.
    const veyra::TrayPixels pixels =
        veyra::TrayIconPixels(cpuHistory, app.settings.graphColors[veyra::kGraphCpu].border);
    // Once the load is measured the tip shows it; before, the title.
    if (operation == NIM_MODIFY && app.performanceReady)
        veyra::FormatTrayTip(app.systemLoad.cpuLoadPercent.load(), app.systemLoad.memoryLoadPercent.load(),
                             data_.szTip, ARRAYSIZE(data_.szTip));
    const bool tipChanged = tipShown_ != data_.szTip;
    if (operation == NIM_MODIFY && shown_ == pixels) {
        if (!tipChanged) return;
        // The same picture: the tip goes alone, and no icon is made for it.
        const UINT flags = data_.uFlags;
        data_.uFlags = NIF_TIP;
        if (::Shell_NotifyIconW(NIM_MODIFY, &data_)) tipShown_ = data_.szTip;
        data_.uFlags = flags;
        return;
    }
    shown_.reset();
    if (!MakeBitmaps()) return;  // the next tick tries again
    std::copy(pixels.begin(), pixels.end(), bits_);
    ::GdiFlush();
    if (operation == NIM_ADD) {
        data_ = NOTIFYICONDATAW{};
        data_.cbSize = sizeof data_;
        data_.hWnd = owner_->hwnd();
        data_.uID = kTrayIconId;
        data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data_.uCallbackMessage = veyra::kMsgTrayIcon;
        data_.uVersion = 4;
        lstrcpynW(data_.szTip, kTrayTitle, ARRAYSIZE(data_.szTip));
    }
    ICONINFO info{TRUE, 0, 0, mask_.get(), color_.get()};
    fw::UniqueIcon icon(::CreateIconIndirect(&info));
    data_.hIcon = icon.get();
    // Without a shell this fails; the next tick simply tries again.
    if (icon && ::Shell_NotifyIconW(operation, &data_)) {
        shown_ = pixels;
        tipShown_ = data_.szTip;
    }
    data_.hIcon = nullptr;
}

void CTrayIcon::OnMouse(LPARAM mouseMessage) {
    if (!owner_) return;
    CVeyraApp& app = theApp();
    HWND window = owner_->hwnd();
    switch (mouseMessage) {
        case WM_MOUSEMOVE:
            // Reaches the shell with the next tick's modify, so a paused
            // program keeps showing the figures it was paused with.
            veyra::FormatTrayTip(app.systemLoad.cpuLoadPercent.load(), app.systemLoad.memoryLoadPercent.load(),
                                 data_.szTip, ARRAYSIZE(data_.szTip));
            break;
        case WM_LBUTTONUP:
            // The icon's callback can arrive again while the window is open;
            // one summary at a time.
            if (summaryOpen_ || (::IsWindowVisible(window) && !::IsIconic(window))) break;
            {
                summaryOpen_ = true;
                CMiniPerfermanceDlg summary;
                summary.DoModal(window);
                summaryOpen_ = false;
            }
            break;
        case WM_LBUTTONDBLCLK:
            RestoreWindow(window);
            break;
        case WM_RBUTTONUP: {
            fw::UniqueMenu menu(::LoadMenuW(fw::Application::ResourceInstance(), MAKEINTRESOURCEW(IDR_NOTIFY)));
            HMENU popup = menu ? ::GetSubMenu(menu.get(), 0) : nullptr;
            if (!popup) break;
            ::SetMenuDefaultItem(popup, ID_NOTIFY_RESTORE, FALSE);
            POINT pt;
            ::GetCursorPos(&pt);
            ::SetForegroundWindow(window);
            owner_->UpdateMenu(popup);
            ::TrackPopupMenu(popup, TPM_LEFTBUTTON, pt.x, pt.y, 0, window, nullptr);
            break;
        }
        default:
            break;
    }
}

void CTrayIcon::Remove() {
    ::Shell_NotifyIconW(NIM_DELETE, &data_);
    // Repaint the notification area so no stale icon image remains.
    if (HWND tray = ::FindWindowW(L"Shell_TrayWnd", nullptr))
        if (HWND notify = ::FindWindowExW(tray, nullptr, L"TrayNotifyWnd", nullptr))
            ::InvalidateRect(notify, nullptr, TRUE);
}
