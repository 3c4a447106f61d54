/*
 * Drives a list in which session rows come from an enumeration and from session-change
 * notifications, while process rows are added beneath a session only once it is expanded. Each
 * periodic tick refreshes the visible process rows, sorts again from the new cell texts and then
 * updates the header totals. Process records are shared with the Details view's table, so their
 * changing fields are read and written under that table's lock, mostly in short scopes that end
 * before the list is touched. The session ID lives only as text in its cell, and looking up or
 * disconnecting a session parses it back.
 */
#include "views/users/users_view.h"

#include "app/shell_actions.h"
#include "app/veyra_app.h"
#include "framework/dpi.h"
#include "app/messages.h"
#include "views/details/details_view.h"
#include "views/users/user_sessions.h"
#include "views/users/users_logic.h"

#include <shellapi.h>
#include <wtsapi32.h>

#include <algorithm>
#include <optional>

using namespace veyra;

namespace {

// The band above the list holds the header; the strip below it the button.
constexpr int kStripHeight = 49;
// Distance from the client's right edge to the button's left edge; with a width of 90 it leaves 19
// units free on the right.
constexpr int kButtonRight = 109;
// Distance from the client's bottom to the button's top. With a height of 24, 12 units stay free
// below it and 13 above it within the 49-unit strip.
constexpr int kButtonFromBottom = 36;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 24;
constexpr uint8_t kUserCategory = 1;

// Ignores letter case, so a session and a process match even when the same account name is spelled
// with different capitals.
bool SameUser(const std::wstring& a, const std::wstring& b) { return ::lstrcmpiW(a.c_str(), b.c_str()) == 0; }

// Accepts null and answers false, so callers can pass the result of a row lookup unchecked.
bool IsSessionRow(const ProcessRow* row) {
    return row && (row->rowKind == kUserRowCollapsed || row->rowKind == kUserRowExpanded);
}

}  // namespace

CUsersView::CUsersView() : CGroupedListView(IDD_USERS) {}
CUsersView::~CUsersView() = default;

// ---- start-up and layout -------------------------------------------------------------

void CUsersView::Initialize() {
    // Points into the settings record itself, so what is changed through it here changes the
    // settings.
    ColumnSetting* columns = theApp().settings.userColumns;
    if (!InitializeList(IDC_USER_LIST, columns, IDS_USER_COL_FIRST, kUserColumnCount)) return;
    // Process rows show their figures too, not only their name.
    for (int c = kUserColCpu; c <= kUserColNetwork; ++c) columns[c].showInChildRows = 1;
    FillSessions();
    RECT client;
    ::GetClientRect(hwnd_, &client);
    Layout(client.right, client.bottom);
}

// Places the list between the header band and the button strip, with distances scaled to the
// window's DPI. At 100% scaling and a client height of 600, the list ends at 551 and the button
// spans 564 to 588.
void CUsersView::Layout(int width, int height) {
    if (!list_.hwnd()) return;
    const veyra::DpiScale px = fw::DpiScaleOf(hwnd_);
    const int top = list_.HeaderBandHeight();
    const int bottom = height - px(kStripHeight);
    // Starting at -1 with two extra pixels of width puts the list's left and right edges just
    // outside the client area. The lower bound of 0 keeps the height from going negative when the
    // window is shorter than band and strip together.
    fw::PlaceControl(list_.hwnd(), -1, top, width + 2, std::max(bottom - top, 0));
    list_.PlaceHeader();
    if (HWND button = ::GetDlgItem(hwnd_, IDC_DISCONNECT))
        fw::PlaceControl(button, width - px(kButtonRight), height - px(kButtonFromBottom), px(kButtonWidth),
                         px(kButtonHeight));
    // A new width can bring columns into view or push them out, and the periodic update skips
    // figures of columns not in view.
    list_.UpdateColumnsInView();
}

void CUsersView::OnTabSelected() {
    list_.UpdateColumnsInView();
    // The band shows the machine's totals from the start, not only after the first tick.
    UpdateHeaderTotals();
}

