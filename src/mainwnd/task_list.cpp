/*
 * Fills, refreshes, sorts and paints a list view whose rows carry a process record pointer as item
 * data. A fill picks records under the table's lock, has a worker read their descriptions, and
 * gets the result back as a posted message that rebuilds the rows. Refresh compares the rows with
 * the desktop's visible windows, deletes what no longer belongs and posts new processes to the
 * owner window, which hands them back through AddApp. Ownership of each record reference moves by
 * hand between smart pointers, message parameters and rows, so each Detach needs exactly one
 * matching Adopt.
 */
#include "mainwnd/task_list.h"

#include "app/messages.h"
#include "app/shell_actions.h"
#include "app/veyra_app.h"
#include "controls/theme_rects.h"
#include "framework/app.h"
#include "framework/dpi.h"
#include "framework/handles.h"
#include "framework/slow_log.h"
#include "framework/worker.h"
#include "mainwnd/layout_math.h"
#include "mainwnd/menu_logic.h"
#include "procinfo/process_info.h"
#include "procinfo/process_table.h"
#include "resource.h"
#include "views/details/process_control.h"

#include <map>
#include <set>

namespace {

// Written by Refresh into the zero-width Win column of the rows it keeps; DrawRow does not paint
// it.
const wchar_t kVisible[] = L"VISIBLE";
constexpr int kColText = 0, kColStatus = 1, kColWin = 2;
// A filled list, from the fill worker to the list.
constexpr UINT kMsgFilled = WM_APP + 20;

// The text a task is listed under, read from its image.
std::wstring DescribeTask(const CProcessInfo& info, const CProcessRecord& record) {
    // Without an image path there is no version resource to read, so TaskText gets an empty
    // description and falls back to the record's name.
    const std::wstring path = info.GetImagePath(record.handle);
    return CTaskList::TaskText(record, path.empty() ? L"" : info.GetFileVersionString(path, L"FileDescription"));
}

// By description, code unit by code unit as unsigned 16-bit values; a prefix
// sorts first.
int CALLBACK CompareTasks(LPARAM a, LPARAM b, LPARAM) {
    const auto* ra = reinterpret_cast<const CProcessRecord*>(a);
    const auto* rb = reinterpret_cast<const CProcessRecord*>(b);
    // A row without a record compares equal to every other row.
    if (!ra || !rb) return 0;
    return veyra::CompareTaskDescriptions(ra->description, rb->description);
}

}  // namespace

std::wstring CTaskList::TaskText(const CProcessRecord& record, const std::wstring& description) {
    return veyra::TaskText(record.name, description);
}

// One row to be, on its way from the worker to the window thread. It holds its own reference, so
// the record outlives the trip even if the process ends meanwhile.
struct CTaskList::FilledTask {
    RecordRef record;
    std::wstring text;
};

void CTaskList::SetUp() {
    AddExtendedStyle(LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT);
    InsertColumn(kColText, L"TaskName", 100);
    // Status and Win have no width: they only store text per row. DrawRow paints the status
    // itself, at the right end of the name column.
    InsertColumn(kColStatus, L"Status", 0);
    InsertColumn(kColWin, L"Win", 0);
}

void CTaskList::FitColumns() {
    RECT window{}, client{};
    ::GetWindowRect(hwnd_, &window);
    ::GetClientRect(hwnd_, &client);
    // The outer window width is passed because the client width already shrinks when a scroll bar
    // appears. The item count decides whether the rows fit, so this has to run after rows were
    // added.
    SetColumnWidth(kColText, veyra::CompactNameColumnWidth(window.right - window.left, client.bottom, ItemCount(),
                                                           fw::MetricForWindow(hwnd_, SM_CXVSCROLL),
                                                           fw::DpiScaleOf(hwnd_)(veyra::kCompactRowHeight),
                                                           fw::WindowDpi(hwnd_)));
    SetColumnWidth(kColStatus, 0);
    SetColumnWidth(kColWin, 0);
}

