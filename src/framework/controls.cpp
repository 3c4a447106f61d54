/*
 * Turns plain arguments into the structures the common controls expect and sends them to the
 * wrapped window. The wrappers keep no copy of items or texts, so each query asks the control
 * again. The const casts are there because the structures declare writable text pointers, though
 * the controls only read them when inserting or setting.
 */
#include "framework/controls.h"

#include <vector>

namespace fw {

std::wstring WindowText(HWND hwnd) {
    const int len = ::GetWindowTextLengthW(hwnd);
    // One extra character for the terminator. The reported length can exceed the real one, so the
    // text is cut afterwards to what was copied.
    std::wstring text(static_cast<size_t>(len) + 1, L'\0');
    const int got = ::GetWindowTextW(hwnd, text.data(), len + 1);
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

int ListViewCtrl::ColumnCount() const {
    HWND header = Header();
    return header ? Header_GetItemCount(header) : 0;
}

int ListViewCtrl::InsertColumn(int index, const wchar_t* text, int width, int format) {
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    col.fmt = format;
    col.cx = width;
    col.pszText = const_cast<wchar_t*>(text);
    return ListView_InsertColumn(hwnd_, index, &col);
}

int ListViewCtrl::InsertItem(int index, const std::wstring& text, int image, LPARAM data) {
    LVITEMW item{};
    // A negative image leaves LVIF_IMAGE out of the mask, and iImage is then ignored.
    item.mask = LVIF_TEXT | LVIF_PARAM | (image >= 0 ? LVIF_IMAGE : 0);
    item.iItem = index;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    item.iImage = image;
    item.lParam = data;
    // Gives the new item's index, or -1 on failure. A sorting list may place the item elsewhere
    // than asked, so use the returned index for later calls.
    return ListView_InsertItem(hwnd_, &item);
}

void ListViewCtrl::SetItemText(int item, int column, const std::wstring& text) {
    ListView_SetItemText(hwnd_, item, column, const_cast<wchar_t*>(text.c_str()));
}

std::wstring ListViewCtrl::ItemText(int item, int column) const {
    // LVM_GETITEMTEXT reports only what it copied, so grow until it fits.
    std::vector<wchar_t> buf(256);
    for (;;) {
        LVITEMW li{};
        li.iSubItem = column;
        li.pszText = buf.data();
        li.cchTextMax = static_cast<int>(buf.size());
        const int n = static_cast<int>(
            ::SendMessageW(hwnd_, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&li)));
        // A count of size minus 1 may mean the text was cut: 255 characters in 256 leads to a
        // retry with 1024. At 65536 the result is taken even if cut.
        if (n < static_cast<int>(buf.size()) - 1 || buf.size() >= 65536)
            return std::wstring(buf.data(), static_cast<size_t>(n));
        buf.resize(buf.size() * 4);
    }
}

LPARAM ListViewCtrl::ItemData(int item) const {
    LVITEMW li{};
    li.mask = LVIF_PARAM;
    li.iItem = item;
    // A failed read also gives 0, so it looks the same as an item whose stored value is 0.
    return ListView_GetItem(hwnd_, &li) ? li.lParam : 0;
}

RECT HeaderCtrl::ItemRect(int index) const {
    // Zeroed first, so a failed query yields an empty rectangle.
    RECT r{};
    Header_GetItemRect(hwnd_, index, &r);
    return r;
}

int TabCtrl::InsertItem(int index, const std::wstring& text) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    return TabCtrl_InsertItem(hwnd_, index, &item);
}

RECT TabCtrl::ItemRect(int index) const {
    RECT r{};
    TabCtrl_GetItemRect(hwnd_, index, &r);
    return r;
}

bool ToolTipCtrl::Create(HWND owner) {
    HWND tip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                 WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                                 nullptr, nullptr);
    // The tip window exists before it is attached; false means one of the two steps failed.
    return tip && Attach(tip);
}

void ToolTipCtrl::AddTool(HWND tool, const std::wstring& text) {
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    // TTF_IDISHWND makes uId a window handle, so the whole window is the tool. TTF_SUBCLASS lets
    // the tooltip watch the tool's mouse messages itself, with no relaying by the owner.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = ::GetParent(tool);
    ti.uId = reinterpret_cast<UINT_PTR>(tool);
    ti.lpszText = const_cast<wchar_t*>(text.c_str());
    ::SendMessageW(hwnd_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

}  // namespace fw