// ---- session rows ----------------------------------------------------------------------

void CUsersView::FillSessions() {
    for (const UserSession& s : EnumerateUserSessions())
        AddSessionRow(list_.ItemCount(), s.sessionId, s.userName, s.stateText);
}

// Returns the index the row really got, or a negative value when the insertion failed; in that
// case no cell is written.
int CUsersView::AddSessionRow(int index, uint32_t sessionId, const std::wstring& user, const std::wstring& state) {
    auto row = std::make_unique<ProcessRow>();
    row->category = kUserCategory;
    row->rowKind = kUserRowCollapsed;
    row->rowIcon = -1;
    // Every row needs a user name to be grouped by; a session row's record
    // carries nothing else.
    row->process = RecordRef::Adopt(CProcessRecord::Create());
    row->process->userName = user;
    const int at = list_.InsertRow(index, std::move(row), user);
    if (at < 0) return at;
    // This cell is the only place the session ID is kept, so it must stay a plain decimal number.
    list_.SetCellText(at, kUserColId, std::to_wstring(sessionId));
    list_.SetCellText(at, kUserColStatus, state);
    return at;
}

// Finds the session's row by its ID cell and returns -1 when the session is not listed.
int CUsersView::SessionRowOf(uint32_t sessionId) const {
    const int count = list_.ItemCount();
    for (int i = 0; i < count; ++i) {
        const ProcessRow* row = list_.Row(i);
        if (!IsSessionRow(row)) continue;
        // Read as a number, as a user would read the cell.
        const std::wstring text = list_.ItemText(i, kUserColId);
        // An empty cell would parse as 0 and so match session 0, hence the check before the
        // conversion.
        if (!text.empty() && std::wcstoul(text.c_str(), nullptr, 10) == sessionId) return i;
    }
    return -1;
}

void CUsersView::OnSessionChange(int code, uint32_t sessionId) {
    if (!list_.hwnd()) return;
    // Log-on is the one change that needs no existing row, so it is handled before the lookup. A
    // session whose user name cannot be had gets no row.
    if (code == kSessionChangeLogon) {
        const std::wstring user = SessionUserName(sessionId);
        if (!user.empty()) AddSessionRow(0, sessionId, user, kSessionActive);
        return;
    }
    const int row = SessionRowOf(sessionId);
    if (row < 0) return;
    // The process rows go with their session; left behind, they would appear to belong to the
    // session row above.
    if (code == kSessionChangeLogoff) {
        list_.DeleteRowWithChildren(row);
        return;
    }
    // A code without a state text leaves the status cell as it was.
    if (const std::optional<std::wstring> state = SessionChangeStateText(code))
        list_.SetCellText(row, kUserColStatus, *state);
}

// ---- process rows -------------------------------------------------------------------

void CUsersView::InsertProcessRow(int index, const RecordRef& record) {
    auto row = std::make_unique<ProcessRow>();
    row->category = kUserCategory;
    row->rowKind = kUserRowProcess;
    row->process = record;
    // Takes the transfer count at insertion as the baseline, so the first network figure covers
    // the time since the row appeared and not the whole life of the process.
    IO_COUNTERS io{};
    if (record->handle && ::GetProcessIoCounters(record->handle, &io)) row->transferBaseline = AllTransferBytesOf(io);
    std::wstring name;
    {
        std::lock_guard lock(detailsView_->table().Lock());
        row->rowIcon = record->iconIndex;
        name = UserProcessDisplayName(record->description, record->name);
    }
    row->displayName = name;
    const int at = list_.InsertRow(index, std::move(row), name);
    if (at < 0) return;
    // CPU, disk and network are rates that need a second sample, so they start at zero; memory is
    // a plain reading and is filled in right away below.
    list_.SetCellText(at, kUserColCpu, L"0.00%");
    list_.SetCellText(at, kUserColMemory, L"0.00 MB");
    list_.SetCellText(at, kUserColDisk, L"0.00 MB/s");
    list_.SetCellText(at, kUserColNetwork, L"0.00 KB/s");
    WriteMemoryCell(at, *record);
}