void CTaskList::StartFill(ProcessTable& table) {
    std::vector<RecordRef> apps;
    {
        // The lock covers only the choice of records. The slow file reads happen later on the
        // worker, where the held references suffice.
        std::lock_guard lock(table.Lock());
        for (RecordRef& r : table.Records())
            if (r->kind == 1) apps.push_back(std::move(r));
    }
    // Version resources are read off the window thread; the rows are made on it.
    fw::StartWorker([list = hwnd_, apps = std::move(apps)]() mutable {
        CProcessInfo info;
        auto tasks = std::make_unique<std::vector<FilledTask>>();
        for (RecordRef& r : apps) tasks->push_back({r, DescribeTask(info, *r)});
        // Ownership passes to the message only when the post succeeds. If the list window is
        // already gone the post fails, and the unique_ptr frees the vector together with its
        // references.
        if (::PostMessageW(list, kMsgFilled, 0, reinterpret_cast<LPARAM>(tasks.get()))) tasks.release();
    });
}

void CTaskList::OnFilled(std::unique_ptr<std::vector<FilledTask>> tasks) {
    ::SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    // The control sends LVN_DELETEITEM for each row, and OnReflected drops that row's reference
    // there.
    DeleteAllItems();
    // With sorting on, AddTask sorts after every insertion: 50 tasks would mean 50 sorts of a
    // growing list. It is switched off for the loop, put back as it was, and one sort follows.
    const bool sort = compactSortEnabled;
    compactSortEnabled = false;
    for (const FilledTask& t : *tasks) AddTask(t.record, t.text);
    compactSortEnabled = sort;
    if (sort) SortTasks();
    ::SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    FitColumns();
    ::InvalidateRect(hwnd_, nullptr, TRUE);
    PaintFirstRowsNow();
}

// Reads the description on the calling thread, unlike StartFill, as there is a single image to
// open. It does not look for an existing row of the same process; the next Refresh keeps only the
// last one.
void CTaskList::AddApp(RecordRef record) {
    if (!record) return;
    CProcessInfo info;
    AddTask(record, DescribeTask(info, *record));
    FitColumns();
    PaintFirstRowsNow();
}

