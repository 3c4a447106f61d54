#include "controls/tab_ctrl.h"

#include "app/veyra_app.h"
#include "framework/theme.h"

bool CMyTabCtrl::OnMessage(UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
    if (msg != WM_ERASEBKGND || !theApp().themeActive) return false;
    // With styles the themed paint covers the pane and the tabs; without a
    // theme the control must erase everything itself.
    fw::Theme theme(hwnd_, L"TAB");
    if (!theme) return false;
    // The strip right of the last tab belongs to the parent's background;
    // some theme implementations leave it unpainted after a resize.
    const int count = ItemCount();
    if (count > 0) {
        RECT last = ItemRect(count - 1), client;
        ::GetClientRect(hwnd_, &client);
        RECT strip{last.right, 0, client.right, last.bottom};
        ::DrawThemeParentBackground(hwnd_, reinterpret_cast<HDC>(wp), &strip);
    }
    result = 1;
    return true;
}

bool CMyTabCtrl::OnReflected(UINT msg, WPARAM, LPARAM, LRESULT& result) {
    if (msg < WM_CTLCOLORMSGBOX || msg > WM_CTLCOLORSTATIC) return false;
    if (!white_) white_.reset(::CreateSolidBrush(RGB(255, 255, 255)));
    result = reinterpret_cast<LRESULT>(white_.get());
    return true;
}
