// Typed wrappers of the common controls. Each is a subclassed window so a
// derived class can add behaviour; used unsubclassed they are thin views of
// an HWND (Wrap).
#pragma once

#include "framework/subclass.h"

#include <string>

namespace fw {

// The window's current text; empty when it has none or it cannot be read.
std::wstring WindowText(HWND hwnd);

// Items and columns are addressed by zero-based position, so inserting or deleting an item shifts
// the numbers of those after it.
class ListViewCtrl : public SubclassedWindow {
public:
    int ItemCount() const { return ListView_GetItemCount(hwnd_); }
    int ColumnCount() const;
    int ColumnWidth(int column) const { return ListView_GetColumnWidth(hwnd_, column); }
    void SetColumnWidth(int column, int width) { ListView_SetColumnWidth(hwnd_, column, width); }
    int InsertColumn(int index, const wchar_t* text, int width, int format = LVCFMT_LEFT);
    // The style serves as both mask and value, so bits not named in it stay as they are and none
    // can be cleared here.
    void AddExtendedStyle(DWORD style) { ListView_SetExtendedListViewStyleEx(hwnd_, style, style); }
    int InsertItem(int index, const std::wstring& text, int image = -1, LPARAM data = 0);
    void SetItemText(int item, int column, const std::wstring& text);
    std::wstring ItemText(int item, int column) const;
    LPARAM ItemData(int item) const;
    // Searching from -1 includes item 0. The result is the first selected item, or -1 when nothing
    // is selected.
    int SelectedItem() const { return ListView_GetNextItem(hwnd_, -1, LVNI_SELECTED); }
    void DeleteItem(int item) { ListView_DeleteItem(hwnd_, item); }
    void DeleteAllItems() { ListView_DeleteAllItems(hwnd_); }
    // Can be null, which ColumnCount reports as 0 columns.
    HWND Header() const { return ListView_GetHeader(hwnd_); }
};

class HeaderCtrl : public SubclassedWindow {
public:
    int ItemCount() const { return Header_GetItemCount(hwnd_); }
    RECT ItemRect(int index) const;
};

class TabCtrl : public SubclassedWindow {
public:
    int InsertItem(int index, const std::wstring& text);
    // Gives -1 when no tab is selected.
    int CurSel() const { return TabCtrl_GetCurSel(hwnd_); }
    // The control sends no TCN_SELCHANGE for this, so the caller has to switch the page itself.
    void SetCurSel(int index) { TabCtrl_SetCurSel(hwnd_, index); }
    int ItemCount() const { return TabCtrl_GetItemCount(hwnd_); }
    RECT ItemRect(int index) const;
};

class ButtonCtrl : public SubclassedWindow {};
class StaticCtrl : public SubclassedWindow {};

class ProgressCtrl : public SubclassedWindow {
public:
    // PBM_SETRANGE32 takes full 32-bit limits, unlike PBM_SETRANGE with its 16-bit ones.
    void SetRange(int low, int high) { ::SendMessageW(hwnd_, PBM_SETRANGE32, low, high); }
    void SetPos(int pos) { ::SendMessageW(hwnd_, PBM_SETPOS, pos, 0); }
};

class ToolTipCtrl : public SubclassedWindow {
public:
    // Creates a tooltip window owned by `owner`.
    bool Create(HWND owner);
    // Call after Create, and once the tool has its final parent, because that parent is recorded
    // with the tool.
    void AddTool(HWND tool, const std::wstring& text);
};

}  // namespace fw