// A call with an empty list or a hidden window leaves shownOnce_ unset, so a later fill or
// addition tries again.
void CTaskList::PaintFirstRowsNow() {
    // At start-up the news of every process follows in a stream of posted
    // messages, and a window paints only once its queue is empty: the first
    // rows are put on the screen now instead of after the stream.
    if (shownOnce_ || ItemCount() == 0 || !::IsWindowVisible(hwnd_)) return;
    // Set before the painting, which runs the paint handlers inside this function. RDW_UPDATENOW
    // without RDW_INVALIDATE paints only what is already invalid, so OnFilled invalidates the list
    // first.
    shownOnce_ = true;
    ::RedrawWindow(::GetAncestor(hwnd_, GA_ROOT), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CTaskList::OnSamplingDone() {
    SortTasks();
    RefreshIcons();
}

// The handlers capture this object, so it has to live as long as the owner can dispatch these
// commands.
void CTaskList::RegisterCommands(fw::Window& owner) {
    for (UINT id : {ID_TASKLIST_SWITCH_TO, ID_TASKLIST_END_TASK, ID_TASKLIST_OPEN_LOCATION,
                    ID_TASKLIST_SEARCH_ONLINE, ID_TASKLIST_PROPERTIES})
        owner.OnCommand(id, [this, id] { RunCommand(id); });
}

void CTaskList::RunCommand(UINT id) {
    // This reference keeps the record alive for the whole command, even if its row is deleted
    // while a message box or shell window is open.
    RecordRef record = SelectedRecord();
    if (!record) return;
    CProcessInfo info;
    switch (id) {
        case ID_TASKLIST_SWITCH_TO:
            SwitchTo(*record);
            break;
        case ID_TASKLIST_END_TASK:
            // The window thread writes the name, so it reads it without the lock.
            if (veyra::EndRecordProcess(*record) == veyra::EndOutcome::kRefused)
                veyra::ShowEndRefused(::GetParent(hwnd_), {record->name});
            break;
        case ID_TASKLIST_OPEN_LOCATION:
            veyra::OpenFileLocation(info.GetImagePath(record->handle));
            break;
        case ID_TASKLIST_PROPERTIES:
            veyra::ShowFileProperties(info.GetImagePath(record->handle));
            break;
        case ID_TASKLIST_SEARCH_ONLINE:
            veyra::SearchOnline(SelectedText());
            break;
        default:
            break;
    }
}

void CTaskList::SwitchTo(const CProcessRecord& record) {
    CVeyraApp& app = theApp();
    HWND main = ::GetParent(hwnd_);
    // For the program's own row the main window just flashes; it is neither switched to nor
    // minimised.
    if (record.pid == app.ownProcessId) {
        ::FlashWindow(main, FALSE);
        ::FlashWindow(main, TRUE);
        ::FlashWindow(main, FALSE);
        return;
    }
    // GetWindow walks the top-level windows from the top of the Z order, so the frontmost suitable
    // window of the process is taken. If there is none, nothing happens.
    for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        // The same test as in Refresh: a window counts when it is visible and not a tool window.
        if (pid != record.pid || !::IsWindowVisible(w) || (::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW))
            continue;
        ::BringWindowToTop(w);
        ::ShowWindow(w, SW_RESTORE);
        ::SetActiveWindow(w);
        if (app.settings.minimizeOnUse) ::ShowWindow(main, SW_MINIMIZE);
        return;
    }
}

// The row menu, owned by the main window: its other items are the window's commands.
void CTaskList::ShowMenu() {
    // The submenu belongs to this loaded menu and is destroyed with it on return. That is early
    // enough, because TrackPopupMenu returns after the menu has closed and the choice reaches the
    // owner as a posted WM_COMMAND.
    fw::UniqueMenu menu(::LoadMenuW(fw::Application::ResourceInstance(), MAKEINTRESOURCEW(IDR_CONTEXT)));
    HMENU popup = menu ? ::GetSubMenu(menu.get(), POPUP_CONTEXT_TASKLIST) : nullptr;
    if (!popup) return;
    HWND owner = ::GetParent(hwnd_);
    ::SetMenuDefaultItem(popup, 0, TRUE);
    if (const fw::Window* window = fw::Window::FromHandle(owner)) window->UpdateMenu(popup);
    POINT pt;
    ::GetCursorPos(&pt);
    ::TrackPopupMenu(popup, TPM_LEFTBUTTON, pt.x, pt.y, 0, owner, nullptr);
}

// The pointer is borrowed from the row: it stays valid only while the row exists, and must not be
// adopted by the caller.
CProcessRecord* CTaskList::RecordAt(int row) const {
    return reinterpret_cast<CProcessRecord*>(ItemData(row));
}

void CTaskList::AddTask(const RecordRef& record, const std::wstring& text) {
    if (!record) return;
    RecordRef held = record;
    // The row owns this reference until LVN_DELETEITEM.
    CProcessRecord* raw = held.Detach();
    // The row goes in at the end with the raw pointer as item data. On failure no row exists to
    // send LVN_DELETEITEM later, so the reference is adopted into a temporary that drops it at
    // once.
    if (InsertItem(ItemCount(), text, raw->iconIndex, reinterpret_cast<LPARAM>(raw)) < 0) {
        RecordRef::Adopt(raw);
        return;
    }
    if (compactSortEnabled) SortTasks();
}

void CTaskList::RemoveTask(uint32_t pid) {
    const int count = ItemCount();
    for (int row = 0; row < count; ++row) {
        if (const CProcessRecord* r = RecordAt(row); r && r->pid == pid) {
            DeleteItem(row);
            // The rows below have moved up and the count is stale, so the loop must not go on.
            return;
        }
    }
}

// The control passes the item data of two rows to CompareTasks, which is why that function can
// cast its parameters to records.
void CTaskList::SortTasks() { ListView_SortItems(hwnd_, CompareTasks, 0); }

// A row stores a copy of the icon index taken when it was inserted, so a changed index in the
// record has to be copied again.
void CTaskList::RefreshIcons() {
    const int count = ItemCount();
    for (int row = 0; row < count; ++row) {
        if (const CProcessRecord* r = RecordAt(row)) {
            LVITEMW item{};
            item.mask = LVIF_IMAGE;
            item.iItem = row;
            item.iImage = r->iconIndex;
            ListView_SetItem(hwnd_, &item);
        }
    }
}

// Three steps: map processes to rows, walk the desktop's windows, then prune the rows. Example:
// rows 0, 1 and 2 belong to processes 10, 20 and 10, and processes 10 and 30 show windows. The map
// holds 10 at row 2 and 20 at row 1; 30 is posted to the owner. Row 2 stays, row 1 goes for want
// of a window, and row 0 goes because row 2 stands for process 10.
void CTaskList::Refresh(const ProcessTable& table, HWND owner) {
    compactSortEnabled = false;
    std::map<uint32_t, int> rowOfPid;  // a later row of the same process wins
    const int count = ItemCount();
    for (int row = 0; row < count; ++row)
        if (const CProcessRecord* r = RecordAt(row)) rowOfPid[r->pid] = row;
    // The processes that show a window now. Rows are compared with it rather
    // than marked invisible and visible again: a rewritten cell is a redrawn
    // row, on every tick.
    std::set<uint32_t> shown;
    for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
        if (::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) continue;
        if (!::IsWindowVisible(w)) continue;
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        auto it = rowOfPid.find(pid);
        if (it != rowOfPid.end()) {
            // An entry of -1 is a process announced earlier in this pass; its further windows are
            // passed over, as it has no row yet.
            if (it->second >= 0) shown.insert(pid);
        } else {
            RecordRef record;
            {
                // Held only for the lookup; afterwards the reference in record keeps it alive.
                std::lock_guard lock(table.Lock());
                record = table.Find(pid);
            }
            if (!record) continue;  // not in the table yet: next tick
            rowOfPid[pid] = -1;     // one announcement per process and pass
            // The reference travels in the message and the owner's handler adopts it. If the post
            // fails it is adopted here and dropped.
            CProcessRecord* raw = record.Detach();
            if (!::PostMessageW(owner, veyra::kMsgAppAdded, 0, reinterpret_cast<LPARAM>(raw)))
                RecordRef::Adopt(raw);
        }
    }
    // From the bottom up, so that a deletion shifts only rows already visited and the row numbers
    // in rowOfPid stay right for the rest.
    for (int row = count - 1; row >= 0; --row) {
        const CProcessRecord* r = RecordAt(row);
        if (r && shown.count(r->pid) && rowOfPid[r->pid] == row) {
            if (ItemText(row, kColWin) != kVisible) SetItemText(row, kColWin, kVisible);
        } else {
            DeleteItem(row);
        }
    }
    // No sort is needed here: deletions keep the order, and the announced processes arrive later
    // through AddTask, which sorts again from now on.
    compactSortEnabled = true;
}