// Takes the table lock itself; both callers have released theirs by the time they call it.
void CUsersView::WriteMemoryCell(int row, CProcessRecord& record) {
    std::lock_guard lock(detailsView_->table().Lock());
    double bytes = processInfo_.GetPrivateWorkingSet(record);
    record.privateWorkingSet = bytes;
    if (workingSetStandsIn_ && !(bytes > 0)) {
        processInfo_.UpdateMemoryCounters(record);
        bytes = record.workingSet;
    }
    list_.SetCellText(row, kUserColMemory, UserMemoryText(bytes));
}

// Adds a row only beneath an expanded session of the same user. A collapsed session needs nothing,
// because expanding it collects the processes from the table afresh.
void CUsersView::OnProcessAdded(RecordRef record) {
    if (!list_.hwnd() || !detailsView_ || !record) return;
    std::wstring user;
    {
        std::lock_guard lock(detailsView_->table().Lock());
        user = record->userName;
    }
    if (user.empty()) return;
    const int count = list_.ItemCount();
    for (int i = 0; i < count; ++i) {
        const ProcessRow* row = list_.Row(i);
        if (!row || row->rowKind != kUserRowExpanded || !SameUser(list_.ItemText(i, kUserColName), user)) continue;
        ::SendMessageW(list_.hwnd(), WM_SETREDRAW, FALSE, 0);
        InsertProcessRow(i + 1, record);
        ::SendMessageW(list_.hwnd(), WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(list_.hwnd(), nullptr, FALSE);
        // A new process the filter does not show leaves at once.
        if (!filter_.Empty()) Refilter(false);
        // The insertion has shifted the rows below and the filter may have removed some, so the
        // count and index of this loop no longer hold.
        return;
    }
}

void CUsersView::ForgetProcess(CProcessRecord* record) {
    if (!list_.hwnd() || !record) return;
    const int count = list_.ItemCount();
    for (int i = 0; i < count; ++i) {
        const ProcessRow* row = list_.Row(i);
        // Compares process IDs, not record addresses; the loop ends at the deletion because the
        // rows below have moved up.
        if (row && row->rowKind == kUserRowProcess && row->process && row->process->pid == record->pid) {
            list_.DeleteItem(i);
            return;
        }
    }
}

// ---- expansion ----------------------------------------------------------------------

void CUsersView::Expand(int row) {
    ProcessRow* session = list_.Row(row);
    // Only a collapsed session passes, so a repeated call cannot insert the same processes twice.
    if (!session || session->rowKind != kUserRowCollapsed || !detailsView_) return;
    const std::wstring user = list_.ItemText(row, kUserColName);
    // The references are collected under the lock and inserted after it is released, since each
    // insertion takes the lock again.
    std::vector<RecordRef> records;
    {
        std::lock_guard lock(detailsView_->table().Lock());
        for (const RecordRef& r : detailsView_->table().Records())
            if (r && SameUser(r->userName, user)) records.push_back(r);
    }
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, FALSE, 0);
    // Each one goes directly below the session row; the sort puts them in order.
    for (const RecordRef& r : records) InsertProcessRow(row + 1, r);
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, TRUE, 0);
    // All insertions land below this row, so its index still names the session until the sort
    // moves it.
    if (ProcessRow* again = list_.Row(row)) again->rowKind = kUserRowExpanded;
    SortRows();
    ::InvalidateRect(list_.hwnd(), nullptr, TRUE);
}

// ---- sorting --------------------------------------------------------------------------

