/*
 * Routes the messages of a process row list to the derived tab and carries out the work that does
 * not depend on the tab's own rows. A sort takes two steps: NumberRows stamps each row with its
 * index while the caller collects keys, then SortRowsBy orders the list by those stamps. Commands
 * start from a row index, look the row up again and hold their own reference to its record,
 * because rows can go while a menu or box is open. Record fields shared with other threads are
 * read under the lock of the details view's table.
 */
#include "views/grouped_list_view.h"

#include "app/messages.h"
#include "app/shell_actions.h"
#include "app/veyra_app.h"
#include "framework/app.h"
#include "framework/handles.h"
#include "framework/resources.h"
#include "resource.h"
#include "views/details/details_view.h"
#include "views/details/process_control.h"

#include <algorithm>
#include <iterator>
#include <set>

using namespace veyra;

namespace {

// Wine's ntdll exports wine_get_version and the one of Windows does not. InitializeList keeps the
// answer in workingSetStandsIn_.
bool RunningUnderWine() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// One sort in progress: the list hands the comparison only the two rows.
struct SortCall {
    size_t count;
    const std::function<int(size_t, size_t)>* compare;
};

// The control passes the item data of both rows, which are ProcessRow pointers. Their sortIndex
// leads back to the keys read before the sort; an index outside the numbered range compares as
// equal instead of reaching past the keys.
int CALLBACK CompareBySortIndex(LPARAM a, LPARAM b, LPARAM context) {
    const auto* call = reinterpret_cast<const SortCall*>(context);
    const auto ia = static_cast<size_t>(reinterpret_cast<const ProcessRow*>(a)->sortIndex);
    const auto ib = static_cast<size_t>(reinterpret_cast<const ProcessRow*>(b)->sortIndex);
    if (ia >= call->count || ib >= call->count) return 0;
    return (*call->compare)(ia, ib);
}

void ShowHeaderTotal(CCoolListCtrl& list, ColumnSetting& column, int index, const std::wstring& text,
                     double percent) {
    std::u16string text16(text.begin(), text.end());
    // Leaves room for the terminator: an array of n characters takes at most n - 1 of text.
    if (text16.size() >= std::size(column.headerText)) text16.resize(std::size(column.headerText) - 1);
    const std::u16string old(column.headerText,
                             std::find(std::begin(column.headerText), std::end(column.headerText), u'\0'));
    // Narrowed before the comparison, as the stored percentage is a float; a double would differ
    // from it nearly every time.
    const auto value = static_cast<float>(percent);
    if (text16 == old && value == column.headerPercent) return;
    // What the band shows of a column is its total and whether it is red.
    const bool redrawn = text16 != old || (value > CCoolheaderCtrl::kAlarmPercent) !=
                                              (column.headerPercent > CCoolheaderCtrl::kAlarmPercent);
    // The whole array is cleared first, so a shorter text leaves no tail of the old one and is
    // always terminated. Text and percentage are stored even when nothing is redrawn, so the next
    // call compares with the latest figures.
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

// ---- start-up -------------------------------------------------------------------------

bool CGroupedListView::InitializeList(int listId, ColumnSetting* columns, UINT firstText, int count) {
    CVeyraApp& app = theApp();
    if (!list_.AttachTo(hwnd_, listId)) return false;
    list_.AddExtendedStyle(LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    HWND hwnd = list_.hwnd();
    // The system image list is the application's: the list must not destroy it.
    LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE) | LVS_SHAREIMAGELISTS;
    if (!app.themeActive) {
        // Without visual styles a plain border in place of the sunken edge.
        ::SetWindowLongPtrW(hwnd, GWL_EXSTYLE, ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & ~WS_EX_CLIENTEDGE);
        style |= WS_BORDER;
    }
    ::SetWindowLongPtrW(hwnd, GWL_STYLE, style);
    list_.InsertColumns(columns, firstText, count);
    list_.SetImageList(app.systemImageList);
    list_.sortColumn = 0;
    list_.ascending = true;
    workingSetStandsIn_ = RunningUnderWine();
    emptyNote_.Create(hwnd, fw::LoadStr(IDS_SEARCH_NO_MATCH));
    return true;
}

// The pointer serves only as a key and is not followed here. Held entries that no longer have a
// row are dropped in the same pass.
void CGroupedListView::ForgetHeld(const CProcessRecord* record) {
    expandedWhenHeld_.erase(record);
    held_.erase(std::remove_if(held_.begin(), held_.end(),
                               [&](const HeldRow& h) { return !h.row || h.row->process.get() == record; }),
                held_.end());
}

void CGroupedListView::StoreColumnWidths() {
    if (!list_.hwnd() || !list_.columns) return;
    for (int i = 0; i < list_.columnCount; ++i) list_.columns[i].width = list_.ColumnWidth(i);
}

// ---- expansion ----------------------------------------------------------------------------

void CGroupedListView::ToggleExpand(int row) {
    // The row number can be stale or come from a message, so it is checked against the list first.
    // Rows of other kinds than collapsed and expanded are left alone.
    const ProcessRow* data = row >= 0 && row < list_.ItemCount() ? list_.Row(row) : nullptr;
    if (!data) return;
    if (data->rowKind == kKindCollapsed)
        Expand(row);
    else if (data->rowKind == kKindExpanded)
        Collapse(row);
}

// Expanding may sort, so rows move: look for the next candidate afresh each time. A row is
// tried once, also when it cannot change (a row without a process), so this ends.
void CGroupedListView::ExpandAll(bool expand) {
    if (!list_.hwnd()) return;
    const int wanted = expand ? kKindCollapsed : kKindExpanded;
    std::set<const ProcessRow*> tried;
    for (;;) {
        int found = -1;
        for (int i = 0, n = list_.ItemCount(); i < n && found < 0; ++i) {
            // The insert stands last, so only a row of the wanted kind is marked as tried. Rows
            // are remembered by pointer because their indexes shift with every expansion.
            const ProcessRow* row = list_.Row(i);
            if (row && row->rowKind == wanted && tried.insert(row).second) found = i;
        }
        if (found < 0) return;
        if (expand)
            Expand(found);
        else
            Collapse(found);
    }
}

// ---- sorting and totals ---------------------------------------------------------------------

int CGroupedListView::CompareText(const std::wstring& a, const std::wstring& b) {
    // lstrcmpW compares by the rules of the user's locale, not by character codes, and is
    // case-sensitive.
    return ::lstrcmpW(a.c_str(), b.c_str());
}

// Must run right before SortRowsBy, with no row added or removed in between. A missing row is
// skipped but still uses up its number, so keys stored by index stay aligned with the list.
void CGroupedListView::NumberRows(const std::function<void(size_t, ProcessRow&)>& read) {
    const int count = list_.ItemCount();
    for (int i = 0; i < count; ++i) {
        ProcessRow* row = list_.Row(i);
        if (!row) continue;
        row->sortIndex = i;
        read(static_cast<size_t>(i), *row);
    }
}

void CGroupedListView::SortRowsBy(size_t count, const std::function<int(size_t, size_t)>& compare) {
    bool inOrder = true;
    // Comparing neighbours is enough for a consistent order, and it relies on row i still having
    // sortIndex i. Equal neighbours count as in order; with no row or one row the loop does not
    // run and nothing is sorted.
    for (size_t i = 1; i < count && inOrder; ++i) inOrder = compare(i - 1, i) <= 0;
    if (inOrder) return;
    // May live on the stack, since the sort is finished when ListView_SortItems returns.
    SortCall call{count, &compare};
    ListView_SortItems(list_.hwnd(), CompareBySortIndex, reinterpret_cast<LPARAM>(&call));
}

void CGroupedListView::ShowHeaderTotals(int firstLoadColumn, TotalFormat format) {
    if (!list_.columns) return;
    const SystemLoadSummary& load = theApp().systemLoad;
    // The order of these four must match the order of the load columns. Each figure is loaded
    // once, so the text and the alarm state of a column come from the same value.
    const double values[] = {load.cpuLoadPercent.load(), load.memoryLoadPercent.load(), load.diskLoadPercent.load(),
                             load.networkLoadPercent.load()};
    for (int k = 0; k < 4; ++k) {
        const int c = firstLoadColumn + k;
        // A column out of view keeps its old stored total until a later call finds it in view.
        if (c >= list_.columnCount || !list_.columns[c].inView) continue;
        ShowHeaderTotal(list_, list_.columns[c], c, format(c, values[k]), values[k]);
    }
}

// ---- records --------------------------------------------------------------------------------

std::unique_lock<std::mutex> CGroupedListView::LockTable() const {
    // Without a details view the returned lock holds no mutex. ReadShared takes this lock itself,
    // so it must not be called by a thread that already holds it: a std::mutex cannot be locked
    // twice.
    if (!detailsView_) return {};
    return std::unique_lock<std::mutex>(detailsView_->table().Lock());
}

uint64_t CGroupedListView::DiskBytesOf(const IO_COUNTERS& io) { return DiskBytes(TransferBytesOf(io)); }

uint64_t CGroupedListView::AllTransferBytesOf(const IO_COUNTERS& io) {
    return AllTransferBytes(TransferBytesOf(io));
}

// ---- menus and commands ---------------------------------------------------------------------

void CGroupedListView::TrackMenu(UINT menuId, int popupIndex, HWND owner,
                                 const std::function<void(HMENU)>& prepare) {
    // The popup belongs to the loaded menu and is destroyed with it, so `menu` has to outlive the
    // tracking below.
    fw::UniqueMenu menu(::LoadMenuW(fw::Application::ResourceInstance(), MAKEINTRESOURCEW(menuId)));
    HMENU popup = menu ? ::GetSubMenu(menu.get(), popupIndex) : nullptr;
    if (!popup) return;
    if (prepare) prepare(popup);
    POINT pt;
    ::GetCursorPos(&pt);
    ::TrackPopupMenu(popup, TPM_LEFTBUTTON, pt.x, pt.y, 0, owner, nullptr);
}

// Relabelling an item clears its default state, so the default is set after the text.
void CGroupedListView::SetExpandItem(HMENU menu, UINT id, bool expanded) {
    const std::wstring text = fw::LoadStr(expanded ? IDS_COLLAPSE : IDS_EXPAND);
    ::ModifyMenuW(menu, id, MF_BYCOMMAND | MF_STRING, id, text.c_str());
    ::SetMenuDefaultItem(menu, id, FALSE);
}

bool CGroupedListView::OnProcessCommand(UINT id, int row) {
    const ProcessRow* data = row >= 0 ? list_.Row(row) : nullptr;
    if (!data || !data->process) return false;
    // A reference of its own keeps the record alive even if the row goes during the command.
    const RecordRef record = data->process;
    switch (id) {
        case ID_PROCESSES_END_TASK:
            EndTask(row);
            return true;
        case ID_PROCESSES_GO_TO_DETAILS:
            GoToDetails(record->pid);
            return true;
        case ID_PROCESSES_OPEN_LOCATION:
            OpenFileLocation(processInfo_.GetImagePath(record->handle));
            return true;
        case ID_PROCESSES_PROPERTIES:
            ShowFileProperties(processInfo_.GetImagePath(record->handle));
            return true;
        default:
            return false;
    }
}

void CGroupedListView::EndTask(int row) {
    const ProcessRow* data = row >= 0 ? list_.Row(row) : nullptr;
    if (!data || !data->process || !EndsTask(*data)) return;
    // The row may go while the box is open; the reference keeps the record.
    const RecordRef record = data->process;
    // The name is copied under the table's lock, which is released before the box opens; holding
    // it meanwhile would block the table's workers.
    ConfirmAndEnd(hwnd_, record, ReadShared(*record, &CProcessRecord::name));
}

void CGroupedListView::GoToDetails(uint32_t pid) {
    if (detailsView_) detailsView_->ShowProcess(pid);
}

// ---- messages -------------------------------------------------------------------------------

bool CGroupedListView::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_SIZE:
            Layout(LOWORD(lp), HIWORD(lp));
            return CTabView::OnMessage(msg, wp, lp, result);
        case WM_NOTIFY: {
            NMHDR& hdr = *reinterpret_cast<NMHDR*>(lp);
            if (hdr.hwndFrom == list_.hwnd()) {
                if (hdr.code == NM_RCLICK) {
                    // For a list view this notification carries an NMITEMACTIVATE; its iItem is -1
                    // when the click hit no row.
                    OnRowMenu(reinterpret_cast<NMITEMACTIVATE&>(hdr).iItem);
                    return fw::Handled(result);
                }
                if (OnListNotify(hdr, result)) return true;
            }
            return CTabView::OnMessage(msg, wp, lp, result);
        }
        case WM_COMMAND:
            // Menu items and button clicks have 0 in the high word. Other control notifications
            // are returned as not handled.
            if (HIWORD(wp) == 0 || HIWORD(wp) == BN_CLICKED) {
                OnCommand(LOWORD(wp));
                return fw::Handled(result);
            }
            return false;
        case kMsgToggleExpand: {
            // A row number past the end stands for the selected row: with 10 rows, 10 or more does
            // so. ToggleExpand ignores whatever is still outside the list.
            const int row = static_cast<int>(wp) < list_.ItemCount() ? static_cast<int>(wp) : list_.SelectedItem();
            ToggleExpand(row);
            return fw::Handled(result);
        }
        case kMsgHeaderSort:
            Sort(static_cast<int>(wp), true);
            return fw::Handled(result);
        case kMsgHeaderMenu:
            OnHeaderMenu();
            return fw::Handled(result);
        case kMsgPeriodicUpdate:
            PeriodicUpdate();
            return fw::Handled(result);
        default:
            return CTabView::OnMessage(msg, wp, lp, result);
    }
}