// The status column has no width, so the list is invalidated explicitly to have DrawRow paint the
// new text inside the name column.
void CTaskList::SetStatus(uint32_t pid, const std::wstring& text) {
    const int count = ItemCount();
    for (int row = 0; row < count; ++row)
        if (const CProcessRecord* r = RecordAt(row); r && r->pid == pid) SetItemText(row, kColStatus, text);
    ::InvalidateRect(hwnd_, nullptr, FALSE);
}

// The row keeps its own reference, hence Share and not Adopt. Without a selection the result is
// empty, which callers must test.
RecordRef CTaskList::SelectedRecord() const {
    const int row = SelectedItem();
    return row < 0 ? RecordRef() : RecordRef::Share(RecordAt(row));
}

std::wstring CTaskList::SelectedText() const {
    const int row = SelectedItem();
    return row < 0 ? std::wstring() : ItemText(row, kColText);
}

bool CTaskList::OnMessage(UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case kMsgFilled:
            // Takes back the vector that the worker released into the message, so it is freed once
            // the rows are made.
            OnFilled(std::unique_ptr<std::vector<FilledTask>>(reinterpret_cast<std::vector<FilledTask>*>(lp)));
            return fw::Handled(result);
        case WM_MOUSEMOVE: {
            if (!trackingLeave_) {
                // Windows sends WM_MOUSELEAVE once per request. The flag is cleared there, so the
                // next move asks again, and a failed request is retried on the next move.
                TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, hwnd_, 0};
                trackingLeave_ = ::TrackMouseEvent(&tme) != FALSE;
            }
            RECT first{};
            ListView_GetItemRect(hwnd_, 0, &first, LVIR_BOUNDS);
            const int y = GET_Y_LPARAM(lp);
            // An empty list leaves the rectangle at zero, so the fixed height avoids a division by
            // zero.
            const int rowHeight = first.bottom > first.top ? first.bottom - first.top : kRowHeight;
            // Counting from the top of row 0 takes scrolling into account. With rows 28 high and
            // row 0 scrolled to -56, a mouse at y = 10 gives 66 / 28, row 2. This relies on all
            // rows being equally high.
            int row = ItemCount() > 0 && y >= first.top ? (y - first.top) / rowHeight : -1;
            if (row >= ItemCount()) row = -1;
            if (row != hotRow) {
                hotRow = row;
                ::InvalidateRect(hwnd_, nullptr, FALSE);
            }
            return false;
        }
        case WM_MOUSELEAVE:
            trackingLeave_ = false;
            if (hotRow != -1) {
                hotRow = -1;
                ::InvalidateRect(hwnd_, nullptr, FALSE);
            }
            return false;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The selected rows change between the focused and not-focused states.
            ::InvalidateRect(hwnd_, nullptr, FALSE);
            return false;
        default:
            return false;
    }
}