void CUsersView::SortRows() {
    const int column = list_.sortColumn;
    if (column < 0 || column >= kUserColumnCount) return;
    const bool ascending = list_.ascending;
    const int count = list_.ItemCount();
    // The sort works on a snapshot of the rows, one key per row in list order, and compares keys
    // by their index.
    std::vector<UserSortRow> keys(static_cast<size_t>(count));
    NumberRows([&](size_t i, ProcessRow& row) {
        keys[i].rowKind = row.rowKind;
        keys[i].text = list_.ItemText(static_cast<int>(i), column);
        if (row.process) keys[i].userName = ReadShared(*row.process, &CProcessRecord::userName);
    });
    // Must run while the keys are still in list order, because a process row finds its session by
    // looking upwards.
    CopySessionTextsToProcessRows(column, keys);
    // The process rows show the text they are sorted by: the session's ID,
    // session, client or status, drawn on them from now on.
    if (column >= kUserColId && column <= kUserColStatus && list_.columns) {
        list_.columns[column].showInChildRows = 1;
        for (int i = 0; i < count; ++i) {
            const UserSortRow& key = keys[static_cast<size_t>(i)];
            if (key.rowKind == kUserRowProcess && list_.ItemText(i, column) != key.text)
                list_.SetCellText(i, column, key.text);
        }
    }
    const UserTextComparison compare = CompareText;
    SortRowsBy(keys.size(),
               [&](size_t a, size_t b) { return CompareUserRows(keys[a], keys[b], column, ascending, compare); });
}

void CUsersView::Sort(int column, bool headerClick) {
    if (!list_.hwnd() || column < 0 || column >= kUserColumnCount) return;
    // Compares with the old sort column, so it has to run before that is overwritten. Clicking the
    // current column flips the direction, a new column starts ascending, and a call without a
    // click keeps the direction.
    if (headerClick) list_.ascending = column == list_.sortColumn ? !list_.ascending : true;
    list_.sortColumn = column;
    SortRows();
    ::InvalidateRect(list_.hwnd(), nullptr, TRUE);
    ::InvalidateRect(list_.header.hwnd(), nullptr, TRUE);
}

// ---- periodic update ------------------------------------------------------------------

void CUsersView::PeriodicUpdate() {
    if (!list_.hwnd() || !detailsView_) return;
    // Comes first because it refreshes the in-view flags and yields the client rectangle, both of
    // which decide what each row updates.
    const RECT client = list_.UpdateColumnsInView();
    const float setting = theApp().settings.updateInterval;
    // The interval divides the byte differences, so a setting of zero or less falls back to one
    // second.
    const double interval = setting > 0 ? setting : 1.0;
    std::optional<ProcessTimesMap> times;
    bool anyProcess = false;
    for (int i = 0; i < list_.ItemCount() && !anyProcess; ++i)
        if (const ProcessRow* row = list_.Row(i); row && row->rowKind == kUserRowProcess) anyProcess = true;
    // One snapshot of the process times serves all rows of this tick, and it is taken only when
    // there is a process row to use it. Without it, each row's CPU figure is read separately.
    if (anyProcess && ProcessTimesFromList(detailsView_->table())) times = ReadProcessTimesSnapshot();
    for (int i = 0; i < list_.ItemCount(); ++i) UpdateRow(i, client, interval, times ? &*times : nullptr);
    // Sorts after the rows are updated, since the sort keys are read from the cell texts.
    SortRows();
    UpdateHeaderTotals();
}

