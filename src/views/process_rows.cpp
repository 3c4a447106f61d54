/*
 * Helpers that act on process rows and list headers handed in by the caller. They keep no state of
 * their own: the header totals come from the application's shared load summary, and the text last
 * shown is kept in the column settings, which is what lets an unchanged total skip the redraw.
 */
#include "views/process_rows.h"

#include "app/veyra_app.h"
#include "controls/confirm_box.h"
#include "controls/cool_list_ctrl.h"
#include "framework/resources.h"
#include "resource.h"
#include "views/details/details_view.h"
#include "views/details/process_control.h"

#include <algorithm>
#include <iterator>

namespace process_rows {

using namespace veyra;

void SetExpandItem(HMENU menu, UINT id, bool expanded) {
    const std::wstring text = fw::LoadStr(expanded ? IDS_COLLAPSE : IDS_EXPAND);
    ::ModifyMenuW(menu, id, MF_BYCOMMAND | MF_STRING, id, text.c_str());
    ::SetMenuDefaultItem(menu, id, FALSE);
}

void EndProcessAfterAsking(HWND fallbackOwner, const RecordRef& record, const std::wstring& imageName) {
    if (!record) return;
    ConfirmAndEnd(fallbackOwner, record, imageName);
}

void GoToDetails(CDetailsView* details, uint32_t pid) {
    if (!details) return;
    CQueltListCtrl& list = details->list();
    const int count = list.ItemCount();
    for (int i = 0; i < count; ++i) {
        const auto* r = reinterpret_cast<const CProcessRecord*>(list.ItemData(i));
        if (!r || r->pid != pid) continue;
        // Index -1 addresses all rows, so the old selection and focus are cleared before the found
        // row gets them. In the reverse order the new selection would be wiped as well.
        ListView_SetItemState(list.hwnd(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_SetItemState(list.hwnd(), i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(list.hwnd(), i, FALSE);
        break;
    }
    // The tab is switched even when no row has this pid; the selection then stays as it was.
    CTabView::ShowTab(CTabView::kTabDetails);
}

void SetUpList(CCoolListCtrl& list) {
    list.AddExtendedStyle(LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    if (theApp().themeActive) return;
    HWND hwnd = list.hwnd();
    ::SetWindowLongPtrW(hwnd, GWL_EXSTYLE, ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & ~WS_EX_CLIENTEDGE);
    ::SetWindowLongPtrW(hwnd, GWL_STYLE, ::GetWindowLongPtrW(hwnd, GWL_STYLE) | WS_BORDER);
}

namespace {

void ShowHeaderTotal(CCoolListCtrl& list, ColumnSetting& column, int index, const std::wstring& text,
                     double percent) {
    std::u16string text16(text.begin(), text.end());
    // One element stays free for the terminating zero: a buffer of 16 would keep at most 15
    // characters.
    if (text16.size() >= std::size(column.headerText)) text16.resize(std::size(column.headerText) - 1);
    const std::u16string old(column.headerText,
                             std::find(std::begin(column.headerText), std::end(column.headerText), u'\0'));
    const auto value = static_cast<float>(percent);
    if (text16 == old && value == column.headerPercent) return;
    // What the band shows of a column is its total and whether it is red.
    const bool redrawn = text16 != old || (value > CCoolheaderCtrl::kAlarmPercent) !=
                                              (column.headerPercent > CCoolheaderCtrl::kAlarmPercent);
    // Clearing the whole buffer first removes the tail of a longer old text and supplies the
    // terminating zero. The percentage is stored even when nothing is redrawn, so the next call
    // compares with the latest value.
    std::fill(std::begin(column.headerText), std::end(column.headerText), u'\0');
    std::copy(text16.begin(), text16.end(), column.headerText);
    column.headerPercent = value;
    HWND header = list.header.hwnd();
    if (!redrawn || !header) return;
    RECT item{};
    Header_GetItemRect(header, index, &item);
    ::InvalidateRect(header, &item, TRUE);
}

}  // namespace

void ShowHeaderTotals(CCoolListCtrl& list, ColumnSetting* columns, int firstLoadColumn, TotalFormat format) {
    const SystemLoadSummary& load = theApp().systemLoad;
    const double values[] = {load.cpuLoadPercent.load(), load.memoryLoadPercent.load(), load.diskLoadPercent.load(),
                             load.networkLoadPercent.load()};
    for (int k = 0; k < 4; ++k) {
        // The load columns must stand in the order of `values`: with firstLoadColumn 5, the disk
        // total at k = 2 goes to column 7.
        const int c = firstLoadColumn + k;
        if (!columns[c].inView) continue;
        ShowHeaderTotal(list, columns[c], c, format(c, values[k]), values[k]);
    }
}

}  // namespace process_rows