bool CTaskList::OnReflected(UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
    if (msg == WM_DRAWITEM) {
        DrawRow(*reinterpret_cast<DRAWITEMSTRUCT*>(lp));
        if (onFirstRowsDrawn) {
            fw::StartMark("compact list: first row drawn");
            // Moved out and cleared before the call, so it runs once and may itself assign
            // onFirstRowsDrawn without destroying the function being executed.
            auto first = std::move(onFirstRowsDrawn);
            onFirstRowsDrawn = nullptr;
            first();
        }
        result = TRUE;
        return true;
    }
    if (msg != WM_NOTIFY) return false;
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    switch (hdr->code) {
        case LVN_DELETEITEM:
            // The row's reference goes with the row.
            RecordRef::Adopt(reinterpret_cast<CProcessRecord*>(reinterpret_cast<NMLISTVIEW*>(lp)->lParam));
            return fw::Handled(result);
        // A click beside the rows opens the menu too; RunCommand then ignores the commands for
        // want of a selection.
        case NM_RCLICK:
            ShowMenu();
            return fw::Handled(result);
        case LVN_KEYDOWN:
            if (reinterpret_cast<NMLVKEYDOWN*>(lp)->wVKey != VK_DELETE) return false;
            RunCommand(ID_TASKLIST_END_TASK);
            return fw::Handled(result);
        default:
            return false;
    }
}

// Paints the whole row in layers: window background, selection or hover state, icon, name, and the
// status in red at the right. The order matters, as each layer covers the one before.
void CTaskList::DrawRow(const DRAWITEMSTRUCT& dis) {
    CVeyraApp& app = theApp();
    HDC dc = dis.hDC;
    const int row = static_cast<int>(dis.itemID);
    RECT r = dis.rcItem;
    const veyra::DpiScale px = fw::DpiScaleOf(hwnd_);
    ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    const bool selected = (dis.itemState & ODS_SELECTED) != 0;
    // One state part per row: hot over selected is the hot-selected part.
    const veyra::ItemState state =
        veyra::ItemThemeState(selected, row == hotRow, ::GetFocus() == hwnd_);
    bool plainSelection = false;
    // Without a usable theme a selected row gets a plain fill, and the name then switches to the
    // highlight text colour to stay readable on it. A hovered row that is not selected gets no
    // fill.
    if (!veyra::DrawItemState(app.listViewTheme, dc, veyra::kPartListItem, state, r) && selected) {
        ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_MENUHILIGHT));
        plainSelection = true;
    }
    if (const CProcessRecord* record = reinterpret_cast<const CProcessRecord*>(dis.itemData);
        record && app.systemImageList)
        app.systemIcons.Draw(app.systemImageList, record->iconIndex, dc, r.left + px(8),
                             r.top + veyra::IconTopInRow(px(5), r.bottom - r.top, fw::ImageListIconHeight(app.systemImageList)));
    ::SetBkMode(dc, TRANSPARENT);
    RECT text{r.left + px(34), r.top, r.right - px(6), r.bottom};
    const UINT flags = DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER;
    // The name is data (an "&" in it is a character); it ends before the status.
    const std::wstring status = ItemText(row, kColStatus);
    // DT_CALCRECT overwrites the rectangle it is given, so the status is measured in a copy. A
    // result from 34 to 124 makes it 90 wide, and the name's right edge is worked out from that.
    RECT measured = text;
    if (!status.empty())
        ::DrawTextW(dc, status.c_str(), static_cast<int>(status.size()), &measured,
                    DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    const int statusWidth = status.empty() ? 0 : measured.right - measured.left;
    RECT nameRect = text;
    nameRect.right = veyra::CompactNameRight(text.left, text.right, statusWidth);
    const std::wstring name = ItemText(row, kColText);
    ::SetTextColor(dc, plainSelection ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : app.windowTextColor);
    ::DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &nameRect, flags | DT_LEFT | DT_NOPREFIX);
    ::SetTextColor(dc, RGB(200, 0, 0));
    ::DrawTextW(dc, status.c_str(), static_cast<int>(status.size()), &text, flags | DT_RIGHT | DT_NOPREFIX);
}
