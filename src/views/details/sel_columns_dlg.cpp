/*
 * Fills a check list with the headings of the Details columns and, on OK, turns the check marks
 * into widths and a display order. Item i of the check list stands for column i + 1, since column
 * 0 is not offered; both handlers rely on that shift. OK first reads the list's present
 * arrangement, has ArrangeChosenColumns compute the next one, and only then writes it to the
 * settings table and the control.
 */
#include "views/details/sel_columns_dlg.h"

#include "framework/dpi.h"
#include "framework/resources.h"
#include "resource.h"
#include "views/details/quelt_list_ctrl.h"
#include "views/details/sel_columns_logic.h"

#include <vector>

namespace {

// Headings are loaded into at most this many characters.
constexpr size_t kHeadingChars = 200;

}  // namespace

CSelColumnsDlg::CSelColumnsDlg(CQueltListCtrl* detailsList)
    : fw::Dialog(IDD_SELECT_COLUMNS), detailsList_(detailsList) {}

HWND CSelColumnsDlg::List() const {
    return ::GetDlgItem(hwnd_, IDC_COLUMN_LIST);
}

bool CSelColumnsDlg::OnInitDialog() {
    fw::CentreOver(hwnd_, ::GetWindow(hwnd_, GW_OWNER));
    HWND list = List();
    ::SetWindowTheme(list, L"explorer", nullptr);
    const DWORD styles =
        LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES | LVS_EX_SUBITEMIMAGES;
    // The mask equals the styles, so other extended styles stay as they are. Check boxes are
    // switched on before the items go in, because the check states set below depend on them.
    ListView_SetExtendedListViewStyleEx(list, styles, styles);
    RECT client{};
    ::GetClientRect(list, &client);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = client.right - client.left;
    column.pszText = const_cast<wchar_t*>(L"");
    ListView_InsertColumn(list, 0, &column);

    const veyra::DetailColumnSetting* settings = detailsList_ ? detailsList_->columns : nullptr;
    const int count = detailsList_ ? detailsList_->columnCount : veyra::kDetailColumnCount;
    for (int c = 1; c < count; ++c) {
        std::wstring heading = fw::LoadStr(static_cast<UINT>(IDS_DETAILS_COL_FIRST + c));
        if (heading.size() > kHeadingChars) heading.resize(kHeadingChars);
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = c - 1;
        item.pszText = heading.data();
        const int index = ListView_InsertItem(list, &item);
        // The check mark follows the stored width, not the `shown` flag; without a settings table
        // every box stays empty.
        if (settings && settings[c].width != 0) ListView_SetCheckState(list, index, TRUE);
    }
    // The items bring a vertical scroll bar that narrows the client area: the
    // column follows, so no horizontal one appears for nothing.
    ::GetClientRect(list, &client);
    ListView_SetColumnWidth(list, 0, client.right - client.left);
    return true;
}

void CSelColumnsDlg::OnOK() {
    // Without a list or its settings table there is nothing to change, so OK just closes the
    // dialog.
    if (!detailsList_ || !detailsList_->columns) {
        EndDialog(IDOK);
        return;
    }
    CQueltListCtrl& details = *detailsList_;
    HWND target = details.hwnd();
    const int count = details.columnCount;

    std::vector<bool> chosen;
    for (int c = 1; c < count; ++c) chosen.push_back(ListView_GetCheckState(List(), c - 1) != 0);
    veyra::ColumnArrangement now;
    now.order.resize(static_cast<size_t>(count));
    // The order array must already hold `count` entries, as the control writes straight into it.
    ListView_GetColumnOrderArray(target, count, now.order.data());
    for (int c = 0; c < count; ++c) now.widths.push_back(details.ColumnWidth(c));
    const veyra::ColumnArrangement next = veyra::ArrangeChosenColumns(now, chosen, fw::WindowDpi(target));

    ::SendMessageW(target, WM_SETREDRAW, FALSE, 0);
    // Column 0 is left out here and in the width loop below: its width and setting stay untouched,
    // though its display position may shift.
    for (int c = 1; c < count; ++c) {
        veyra::DetailColumnSetting& setting = details.columns[c];
        setting.width = next.widths[static_cast<size_t>(c)];
        setting.shown = setting.width != 0 ? 1 : 0;
    }
    ListView_SetColumnOrderArray(target, count, next.order.data());
    for (int c = 1; c < count; ++c) details.SetColumnWidth(c, next.widths[static_cast<size_t>(c)]);
    ::SendMessageW(target, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(target, nullptr, TRUE);
    EndDialog(IDOK);
}
