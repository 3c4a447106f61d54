#include "framework/subclass.h"

#include "framework/app.h"

namespace fw {
namespace {
constexpr UINT_PTR kSubclassId = 0x56657972;  // one subclass of ours per window
}

SubclassedWindow::~SubclassedWindow() { Detach(); }

bool SubclassedWindow::Attach(HWND hwnd) {
    if (!hwnd || Window::FromHandle(hwnd)) return false;
    if (!::SetWindowSubclass(hwnd, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this)))
        return false;
    Bind(hwnd);
    return true;
}

void SubclassedWindow::Detach() {
    if (!hwnd_) return;
    ::RemoveWindowSubclass(hwnd_, SubclassProc, kSubclassId);
    Unbind();
}

LRESULT CALLBACK SubclassedWindow::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                                                UINT_PTR, DWORD_PTR ref) {
    auto* self = reinterpret_cast<SubclassedWindow*>(ref);
    if (msg == WM_NCDESTROY) {
        LRESULT r = ::DefSubclassProc(hwnd, msg, wp, lp);
        self->Detach();
        self->OnFinalDestroy();
        return r;
    }
    LRESULT result = 0;
    if (self->Dispatch(msg, wp, lp, result)) return result;
    return ::DefSubclassProc(hwnd, msg, wp, lp);
}

bool CustomWindow::Register(const wchar_t* className, UINT classStyle, HBRUSH background) {
    WNDCLASSEXW wc{sizeof wc};
    HINSTANCE inst = Application::ResourceInstance();
    if (::GetClassInfoExW(inst, className, &wc)) return true;
    wc = WNDCLASSEXW{sizeof wc};
    wc.style = classStyle;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = inst;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    return ::RegisterClassExW(&wc) != 0;
}

HWND CustomWindow::Create(const wchar_t* className, const wchar_t* text, DWORD style,
                          DWORD exStyle, int x, int y, int w, int h, HWND parent, HMENU idOrMenu) {
    return ::CreateWindowExW(exStyle, className, text, style, x, y, w, h, parent, idOrMenu,
                             Application::ResourceInstance(), this);
}

LRESULT CALLBACK CustomWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = static_cast<CustomWindow*>(Window::FromHandle(hwnd));
    if (!self) {
        if (msg != WM_NCCREATE) return ::DefWindowProcW(hwnd, msg, wp, lp);
        self = static_cast<CustomWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        if (!self) return ::DefWindowProcW(hwnd, msg, wp, lp);
        self->Bind(hwnd);
    }
    if (msg == WM_NCDESTROY) {
        LRESULT r = ::DefWindowProcW(hwnd, msg, wp, lp);
        self->Unbind();
        self->OnFinalDestroy();
        return r;
    }
    LRESULT result = 0;
    if (self->Dispatch(msg, wp, lp, result)) return result;
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace fw
