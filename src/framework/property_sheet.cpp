#include "framework/property_sheet.h"

#include "framework/app.h"

#include <cstring>

namespace fw {
namespace {

// The styles to add to the template of the sheet being created on this
// thread: the template callback has no parameter to find its sheet by.
thread_local DWORD t_addStyle = 0;

// The template handed to the callback is in the classic layout (style
// first) or in the extended one (version 1, signature 0xFFFF, help id and
// extended style before the style). It is only bytes to us.
void AddTemplateStyle(void* dialogTemplate, DWORD style) {
    if (!dialogTemplate || !style) return;
    auto* bytes = static_cast<unsigned char*>(dialogTemplate);
    WORD version = 0, signature = 0;
    std::memcpy(&version, bytes, sizeof version);
    std::memcpy(&signature, bytes + 2, sizeof signature);
    const size_t at = (version == 1 && signature == 0xFFFF) ? 12 : 0;
    DWORD current = 0;
    std::memcpy(&current, bytes + at, sizeof current);
    current |= style;
    std::memcpy(bytes + at, &current, sizeof current);
}

}  // namespace

HPROPSHEETPAGE PropertyPage::CreatePageHandle() {
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    psp.dwFlags = PSP_DEFAULT;
    psp.hInstance = Application::ResourceInstance();
    psp.pszTemplate = MAKEINTRESOURCEW(templateId());
    psp.pfnDlgProc = PageProc;
    psp.lParam = reinterpret_cast<LPARAM>(this);
    return ::CreatePropertySheetPageW(&psp);
}

INT_PTR CALLBACK PropertyPage::PageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // A page's WM_INITDIALOG carries a copy of its page structure, whose
    // lParam is the object; the dialog procedure wants the object itself.
    if (msg == WM_INITDIALOG && !Window::FromHandle(hwnd)) {
        const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(lp);
        if (!psp || !psp->lParam) return FALSE;
        lp = psp->lParam;
    }
    return DialogProc(hwnd, msg, wp, lp);
}

bool PropertyPage::OnMessage(UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
    if (msg != WM_NOTIFY) return false;
    const auto& hdr = *reinterpret_cast<const NMHDR*>(lp);
    if (hdr.code != static_cast<UINT>(PSN_SETACTIVE) || hdr.hwndFrom != sheet()) return false;
    const bool first = !activated_;
    activated_ = true;
    OnSetActive(first);
    result = 0;  // accept the activation
    return true;
}

int CALLBACK PropertySheet::SheetCallback(HWND, UINT msg, LPARAM lp) {
    if (msg == PSCB_PRECREATE) AddTemplateStyle(reinterpret_cast<void*>(lp), t_addStyle);
    return 0;
}

HWND PropertySheet::Create(HWND parent, int startPage) {
    std::vector<HPROPSHEETPAGE> handles;
    for (PropertyPage* page : pages_) {
        HPROPSHEETPAGE h = page->CreatePageHandle();
        if (!h) {
            for (HPROPSHEETPAGE made : handles) ::DestroyPropertySheetPage(made);
            return nullptr;
        }
        handles.push_back(h);
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_MODELESS | PSH_USECALLBACK;
    header.hwndParent = parent;
    header.hInstance = Application::ResourceInstance();
    header.pszCaption = caption_.c_str();
    header.nPages = static_cast<UINT>(handles.size());
    header.nStartPage = static_cast<UINT>(startPage);
    header.phpage = handles.data();
    header.pfnCallback = SheetCallback;
    t_addStyle = addTemplateStyle;
    const INT_PTR made = ::PropertySheetW(&header);
    t_addStyle = 0;
    HWND hwnd = made > 0 ? reinterpret_cast<HWND>(made) : nullptr;
    if (!hwnd) {
        // The sheet frees the page handles only once it exists.
        for (HPROPSHEETPAGE h : handles) ::DestroyPropertySheetPage(h);
        return nullptr;
    }
    if (!Attach(hwnd)) {
        ::DestroyWindow(hwnd);
        return nullptr;
    }
    OnCreated();
    return hwnd_;
}

void PropertySheet::RunUntilClosed() {
    HWND self = hwnd_;
    MSG msg;
    // OK, Cancel and the close box leave a modeless sheet with no current
    // page; it is ours to destroy then.
    while (::IsWindow(self) && PropSheet_GetCurrentPageHwnd(self)) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == -1) break;
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (PropSheet_IsDialogMessage(self, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    if (::IsWindow(self)) ::DestroyWindow(self);
}

bool PropertySheet::Run(HWND parent, int startPage) {
    if (!Create(parent, startPage)) return false;
    RunUntilClosed();
    return true;
}

}  // namespace fw
