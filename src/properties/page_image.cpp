#include "properties/page_image.h"

#include "framework/dpi.h"
#include "procinfo/process_info.h"
#include "resource.h"

#include <shlobj.h>

#include <string>

namespace {

// Where the image's icon sits on the page, in pixels.
constexpr int kIconX = 10;
constexpr int kIconY = 18;
constexpr int kIconSize = 48;
// Edits reach this close to the page's right edge.
constexpr int kEditRightGap = 10;

}  // namespace

CPropertiesPageImage::CPropertiesPageImage(RecordRef record, std::shared_ptr<ProcessTable> table)
    : fw::PropertyPage(IDD_PROP_IMAGE), record_(std::move(record)), table_(std::move(table)) {}

bool CPropertiesPageImage::OnInitDialog() {
    const CProcessInfo info;
    const uint32_t pid = record_->pid;
    const std::wstring path = info.GetImagePath(record_->handle);
    const std::wstring commandLine = info.ReadCommandLine(pid);

    std::wstring parent, userName;
    {
        std::lock_guard lock(table_->Lock());
        userName = record_->userName;
        if (RecordRef p = table_->Find(record_->parentPid))
            parent = p->name + L" (PID:" + std::to_wstring(p->pid) + L")";
    }
    std::wstring domain;
    info.GetOwnerName(record_->handle, pid, &domain);

    ::SetDlgItemTextW(hwnd_, IDC_IMAGE_DESCRIPTION,
                      info.GetFileVersionString(path, L"FileDescription").c_str());
    ::SetDlgItemTextW(hwnd_, IDC_IMAGE_COMPANY,
                      info.GetFileVersionString(path, L"CompanyName").c_str());
    ::SetDlgItemTextW(hwnd_, IDC_IMAGE_VERSION,
                      info.GetFileVersionString(path, L"FileVersion").c_str());
    ::SetDlgItemTextW(hwnd_, IDC_IMAGE_PATH, path.c_str());
    ::SetDlgItemTextW(hwnd_, IDC_IMAGE_COMMAND_LINE, commandLine.c_str());
    ::SetDlgItemTextW(hwnd_, IDC_IMAGE_PARENT, parent.c_str());
    ::SetDlgItemTextW(hwnd_, IDC_IMAGE_USER, (domain + L"\\" + userName).c_str());
    LoadIcons(path);
    return true;
}

void CPropertiesPageImage::LoadIcons(const std::wstring& path) {
    // The file's own icon, or the generic one of its kind when the file
    // cannot be read.
    SHFILEINFOW sfi{};
    if ((!path.empty() && ::SHGetFileInfoW(path.c_str(), 0, &sfi, sizeof sfi, SHGFI_ICON)) ||
        ::SHGetFileInfoW(path.empty() ? L".exe" : path.c_str(), FILE_ATTRIBUTE_NORMAL, &sfi,
                         sizeof sfi, SHGFI_ICON | SHGFI_USEFILEATTRIBUTES))
        shellIcon_.reset(sfi.hIcon);
    if (HWND sheetWindow = sheet())
        ::SendMessageW(sheetWindow, WM_SETICON, ICON_BIG,
                       reinterpret_cast<LPARAM>(shellIcon_.get()));

    const veyra::DpiScale px = fw::DpiScaleOf(hwnd_);
    const int iconSize = px(kIconSize);
    HICON large = nullptr;
    if (!path.empty() &&
        ::SHDefExtractIconW(path.c_str(), 0, 0, &large, nullptr, static_cast<UINT>(iconSize)) == S_OK && large)
        largeIcon_.reset(large);
    HWND iconControl = ::GetDlgItem(hwnd_, IDC_IMAGE_ICON);
    HICON shown = largeIcon_ ? largeIcon_.get() : shellIcon_.get();
    ::SendMessageW(iconControl, STM_SETICON, reinterpret_cast<WPARAM>(shown), 0);
    // Set after the icon: a static control sizes itself to the icon it gets.
    ::SetWindowPos(iconControl, nullptr, px(kIconX), px(kIconY), iconSize, iconSize,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPropertiesPageImage::StretchEdits(int width) {
    for (HWND child = ::GetWindow(hwnd_, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[16] = {};
        ::GetClassNameW(child, cls, 16);
        // The separator lines go along with the edits.
        const bool separator =
            ::lstrcmpiW(cls, L"Static") == 0 &&
            (::GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ETCHEDHORZ;
        if (::lstrcmpiW(cls, L"Edit") != 0 && !separator) continue;
        RECT r;
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
        const int w = width - fw::DpiScaleOf(hwnd_)(kEditRightGap) - r.left;
        ::SetWindowPos(child, nullptr, 0, 0, w > 0 ? w : 0, r.bottom - r.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

bool CPropertiesPageImage::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_SIZE:
            StretchEdits(LOWORD(lp));
            return fw::Handled(result);
        case WM_CTLCOLORSTATIC:
            // Labels and the read-only edits sit on the page's own background:
            // no text background of their own, and the brush stays the one the
            // page's handling picks (the tab body of the visual styles, or the
            // dialog colour without them).
            ::SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
            return false;
        default:
            return fw::PropertyPage::OnMessage(msg, wp, lp, result);
    }
}
