/*
 * Turns a standard edit control into a filter box by handling some of its messages and drawing on
 * top of its own paint. The edit holds the text, and the hint, clear button and tint all depend on
 * whether it is empty. Esc and the clear button both empty it through SetText; the resulting
 * EN_CHANGE arrives in OnReflected, so onChange runs just as it does for typing.
 */
#include "controls/search_box.h"

#include "framework/dpi.h"

#include <windowsx.h>

namespace {
constexpr int kButtonWidth = 20;  // at 96 DPI
constexpr int kCrossHalf = 4;
}  // namespace

bool CSearchBox::Create(HWND parent, int id, const std::wstring& cue) {
    // The edit starts with zero size and without WS_VISIBLE, so the caller has to place and show
    // it.
    HWND edit = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                  WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT, 0, 0, 0, 0, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                  reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(parent, GWLP_HINSTANCE)),
                                  nullptr);
    if (!edit) return false;
    // If attaching fails, the edit is destroyed so that no plain one stays behind in the parent.
    if (!Attach(edit)) {
        ::DestroyWindow(edit);
        return false;
    }
    cue_ = cue;
    filteringBrush_.reset(::CreateSolidBrush(kFilteringColor));
    if (HFONT font = reinterpret_cast<HFONT>(::SendMessageW(parent, WM_GETFONT, 0, 0)))
        ::SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Covers a parent that returns no font; otherwise WM_SETFONT has already set the margins
    // through OnMessage.
    UpdateMargins();
    return true;
}

int CSearchBox::ButtonWidth() const { return fw::DpiScaleOf(hwnd_)(kButtonWidth); }

void CSearchBox::UpdateMargins() {
    // The right margin is kept free for the clear button whether it shows or
    // not, so the text does not shift when the first character comes.
    const int px = fw::DpiScaleOf(hwnd_)(3);
    ::SendMessageW(hwnd_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(px, ButtonWidth()));
}

std::wstring CSearchBox::Text() const {
    // The extra character is room for the terminator, and the resize cuts the string to what was
    // copied: "abc" needs 4 and ends up as 3.
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(hwnd_)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()))));
    return text;
}

void CSearchBox::SetText(const std::wstring& text) { ::SetWindowTextW(hwnd_, text.c_str()); }

void CSearchBox::FocusAndSelectAll() {
    ::SetFocus(hwnd_);
    ::SendMessageW(hwnd_, EM_SETSEL, 0, -1);
}

// An empty box gives a zero rectangle, which PtInRect never matches, so the mouse handlers need no
// separate check. Otherwise, at 96 DPI, a client area 200 wide gives a button from 180 to 200.
RECT CSearchBox::ClearButtonRect() const {
    RECT client{};
    if (Empty()) return client;
    ::GetClientRect(hwnd_, &client);
    client.left = client.right - ButtonWidth();
    return client;
}

bool CSearchBox::PreTranslateMessage(MSG& msg) {
    if (msg.hwnd != hwnd_ || msg.message != WM_KEYDOWN) return false;
    // GetKeyState is negative while a key is down. With Ctrl or Alt held, the keys below are not
    // taken.
    const bool modifier = ::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0;
    switch (msg.wParam) {
        case VK_ESCAPE:
            if (modifier) return false;
            if (!Empty()) {
                SetText(L"");
            } else if (onLeave) {
                onLeave(false);
            }
            // Esc counts as handled even when the box is empty and onLeave is not set.
            return true;
        case VK_RETURN:
        case VK_DOWN:
            if (modifier) return false;
            if (onLeave) onLeave(true);
            return true;
        default:
            return false;
    }
}

