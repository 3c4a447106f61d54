/*
 * Draws one centred grey line of text on a window-coloured strip laid over the top of a list. The
 * strip is created hidden and without size; each call that shows it measures the list and its
 * header afresh and then places it. Nothing here follows a later resize, so the owner has to show
 * it again for a new width.
 */
#include "controls/empty_note.h"

#include "framework/dpi.h"
#include "framework/handles.h"

#include <algorithm>

namespace {
const wchar_t kClassName[] = L"VeyraEmptyNote";
constexpr int kTopGap = 12;   // below the header, at 96 DPI
constexpr int kHeight = 28;
}  // namespace

bool CEmptyNote::Create(HWND list, const std::wstring& text) {
    if (!Register(kClassName, CS_HREDRAW | CS_VREDRAW)) return false;
    list_ = list;
    text_ = text;
    return fw::CustomWindow::Create(kClassName, text.c_str(), WS_CHILD, 0, 0, 0, 0, 0, list, nullptr) != nullptr;
}

void CEmptyNote::Show(bool show, int top) {
    if (!hwnd_) return;
    if (!show) {
        if (::IsWindowVisible(hwnd_)) ::ShowWindow(hwnd_, SW_HIDE);
        return;
    }
    RECT client{};
    ::GetClientRect(list_, &client);
    // A header inside the list (Details, Services) covers its top.
    HWND header = reinterpret_cast<HWND>(::SendMessageW(list_, LVM_GETHEADER, 0, 0));
    // A header that was moved out to another parent takes no room in the list and is not counted.
    if (header && ::GetParent(header) == list_ && ::IsWindowVisible(header)) {
        RECT h{};
        ::GetWindowRect(header, &h);
        top = std::max<int>(top, h.bottom - h.top);
    }
    // `top` is already in device pixels, so only the gap and the height are scaled: at 96 DPI, top
    // 0 and a 24-pixel header put the note at y 36.
    const veyra::DpiScale px = fw::DpiScaleOf(list_);
    ::SetWindowPos(hwnd_, HWND_TOP, 0, top + px(kTopGap), client.right, px(kHeight),
                   SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

bool CEmptyNote::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_ERASEBKGND:
            // Claims the background as erased: WM_PAINT fills the whole client area itself, and
            // erasing first would only add flicker.
            result = 1;
            return true;
        case WM_PAINT: {
            fw::PaintDc dc(hwnd_);
            RECT client{};
            ::GetClientRect(hwnd_, &client);
            ::FillRect(dc.get(), &client, ::GetSysColorBrush(COLOR_WINDOW));
            HFONT font = reinterpret_cast<HFONT>(::SendMessageW(::GetParent(list_), WM_GETFONT, 0, 0));
            fw::SelectGuard select(dc.get(), font);
            ::SetBkMode(dc.get(), TRANSPARENT);
            ::SetTextColor(dc.get(), ::GetSysColor(COLOR_GRAYTEXT));
            ::DrawTextW(dc.get(), text_.c_str(), static_cast<int>(text_.size()), &client,
                        DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            result = 0;
            return true;
        }
        case WM_NCHITTEST:
            // Clicks go through to the list below.
            result = HTTRANSPARENT;
            return true;
        default:
            (void)wp;
            (void)lp;
            return false;
    }
}