void CUsersView::UpdateRow(int i, const RECT& client, double interval, const ProcessTimesMap* times) {
    ProcessRow* row = list_.Row(i);
    if (!row || row->rowKind != kUserRowProcess || !row->process) return;
    RECT bounds{}, overlap{};
    ListView_GetItemRect(list_.hwnd(), i, &bounds, LVIR_BOUNDS);
    if (!::IntersectRect(&overlap, &bounds, &client)) return;  // keeps its last figures
    const ColumnSetting* columns = theApp().settings.userColumns;
    CProcessRecord& record = *row->process;
    if (columns[kUserColCpu].inView) {
        double cpu = 0;
        {
            std::lock_guard lock(detailsView_->table().Lock());
            if (times)
                processInfo_.UpdateCpuUsage(record, *times);
            else
                processInfo_.UpdateCpuUsage(record);
            cpu = record.cpuPercent;
        }
        list_.SetCellText(i, kUserColCpu, UserCpuText(cpu));
        // Heat is a fraction, so 25 percent is stored as 0.25.
        row->heat[kUserColCpu] = cpu / 100.0;
    }
    if (columns[kUserColMemory].inView) {
        double before = 0, after = 0;
        {
            std::lock_guard lock(detailsView_->table().Lock());
            before = record.workingSet;
            processInfo_.UpdateMemoryCounters(record);
            after = record.workingSet;
        }
        // The private working set is read again only when the full working set has changed, which
        // spares the query for idle processes.
        if (after != before) WriteMemoryCell(i, record);
    }
    IO_COUNTERS io{};
    // Without a handle or counters, the disk and network cells keep their last texts.
    if (!record.handle || !::GetProcessIoCounters(record.handle, &io)) return;
    UserDiskSample disk;
    {
        // The baselines are shared with the Processes tab and the sampler.
        std::lock_guard lock(detailsView_->table().Lock());
        // Computed even when the disk column is out of view, because the network estimate
        // subtracts this rate. It has to precede the new baseline, or the difference would be
        // zero.
        disk = UserDisk(DiskBytesOf(io), record.ioBaseline, interval);
        record.otherTransferBaseline = io.OtherTransferCount;
        if (columns[kUserColDisk].inView) record.ioBaseline = DiskBytesOf(io);
    }
    if (columns[kUserColDisk].inView) list_.SetCellText(i, kUserColDisk, disk.text);
    if (columns[kUserColNetwork].inView) {
        const uint64_t transfer = AllTransferBytesOf(io);
        list_.SetCellText(i, kUserColNetwork,
                          UserNetworkText(transfer, row->transferBaseline, interval, disk.bytesPerSecond));
        // Moves only after the text has been made from the old value, so the next tick measures
        // from here.
        row->transferBaseline = transfer;
    }
}

void CUsersView::UpdateHeaderTotals() {
    ShowHeaderTotals(kUserColCpu, UserHeaderTotalText);
}

// ---- menus and commands -----------------------------------------------------------------

void CUsersView::OnRowMenu(int row) {
    const ProcessRow* data = row >= 0 ? list_.Row(row) : nullptr;
    if (!data) return;
    if (data->rowKind != kUserRowProcess) {
        // Needs no adjusting callback: the expand item is set when the popup is about to open, in
        // OnInitMenuPopup.
        TrackMenu(IDR_CONTEXT, POPUP_CONTEXT_USERS, hwnd_, nullptr);
        return;
    }
    // A process row has nothing beneath it to expand, so that item is removed from the shared
    // popup.
    TrackMenu(IDR_CONTEXT, POPUP_CONTEXT_PROCESSES, hwnd_,
              [](HMENU popup) { ::DeleteMenu(popup, ID_PROCESSES_EXPAND, MF_BYCOMMAND); });
}

void CUsersView::OnInitMenuPopup(HMENU menu) {
    // GetMenuState returns -1 for a missing item, which leaves every popup without the Users
    // expand item untouched.
    if (::GetMenuState(menu, ID_USERS_EXPAND, MF_BYCOMMAND) == static_cast<UINT>(-1)) return;
    const int row = list_.SelectedItem();
    const ProcessRow* data = row >= 0 ? list_.Row(row) : nullptr;
    SetExpandItem(menu, ID_USERS_EXPAND, data && data->rowKind != kUserRowCollapsed);
}

