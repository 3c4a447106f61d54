/*
 * Draws the theme's sort arrow over the header's own painting, reading column and direction
 * through pointers that the owning view sets.
 */
#include "controls/normal_header.h"

#include "app/veyra_app.h"
#include "controls/theme_rects.h"
#include "framework/dpi.h"
#include "framework/theme.h"

bool CNormalHeaderCtrl::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg != WM_PAINT) return false;
    result = Default(msg, wp, lp);
    DrawSortArrow();
    return true;
}

void CNormalHeaderCtrl::DrawSortArrow() {
    // With either pointer still null there is no sort state to show.
    if (!sortColumn || !ascending || !theApp().themeActive) return;
    fw::Theme theme(hwnd_, L"HEADER");
    if (!theme) return;  // no styles: no arrow
    fw::WindowDc dc(hwnd_);
    veyra::DrawSortArrow(theme, dc.get(), *ascending, ItemRect(*sortColumn), fw::DpiScaleOf(hwnd_)(kSortBand));
}

bool CMyNormalList::AttachList(HWND dialog, int id) {
    if (!AttachDlgItem(dialog, id)) return false;
    // A list view's header is its child with control ID 0.
    return header.Attach(::GetDlgItem(hwnd_, 0));
}