void CSearchBox::OnPaint() {
    const bool empty = Empty();
    const bool focused = ::GetFocus() == hwnd_;
    // HideCaret calls add up, so each needs its ShowCaret; focused is read once to keep the two
    // paired.
    if (focused) ::HideCaret(hwnd_);
    // The default handler has already validated the window, so a paint DC would have nothing left
    // to draw into.
    fw::WindowDc dc(hwnd_);
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    if (empty && !cue_.empty()) {
        RECT text{};
        ::SendMessageW(hwnd_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
        HFONT font = reinterpret_cast<HFONT>(::SendMessageW(hwnd_, WM_GETFONT, 0, 0));
        fw::SelectGuard select(dc.get(), font);
        ::SetBkMode(dc.get(), TRANSPARENT);
        ::SetTextColor(dc.get(), ::GetSysColor(COLOR_GRAYTEXT));
        // The caret sits before the hint, as the system's own hints have it.
        text.left += 1;
        ::DrawTextW(dc.get(), cue_.c_str(), static_cast<int>(cue_.size()), &text,
                    DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    if (!empty) {
        const RECT button = ClearButtonRect();
        const int half = fw::DpiScaleOf(hwnd_)(kCrossHalf);
        // LineTo leaves out its end point, hence the extra pixel in the strokes below. With half =
        // 4 around (190,10), the first runs from (186,6) to (194,14).
        const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
        // Declared before the guard so that it outlives it: a pen should not be deleted while
        // selected into a DC.
        fw::UniquePen pen(::CreatePen(PS_SOLID, fw::DpiScaleOf(hwnd_)(1) + 1, RGB(96, 96, 96)));
        fw::SelectGuard selectPen(dc.get(), pen.get());
        ::MoveToEx(dc.get(), cx - half, cy - half, nullptr);
        ::LineTo(dc.get(), cx + half + 1, cy + half + 1);
        ::MoveToEx(dc.get(), cx + half, cy - half, nullptr);
        ::LineTo(dc.get(), cx - half - 1, cy + half + 1);
    }
    if (focused) ::ShowCaret(hwnd_);
}

bool CSearchBox::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_PAINT:
            result = Default(msg, wp, lp);
            OnPaint();
            return true;
        case WM_SETFONT:
            result = Default(msg, wp, lp);
            // Done after the default handling, so these margins replace any the edit sets for the
            // new font.
            UpdateMargins();
            return true;
        case WM_SETCURSOR: {
            POINT pt;
            ::GetCursorPos(&pt);
            ::ScreenToClient(hwnd_, &pt);
            const RECT button = ClearButtonRect();
            if (LOWORD(lp) == HTCLIENT && ::PtInRect(&button, pt)) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
                result = TRUE;
                return true;
            }
            return false;
        }
        case WM_LBUTTONDOWN:
        // The second of two quick presses arrives as a double-click and has to work on the button
        // too.
        case WM_LBUTTONDBLCLK: {
            const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            const RECT button = ClearButtonRect();
            if (!::PtInRect(&button, pt)) return false;
            SetText(L"");
            ::SetFocus(hwnd_);
            result = 0;
            return true;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The hint is drawn over the edit's own paint; it follows the caret.
            result = Default(msg, wp, lp);
            ::InvalidateRect(hwnd_, nullptr, TRUE);
            return true;
        default:
            return false;
    }
}

bool CSearchBox::OnReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    (void)lp;
    switch (msg) {
        case WM_CTLCOLOREDIT:
            if (Empty() || !filteringBrush_) return false;
            ::SetBkColor(reinterpret_cast<HDC>(wp), kFilteringColor);
            // The edit fills its background with this brush and uses the DC's colour behind the
            // characters, so both need the same tint. The brush remains owned by filteringBrush_.
            result = reinterpret_cast<LRESULT>(filteringBrush_.get());
            return true;
        case WM_COMMAND:
            if (HIWORD(wp) != EN_CHANGE) return false;
            // The tint, the hint and the button change with the first and
            // the last character only.
            if (Empty() != wasEmpty_) {
                // Updated before onChange runs, so a callback that changes the text again is
                // compared with the current state.
                wasEmpty_ = Empty();
                ::InvalidateRect(hwnd_, nullptr, TRUE);
            }
            if (onChange) onChange();
            result = 0;
            return true;
        default:
            return false;
    }
}