void CUsersView::OnHeaderMenu() {
    // The header passes the chosen command on to this view.
    HWND owner = list_.header.hwnd() ? list_.header.hwnd() : hwnd_;
    TrackMenu(IDR_COLUMNS, POPUP_COLUMNS_USERS, owner, [](HMENU popup) {
        // Checks that this is the column popup before marking items by position.
        if (::GetMenuItemID(popup, 0) != ID_USERHDR_ID || ::GetMenuItemCount(popup) <= 3) return;
        const ColumnSetting* columns = theApp().settings.userColumns;
        // The name column has no menu item, so item k stands for column k + 1: item 0 is the ID
        // column. A width of 0 means the column is hidden.
        for (int k = 0; k + 1 < kUserColumnCount; ++k)
            if (columns[k + 1].width != 0) ::CheckMenuItem(popup, static_cast<UINT>(k), MF_BYPOSITION | MF_CHECKED);
    });
}

// Asks Windows to disconnect the row's session without waiting for completion. Process rows and an
// invalid index are ignored, and so is an empty ID, which would otherwise parse as session 0.
void CUsersView::Disconnect(int row) {
    const ProcessRow* data = row >= 0 ? list_.Row(row) : nullptr;
    if (!IsSessionRow(data)) return;
    const std::wstring id = list_.ItemText(row, kUserColId);
    if (id.empty()) return;
    // The row changes only when the notification that follows arrives.
    ::WTSDisconnectSession(WTS_CURRENT_SERVER_HANDLE, std::wcstoul(id.c_str(), nullptr, 10), FALSE);
}

// A session row has no process of its own to end.
bool CUsersView::EndsTask(const ProcessRow& row) const { return row.rowKind == kUserRowProcess; }

void CUsersView::OnCommand(UINT id) {
    // Column commands are handled before the selection is looked at, since they must work with no
    // row selected.
    if (id >= ID_USERHDR_ID && id <= ID_USERHDR_NETWORK) {
        // The command IDs follow the column order from column 1 on, so ID_USERHDR_ID + 4 toggles
        // column 5, CPU.
        list_.ToggleColumn(static_cast<int>(id - ID_USERHDR_ID) + 1);
        list_.UpdateColumnsInView();
        ::InvalidateRect(list_.hwnd(), nullptr, TRUE);
        return;
    }
    const int row = list_.SelectedItem();
    const ProcessRow* data = row >= 0 ? list_.Row(row) : nullptr;
    if (!data) return;
    switch (id) {
        // Posted rather than called, so the expansion runs after this command has been handled.
        case ID_USERS_EXPAND:
            ::PostMessageW(hwnd_, kMsgToggleExpand, static_cast<WPARAM>(row), 0);
            return;
        case ID_USERS_DISCONNECT:
        case IDC_DISCONNECT:
            Disconnect(row);
            return;
        case ID_USERS_MANAGE_ACCOUNTS: {
            wchar_t system[MAX_PATH] = {};
            // Returns the length without the terminator, or the size needed when the buffer is too
            // small; the check below keeps that larger number from being used as a length.
            const UINT chars = ::GetSystemDirectoryW(system, MAX_PATH);
            const std::wstring control = std::wstring(system, chars < MAX_PATH ? chars : 0) + L"\\control.exe";
            ::ShellExecuteW(::GetDesktopWindow(), L"open", control.c_str(), L"userpasswords", nullptr, SW_SHOW);
            return;
        }
        // Works for both kinds of row and searches for whatever the name cell shows.
        case ID_PROCESSES_SEARCH_ONLINE:
            SearchOnline(list_.ItemText(row, kUserColName));
            return;
        default:
            break;
    }
    // The remaining commands act on a process, so a session row ignores them.
    if (data->rowKind == kUserRowProcess) OnProcessCommand(id, row);
}

// Handles popup opening and session changes here and leaves all other messages to the base class.
bool CUsersView::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_INITMENUPOPUP:
            OnInitMenuPopup(reinterpret_cast<HMENU>(wp));
            return fw::Handled(result);
        case WM_WTSSESSION_CHANGE:
            OnSessionChange(static_cast<int>(wp), static_cast<uint32_t>(lp));
            return fw::Handled(result);
        default:
            return CGroupedListView::OnMessage(msg, wp, lp, result);
    }
}
