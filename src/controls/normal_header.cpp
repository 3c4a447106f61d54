#include "controls/normal_header.h"

#include "app/veyra_app.h"
#include "framework/dpi.h"
#include "framework/theme.h"

bool CNormalHeaderCtrl::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg != WM_PAINT) return false;
    result = Default(msg, wp, lp);
    DrawSortArrow();
    return true;
}

void CNormalHeaderCtrl::DrawSortArrow() {
    if (!sortColumn || !ascending || !theApp().themeActive) return;
    fw::Theme theme(hwnd_, L"HEADER");
    if (!theme) return;  // no styles: no arrow
    RECT r = ItemRect(*sortColumn);
    r.bottom = r.top + fw::DpiScaleOf(hwnd_)(10);
    fw::WindowDc dc(hwnd_);
    SIZE size;
    if (theme.PartSize(dc.get(), HP_HEADERSORTARROW, HSAS_SORTEDUP, size)) r.bottom = r.top + size.cy;
    theme.DrawBackground(dc.get(), HP_HEADERSORTARROW, *ascending ? HSAS_SORTEDUP : HSAS_SORTEDDOWN, r);
}

bool CMyNormalList::AttachList(HWND dialog, int id) {
    if (!AttachDlgItem(dialog, id)) return false;
    return header.Attach(::GetDlgItem(hwnd_, 0));
}
