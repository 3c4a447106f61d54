#include "controls/confirm_box.h"

#include "app/veyra_app.h"
#include "framework/controls.h"
#include "framework/dpi.h"
#include "framework/handles.h"

#include <utility>

namespace veyra {

namespace {

// What the hook of one open box puts on it.
struct ConfirmTexts {
    std::wstring okText;
    std::wstring cancelText;
    std::wstring heading;
    HWND owner = nullptr;
    bool applied = false;
    fw::UniqueFont headingFont;
};

// The box now opening on this thread. A box opened from inside another one's
// message loop stacks on top and restores the outer one when it closes.
thread_local ConfirmTexts* t_texts = nullptr;

HWND MainWindowOrNull() {
    auto* app = dynamic_cast<CVeyraApp*>(fw::Application::Current());
    return app ? app->mainWindow : nullptr;
}

bool IsDialogWindow(HWND hwnd) {
    wchar_t cls[16] = {};
    ::GetClassNameW(hwnd, cls, 16);
    return ::lstrcmpW(cls, L"#32770") == 0;
}

// The client rectangle of a child in its parent's client coordinates.
RECT ChildRect(HWND child) {
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The OK text may be longer than the system's "OK": the button grows to the
// left, so it keeps its place next to Cancel.
void RelabelOk(HWND box, const std::wstring& text) {
    HWND button = ::GetDlgItem(box, IDOK);
    if (!button) return;
    SIZE extent{};
    {
        fw::WindowDc dc(button);
        fw::SelectGuard font(dc.get(),
                             reinterpret_cast<HGDIOBJ>(::SendMessageW(button, WM_GETFONT, 0, 0)));
        ::GetTextExtentExPointW(dc.get(), text.c_str(), static_cast<int>(text.size()), 1024,
                                nullptr, nullptr, &extent);
    }
    const RECT r = ChildRect(button);
    const int width = extent.cx + fw::DpiScaleOf(box)(kConfirmOkPadding);
    ::SetWindowPos(button, nullptr, r.right - width, r.top, width, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowTextW(button, text.c_str());
}

// The heading covers the top of the message text, which the caller pushed
// down with line feeds.
void AddHeading(HWND box, ConfirmTexts& texts) {
    HWND message = ::GetDlgItem(box, kMessageBoxTextId);
    if (!message) return;
    const RECT r = ChildRect(message);
    HWND heading =
        ::CreateWindowExW(0, L"static", texts.heading.c_str(), WS_CHILD | WS_VISIBLE | SS_NOTIFY,
                          r.left, r.top, r.right - r.left, fw::DpiScaleOf(box)(kConfirmHeadingHeight), box, nullptr,
                          ::GetModuleHandleW(nullptr), nullptr);
    if (!heading) return;
    LOGFONTW lf{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfHeight = fw::DpiScaleOf(box)(kConfirmHeadingFontHeight);
    texts.headingFont.reset(::CreateFontIndirectW(&lf));
    ::SendMessageW(heading, WM_SETFONT, reinterpret_cast<WPARAM>(texts.headingFont.get()), TRUE);
}

void Relabel(HWND box, ConfirmTexts& texts) {
    if (!texts.okText.empty()) RelabelOk(box, texts.okText);
    if (!texts.cancelText.empty())
        if (HWND cancel = ::GetDlgItem(box, IDCANCEL))
            ::SetWindowTextW(cancel, texts.cancelText.c_str());
    if (!texts.heading.empty()) AddHeading(box, texts);
}

// Waits for the box to be shown, once its own layout is done.
LRESULT CALLBACK UntilShown(HWND box, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data) {
    if (msg == WM_NCDESTROY) {
        ::RemoveWindowSubclass(box, UntilShown, id);
    } else if (msg == WM_SHOWWINDOW && wp) {
        const LRESULT result = ::DefSubclassProc(box, msg, wp, lp);
        ::RemoveWindowSubclass(box, UntilShown, id);
        Relabel(box, *reinterpret_cast<ConfirmTexts*>(data));
        return result;
    }
    return ::DefSubclassProc(box, msg, wp, lp);
}

LRESULT CALLBACK ConfirmHook(int code, WPARAM wp, LPARAM lp) {
    ConfirmTexts* texts = t_texts;
    if (code == HCBT_ACTIVATE && texts && !texts->applied) {
        HWND box = reinterpret_cast<HWND>(wp);
        if (IsDialogWindow(box)) {
            // Once only: the box is activated again whenever the user comes
            // back to it.
            texts->applied = true;
            fw::CentreOver(box, texts->owner);
            // Some systems activate the box before it has laid out its
            // buttons and text; the layout would undo the changes.
            if (::IsWindowVisible(box)) {
                Relabel(box, *texts);
            } else {
                ::SetWindowSubclass(box, UntilShown, 1, reinterpret_cast<DWORD_PTR>(texts));
            }
        }
    }
    return ::CallNextHookEx(nullptr, code, wp, lp);
}

}  // namespace

int ConfirmBox(HWND owner, const std::wstring& message, const std::wstring& caption, UINT style,
               const std::wstring& okText, const std::wstring& cancelText,
               const std::wstring& heading) {
    HWND main = MainWindowOrNull();
    if (main) owner = main;
    std::wstring title = caption;
    if (title.empty() && main) title = fw::WindowText(main);

    ConfirmTexts texts{okText, cancelText, heading, owner};
    // A box opened on a worker thread (end process tree) has an input state of its own: the main
    // window keeps the activation and the box opens with an inactive caption, waiting for a
    // click. Sharing the main window thread's input state while it is open makes it the active
    // window as a box of that thread would be.
    const DWORD ownerThread = owner ? ::GetWindowThreadProcessId(owner, nullptr) : 0;
    const bool attached = ownerThread && ownerThread != ::GetCurrentThreadId() &&
                          ::AttachThreadInput(::GetCurrentThreadId(), ownerThread, TRUE);
    ConfirmTexts* outer = std::exchange(t_texts, &texts);
    HHOOK hook = ::SetWindowsHookExW(WH_CBT, ConfirmHook, nullptr, ::GetCurrentThreadId());
    const std::wstring text = heading.empty() ? message : L"\n\n\n\n" + message;
    const int result = ::MessageBoxW(owner, text.c_str(), title.c_str(), style);
    if (hook) ::UnhookWindowsHookEx(hook);
    if (attached) ::AttachThreadInput(::GetCurrentThreadId(), ownerThread, FALSE);
    t_texts = outer;
    return result;
}

}  // namespace veyra
