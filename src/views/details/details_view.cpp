/*
 * Runs the process list of the Details tab. Rows come from a first snapshot and then from the
 * sampler's messages, while a periodic tick rewrites the figures of the rows on screen. A row's
 * item data is a plain pointer to its record, and searchCells_ keeps a second copy of the row's
 * texts, so that a row the search filter has taken out can still be matched and updated. Sorting
 * and filtering prompted by bursts of news go through one posted request each. Initialize has to
 * run before the handlers, as it creates the list, the filter callbacks and the sampler.
 */
#include "views/details/details_view.h"

#include "app/messages.h"
#include "app/shell_actions.h"
#include "app/veyra_app.h"
#include "framework/dpi.h"
#include "framework/resources.h"
#include "framework/slow_log.h"
#include "procinfo/process_format.h"
#include "properties/properties_sheet.h"
#include "views/details/dump_export.h"
#include "views/details/process_control.h"
#include "views/details/sel_columns_dlg.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <set>
#include <vector>

namespace {

constexpr int kButtonBottomGap = 13;
constexpr int kStripHeight = 50;

// Sorts the rows once the news of new processes queued before it is in.
constexpr UINT kMsgSortPending = WM_APP + 20;
constexpr int kMaxSortDeferrals = 50;
// Filters the rows again once the news queued before it is in.
constexpr UINT kMsgRefilterSoon = WM_APP + 21;

const wchar_t kRunning[] = L"Running";
const wchar_t kNotResponding[] = L"Not Responding";

// Collects the processes that own a visible top-level window other than a tool window. This
// program's own id is put in first, so it counts as an app whatever its windows look like.
std::set<uint32_t> AppPids() {
    std::set<uint32_t> pids{::GetCurrentProcessId()};
    for (HWND w : fw::TopLevelWindows()) {
        if (!::IsWindowVisible(w) || (::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW)) continue;
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        pids.insert(pid);
    }
    return pids;
}

// Hands a reference to a window; it is released here when the post fails.
void PostRecord(HWND hwnd, UINT msg, const RecordRef& record) {
    if (!hwnd) return;
    RecordRef copy = record;
    // Detach leaves the reference travelling in lParam, and the receiver must adopt it. If the
    // post fails, the temporary made by Adopt drops it at the end of the statement.
    CProcessRecord* raw = copy.Detach();
    if (!::PostMessageW(hwnd, msg, 0, reinterpret_cast<LPARAM>(raw))) RecordRef::Adopt(raw);
}

std::wstring Number(uint64_t v) { return std::to_wstring(v); }

// The keys of one sort, read once from the rows before LVM_SORTITEMS runs:
// the list must not be asked anything while it sorts.
struct SortKeys {
    std::vector<std::wstring> texts;
    int column;
    bool ascending;
};

// The list passes the item data of two rows, so each text is found through the rowIndex that Sort
// wrote just before. That index names the row's place before sorting and does not change while
// rows move. An index outside the texts compares as an empty text.
int CALLBACK CompareRows(LPARAM a, LPARAM b, LPARAM keysParam) {
    const auto* keys = reinterpret_cast<const SortKeys*>(keysParam);
    const auto* ra = reinterpret_cast<const CProcessRecord*>(a);
    const auto* rb = reinterpret_cast<const CProcessRecord*>(b);
    const auto at = [&](const CProcessRecord* r) -> const std::wstring& {
        static const std::wstring empty;
        const size_t i = static_cast<size_t>(r->rowIndex);
        return i < keys->texts.size() ? keys->texts[i] : empty;
    };
    return veyra::CompareColumnTexts(keys->column, at(ra), at(rb), keys->ascending,
                                     [](const std::wstring& x, const std::wstring& y) {
                                         // lstrcmpW compares by the user's locale rather than by
                                         // code unit.
                                         return ::lstrcmpW(x.c_str(), y.c_str());
                                     });
}

}  // namespace

CDetailsView::CDetailsView() : CTabView(IDD_DETAILS) { RegisterCommands(); }
CDetailsView::~CDetailsView() = default;

// A null window is allowed, since each sender tests for it. InitialFill posts to the processes
// list, so that window must be set before Initialize for the message to go out.
void CDetailsView::SetReceivers(HWND processesList, HWND usersView, HWND mainWindow) {
    processesList_ = processesList;
    usersView_ = usersView;
    mainWindow_ = mainWindow;
}

void CDetailsView::MakeRowHeightImages() {
    // An empty image list as high as a row gives the rows their height; the
    // list only borrows it.
    const int rowSide = fw::DpiScaleOf(hwnd_)(CQueltListCtrl::kRowHeight);
    fw::UniqueImageList images(::ImageList_Create(rowSide, rowSide, ILC_COLOR32, 0, 1));
    ListView_SetImageList(list_.hwnd(), images.get(), LVSIL_SMALL);
    // The new images are already installed when this assignment frees the old ones, so the list
    // does not refer to a destroyed image list.
    rowHeightImages_ = std::move(images);
}

void CDetailsView::OnDpiChanged(int oldDpi, int newDpi) {
    // A DPI change can arrive before Initialize has attached the list.
    if (!list_.hwnd()) return;
    MakeRowHeightImages();
    fw::RescaleColumnWidths(list_.hwnd(), oldDpi, newDpi);
    RecomputeInView();
}

void CDetailsView::Initialize() {
    CVeyraApp& app = theApp();
    list_.AttachTo(hwnd_, IDC_DETAILS_LIST);
    list_.columns = app.settings.detailColumns;
    // Scrolling changes which columns are on screen, and with that which figures UpdateRow asks
    // for.
    list_.onViewMoved = [this] { RecomputeInView(); };
    MakeRowHeightImages();
    // With the style in the mask and 0 as the value, this clears LVS_EX_INFOTIP and touches no
    // other style.
    ListView_SetExtendedListViewStyleEx(list_.hwnd(), LVS_EX_INFOTIP, 0);
    list_.AddExtendedStyle(LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP |
                           LVS_EX_SUBITEMIMAGES);

    std::vector<int> hidden, shown;
    // The heading strings follow each other from id 101 in column order, so column 3 reads string
    // 104. The loop also splits the columns by stored width for the order set below.
    for (int i = 0; i < veyra::kDetailColumnCount; ++i) {
        std::wstring heading = fw::LoadStr(static_cast<UINT>(101 + i));
        if (heading.size() > 100) heading.resize(100);
        const veyra::DetailColumnSetting& c = app.settings.detailColumns[i];
        list_.InsertColumn(i, heading.c_str(), c.width, c.alignment == 2 ? LVCFMT_RIGHT : LVCFMT_LEFT);
        (c.width == 0 ? hidden : shown).push_back(i);
    }
    // Hidden columns go to the front, where their zero width hides them.
    std::vector<int> order = hidden;
    // With columns 2 and 5 of six hidden, the order becomes 2, 5, 0, 1, 3, 4.
    order.insert(order.end(), shown.begin(), shown.end());
    ListView_SetColumnOrderArray(list_.hwnd(), static_cast<int>(order.size()), order.data());
    list_.sortColumn = 0;
    list_.ascending = true;

    rowFilter_.columnCount = veyra::kDetailColumnCount;
    rowFilter_.keyOf = [this](LPARAM data) { return SearchKeyOf(reinterpret_cast<const CProcessRecord*>(data)); };
    // The texts come from searchCells_, because a row held back by the filter has no list item to
    // read them from.
    rowFilter_.textsOf = [this](LPARAM data, std::vector<std::wstring>& texts) {
        const SearchCells& cells = searchCells_[reinterpret_cast<const CProcessRecord*>(data)];
        texts.assign(cells.texts.begin(), cells.texts.end());
    };
    emptyNote_.Create(list_.hwnd(), fw::LoadStr(IDS_SEARCH_NO_MATCH));

    sampler_ = std::make_unique<ProcessSampler>(hwnd_);
    // The table is filled before the enumeration starts, so the sampler's first pass meets the
    // processes already listed instead of reporting each one as new.
    InitialFill();
    RecomputeInView();
    sampler_->StartEnumeration();
    sampler_->StartRefresh(true);
}

// Lists the processes running at start with what a snapshot tells: id, name and session. The
// remaining cells are written when the sampler delivers the facts. If no snapshot can be taken,
// the list starts empty.
void CDetailsView::InitialFill() {
    fw::UniqueFile snap(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snap) return;
    const std::set<uint32_t> apps = AppPids();
    // The sessions come from the system's list: asking each process needs
    // rights over it.
    std::map<uint32_t, uint32_t> sessions;
    {
        std::vector<veyra::ListedProcess> listed;
        if (ProcessSampler::ReadProcessList(listed, listBuffer_))
            for (const veyra::ListedProcess& p : listed) sessions[p.pid] = p.sessionId;
    }
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, FALSE, 0);
    // Process32FirstW fails unless dwSize, the first member, holds the size of the structure.
    PROCESSENTRY32W entry{sizeof entry};
    for (BOOL ok = ::Process32FirstW(snap.get(), &entry); ok; ok = ::Process32NextW(snap.get(), &entry)) {
        const auto session = sessions.find(entry.th32ProcessID);
        RecordRef record = ProcessSampler::NewRecord(
            entry.th32ProcessID, entry.szExeFile,
            session != sessions.end() ? std::optional<uint32_t>(session->second) : std::nullopt);
        {
            // Instance, kind and insertion share one lock, so no other thread finds the record in
            // the table before its kind is set.
            std::lock_guard lock(table().Lock());
            table().AssignInstance(*record);
            // Session 0 wins over windows: a process there gets 5 even if it is in apps. Others
            // get 1 with a window and 3 without. OnFactsAdded tells the main window about kind 1.
            record->kind = record->sessionId == 0 ? 5 : (apps.count(record->pid) ? 1 : 3);
            table().Insert(record);
        }
        // Comes after the insertion, because the row stores a bare pointer and the table's
        // reference is what keeps the record alive once this loop's own is gone.
        ListRecord(record.get(), record->name, -1);
    }
    UpdateProcessCount();
    Sort();
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list_.hwnd(), nullptr, TRUE);
    if (processesList_) ::PostMessageW(processesList_, veyra::kMsgRebuildProcesses, 0, 0);
}

void CDetailsView::SetCell(int row, int column, const std::wstring& text) {
    SetCellOf(reinterpret_cast<const CProcessRecord*>(list_.ItemData(row)), row, column, text);
}

// Writes one text to the list cell and to the search copy. Row -1 means the filter holds the row
// back, and then just the copy changes. An equal list cell ends the call early, which relies on
// both copies agreeing: code that writes a cell directly must write searchCells_ too, as
// ListRecord does.
void CDetailsView::SetCellOf(const CProcessRecord* record, int row, int column, const std::wstring& text) {
    // Most cells read the same from one tick to the next; writing one anyway
    // would repaint its row on every tick.
    if (row >= 0) {
        if (list_.ItemText(row, column) == text) return;
        list_.SetItemText(row, column, text);
    }
    if (!record) return;
    SearchCells& cells = searchCells_[record];
    if (cells.texts[static_cast<size_t>(column)] == text) return;
    cells.texts[static_cast<size_t>(column)] = text;
    // The search key is not rebuilt here but in SearchKeyOf, so several changed cells cost one
    // rebuild.
    cells.keyStale = true;
    if (filter_.Empty()) return;
    // Its row may match now, or match no more.
    changedWhileFiltered_.insert(record);
    // A visible row is checked again at the end of the tick by PeriodicUpdate. A held row gets no
    // such visit from the rows loop, so its change asks for a check itself.
    if (row < 0) RefilterSoon();
}

// Gives a record its row and its search copy with the same starting texts. The row goes in at the
// top whatever the sort order, so callers see to the sorting.
void CDetailsView::ListRecord(CProcessRecord* record, const std::wstring& name, int icon) {
    SearchCells& cells = searchCells_[record];
    cells.texts[kColName] = name;
    cells.texts[kColPid] = Number(record->pid);
    cells.texts[kColCpu] = L"00";
    cells.texts[kColStatus] = kRunning;
    cells.keyStale = true;
    const int row = list_.InsertItem(0, name, icon, reinterpret_cast<LPARAM>(record));
    // The name is missing here because InsertItem has already written it.
    for (int column : {kColPid, kColCpu, kColStatus})
        list_.SetItemText(row, column, cells.texts[static_cast<size_t>(column)]);
    // A new process the filter does not show leaves before it is drawn.
    if (!filter_.Empty()) {
        changedWhileFiltered_.insert(record);
        RefilterSoon();
    }
}

// Returns a view into the cached key. It stays valid until the key is rebuilt or the record's
// entry is erased, so it must not be kept across changes.
std::wstring_view CDetailsView::SearchKeyOf(const CProcessRecord* record) {
    SearchCells& cells = searchCells_[record];
    if (cells.keyStale) {
        veyra::SearchKeyBuilder key;
        for (const std::wstring& text : cells.texts) key.Add(text);
        cells.key = key.Take();
        cells.keyStale = false;
    }
    return cells.key;
}

void CDetailsView::ShowProcess(uint32_t pid) {
    // Shown first: the list takes the search filter when it shows.
    ShowTab(kTabDetails);
    // A row can match on another tab by what Details does not search (a
    // publisher, a window's title); the process asked for is then shown with
    // every other.
    bool hidden = false;
    // Looks among the rows taken out by the filter, which the loop over the list below cannot see.
    rowFilter_.ForEachHeld([&](LPARAM data) {
        if (reinterpret_cast<const CProcessRecord*>(data)->pid == pid) hidden = true;
    });
    if (hidden) ClearSearch();
    for (int i = 0, count = list_.ItemCount(); i < count; ++i) {
        const auto* r = reinterpret_cast<const CProcessRecord*>(list_.ItemData(i));
        if (!r || r->pid != pid) continue;
        // Index -1 addresses every row, so an earlier selection is dropped and one row ends up
        // selected.
        ListView_SetItemState(list_.hwnd(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_SetItemState(list_.hwnd(), i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(list_.hwnd(), i, FALSE);
        return;
    }
}

void CDetailsView::ApplyFilter(const veyra::SearchFilter& filter) {
    filter_ = filter;
    Refilter(true);
}

// Changes that arrive together share one posted request, since refilterPending_ stays set until
// Refilter clears it. When the post fails the filter runs at once, so no change goes unchecked.
// With no filter and no held rows there is nothing to do.
void CDetailsView::RefilterSoon() {
    if (refilterPending_ || (filter_.Empty() && rowFilter_.HeldCount() == 0)) return;
    refilterPending_ = ::PostMessageW(hwnd_, kMsgRefilterSoon, 0, 0) != FALSE;
    if (!refilterPending_) Refilter(false);
}

void CDetailsView::Refilter(bool everyRow) {
    refilterPending_ = false;
    if (filter_.Empty() && rowFilter_.HeldCount() == 0) {
        changedWhileFiltered_.clear();
        emptyNote_.Show(false);
        return;
    }
    // Past the test above, an empty filter means that rows are still held. They have to come back,
    // so Apply runs over the whole list even when everyRow is false.
    const bool clearing = filter_.Empty();
    // A new filter looks at every row; the same one again only at the rows
    // whose texts changed since.
    std::vector<LPARAM> changed;
    if (!everyRow)
        for (const CProcessRecord* r : changedWhileFiltered_) changed.push_back(reinterpret_cast<LPARAM>(r));
    changedWhileFiltered_.clear();
    const CListRowFilter::Outcome outcome = everyRow || clearing
                                                ? rowFilter_.Apply(list_.hwnd(), filter_)
                                                : rowFilter_.Recheck(list_.hwnd(), filter_, changed);
    // Rows put back do not return to their sorted places by themselves.
    if (outcome.restored) Sort();
    // The row selected while filtering stays selected with every row back,
    // and is brought into view.
    if (clearing && outcome.restored) {
        const int selected = list_.SelectedItem();
        if (selected >= 0) ListView_EnsureVisible(list_.hwnd(), selected, FALSE);
    }
    // Redrawing comes back on after sorting and scrolling, so the list is painted once in its
    // final state.
    if (outcome.redrawOff) ::SendMessageW(list_.hwnd(), WM_SETREDRAW, TRUE, 0);
    if (outcome.hidden || outcome.restored) ::InvalidateRect(list_.hwnd(), nullptr, TRUE);
    emptyNote_.Show(!filter_.Empty() && list_.ItemCount() == 0);
    if (outcome.hidden || outcome.restored) RecomputeInView();
}

// Passing true puts the held rows back and leaves filter_ as it is, so a later call with false can
// apply the same filter again.
void CDetailsView::ShowEveryRow(bool every) {
    if (!every) {
        Refilter(true);
        return;
    }
    if (rowFilter_.HeldCount() == 0) return;
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, FALSE, 0);
    rowFilter_.RestoreAll(list_.hwnd());
    Sort();
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, TRUE, 0);
}

// Needs both the stored width and the flag from RecomputeInView. The sort column's flag is forced
// on there, but a column stored with width 0 still counts as out of view.
bool CDetailsView::InView(int column) const {
    const veyra::DetailColumnSetting& c = theApp().settings.detailColumns[column];
    return c.width > 0 && c.shown;
}

// Returns -1 when the list has no such row. That happens for an ended process and also for a row
// held by the filter, so callers that must tell them apart ask rowFilter_ as well.
int CDetailsView::RowOfRecord(const CProcessRecord* record) const {
    LVFINDINFOW find{};
    find.flags = LVFI_PARAM;
    find.lParam = reinterpret_cast<LPARAM>(record);
    return static_cast<int>(::SendMessageW(list_.hwnd(), LVM_FINDITEMW, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(&find)));
}

int CDetailsView::RowOfPid(uint32_t pid) const {
    const int count = list_.ItemCount();
    for (int row = 0; row < count; ++row) {
        const auto* r = reinterpret_cast<const CProcessRecord*>(list_.ItemData(row));
        if (r && r->pid == pid) return row;
    }
    return -1;
}

// Returns a counted reference, so the record stays valid while a menu or dialog is open, even if
// its row is removed meanwhile. Without a selection the reference is empty.
RecordRef CDetailsView::SelectedRecord() const {
    const int row = list_.SelectedItem();
    if (row < 0) return {};
    return RecordRef::Share(reinterpret_cast<CProcessRecord*>(list_.ItemData(row)));
}

void CDetailsView::UpdateProcessCount() {
    // The list holds a row for every process of the last pass. Asking the
    // system instead walks every process and thread under Wine, once for each
    // process that starts or ends.
    theApp().systemLoad.processCount = list_.ItemCount() + static_cast<int>(rowFilter_.HeldCount());
}

// Row -1 is allowed and updates the search copy of a held row, through SetCellOf.
void CDetailsView::WriteStaticCells(int row, const StaticFacts& f) {
    const CProcessRecord& r = *f.record;
    const auto set = [&](int column, const std::wstring& text) { SetCellOf(&r, row, column, text); };
    set(kColPid, Number(r.pid));
    // The other rows keep the name ListRecord gave them; for these two ids it is written again
    // from the record.
    if (r.pid == 0 || r.pid == 4) set(kColName, r.name);
    set(kColDescription, r.description);
    set(kColUser, r.userName);
    set(kColSession, Number(r.sessionId));
    set(kColType, f.typeText);
    set(kColCpu, L"00");
    set(kColStatus, kRunning);
    set(kColPrivateWorkingSet, veyra::KilobytesGrouped(r.privateWorkingSet));
    set(kColCommandLine, f.commandLine);
    set(kColImagePath, f.path);
    set(kColDep, f.depText);
    set(kColBasePriority, f.priorityText);
}

void CDetailsView::OnRecordListed(RecordRef record) {
    // The list holds a plain pointer: the table's reference keeps the record
    // until the removal message has taken the row away.
    int32_t icon;
    std::wstring name;
    {
        std::lock_guard lock(table().Lock());
        icon = record->iconIndex;
        name = record->name;
    }
    ListRecord(record.get(), name, icon);
    // The session is written to both copies, as SetCellOf expects them to agree. The row is looked
    // up again because ListRecord does not return it.
    searchCells_[record.get()].texts[kColSession] = Number(record->sessionId);
    if (const int row = RowOfRecord(record.get()); row >= 0)
        list_.SetItemText(row, kColSession, Number(record->sessionId));
    UpdateProcessCount();
    // Until the first pass is done no sort is requested here, because OnPassDone sorts the whole
    // list at its end.
    if (initialRefreshDone_) SortSoon();
}

// Takes the facts of a process that is already listed: they go into the record under the lock,
// then into the row, and then the other views are told. A process without a row in the list or in
// the filter is dropped, so the other views do not hear of it.
void CDetailsView::OnFactsAdded(std::unique_ptr<StaticFacts> facts) {
    const RecordRef record = facts->record;
    const int row = RowOfRecord(record.get());
    const bool held = row < 0 && rowFilter_.Holds(reinterpret_cast<LPARAM>(record.get()));
    if (row < 0 && !held) return;  // ended before its facts were gathered
    {
        std::lock_guard lock(table().Lock());
        facts->ApplyTo(*record);
    }
    SetRowImage(record.get(), row, record->iconIndex);
    WriteStaticCells(row, *facts);
    // The other views list a process with its facts, as they always have.
    PostRecord(processesList_, veyra::kMsgProcessAdded, record);
    // Each post carries a reference of its own, so the receivers can release theirs independently.
    PostRecord(usersView_, veyra::kMsgProcessAdded, record);
    if (record->kind == 1) PostRecord(mainWindow_, veyra::kMsgAppAdded, record);
    if (initialRefreshDone_) SortSoon();
}

void CDetailsView::SortSoon() {
    // New processes come in bursts, each a message of its own: a sort per row
    // would read every row and sort the whole list once per new process. One
    // posted request stands for all of them and runs once the burst is in.
    if (sortPending_) return;
    // The flag is set when the request is really queued. After a failed post nothing would clear
    // it, so the sort runs directly instead.
    sortPending_ = ::PostMessageW(hwnd_, kMsgSortPending, 0, 0) != FALSE;
    if (!sortPending_) Sort();
}

void CDetailsView::OnSortPending() {
    // More news of new processes still queued: they sort with this request.
    // The limit keeps a steady stream from holding the order back for long.
    MSG queued;
    // The peeks leave the messages where they are, and the new request queues up behind them.
    // sortPending_ stays true meanwhile, so SortSoon adds no second request. After 50 deferrals,
    // or if the post fails, the sort goes ahead.
    if (sortDeferrals_ < kMaxSortDeferrals &&
        (::PeekMessageW(&queued, hwnd_, kMsgSamplerListed, kMsgSamplerListed, PM_NOREMOVE | PM_NOYIELD) ||
         ::PeekMessageW(&queued, hwnd_, kMsgSamplerAdded, kMsgSamplerAdded, PM_NOREMOVE | PM_NOYIELD)) &&
        ::PostMessageW(hwnd_, kMsgSortPending, 0, 0)) {
        ++sortDeferrals_;
        return;
    }
    sortPending_ = false;
    sortDeferrals_ = 0;
    fw::SlowScope scope("details: sort of new rows");
    Sort();
}

// Like OnFactsAdded for a process the other views already know: it updates record, icon and cells,
// but posts nothing and asks for no sort.
void CDetailsView::OnFactsFilled(std::unique_ptr<StaticFacts> facts) {
    const int row = RowOfRecord(facts->record.get());
    if (row < 0 && !rowFilter_.Holds(reinterpret_cast<LPARAM>(facts->record.get()))) return;  // ended meanwhile
    {
        std::lock_guard lock(table().Lock());
        facts->ApplyTo(*facts->record);
    }
    SetRowImage(facts->record.get(), row, facts->record->iconIndex);
    WriteStaticCells(row, *facts);
}

void CDetailsView::SetRowImage(const CProcessRecord* record, int row, int image) {
    if (row < 0) {
        // A held row has no list item, so the filter keeps the icon for when the row returns.
        rowFilter_.SetImage(reinterpret_cast<LPARAM>(record), image);
        return;
    }
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iImage = image;
    ListView_SetItem(list_.hwnd(), &item);
}

// The record's address is the key in four places: the list, the held rows, searchCells_ and
// changedWhileFiltered_. It has to leave all of them while the reference passed in still keeps the
// record alive, or a stale pointer would remain behind. The process count is taken last, when the
// row is gone.
void CDetailsView::OnRecordRemoved(RecordRef record) {
    const int row = RowOfRecord(record.get());
    if (row >= 0) list_.DeleteItem(row);
    rowFilter_.Forget(reinterpret_cast<LPARAM>(record.get()));
    searchCells_.erase(record.get());
    changedWhileFiltered_.erase(record.get());
    if (!filter_.Empty()) emptyNote_.Show(list_.ItemCount() == 0);
    // The main window removes it from the other views and lets it go later.
    PostRecord(mainWindow_, veyra::kMsgProcessEnded, record);
    UpdateProcessCount();
}

void CDetailsView::OnPassDone(bool firstTime) {
    Sort();
    // The first pass opens the gate for ticks, tab updates and requested sorts, and reports to
    // this window. Later passes report to the processes list.
    if (firstTime) {
        initialRefreshDone_ = true;
        ::PostMessageW(hwnd_, veyra::kMsgSamplingDone, 0, 0);
    } else if (processesList_) {
        ::PostMessageW(processesList_, veyra::kMsgSamplingDone, 0, 0);
    }
    ::InvalidateRect(list_.hwnd(), nullptr, FALSE);
}

// Sends the facts for one row through the same handler as the sampler's messages, so locking, icon
// and cells are treated alike.
void CDetailsView::StaticFill(int row) {
    auto* record = reinterpret_cast<CProcessRecord*>(list_.ItemData(row));
    if (!record) return;
    OnFactsFilled(sampler_->GatherNow(RecordRef::Share(record), false));
}

void CDetailsView::RefreshNow() { sampler_->StartRefresh(false); }

// Brings the visible figures up to date and then sorts, including by columns that the tick leaves
// unsorted. Before the first pass it does nothing.
void CDetailsView::OnTabSelected() {
    if (!initialRefreshDone_) return;
    PeriodicUpdate();
    Sort();
}

// Sets each column's shown flag by whether its heading overlaps the visible width. UpdateRow skips
// columns without the flag, so this has to run after whatever moves, resizes or scrolls columns.
void CDetailsView::RecomputeInView() {
    CVeyraApp& app = theApp();
    RECT client;
    ::GetClientRect(list_.hwnd(), &client);
    HWND header = list_.Header();
    bool uncovered = false;
    for (int i = 0; i < veyra::kDetailColumnCount; ++i) {
        veyra::DetailColumnSetting& c = app.settings.detailColumns[i];
        // The live width decides; the stored one changes only when saving.
        if (list_.ColumnWidth(i) <= 0) {
            c.shown = 0;
            continue;
        }
        // The header scrolls with the list, so its item rectangles in list
        // coordinates are the columns' places on screen.
        RECT item{};
        Header_GetItemRect(header, i, &item);
        ::MapWindowPoints(header, list_.hwnd(), reinterpret_cast<POINT*>(&item), 2);
        // Fixed top and bottom values reduce the test to the horizontal one: in a client 800 wide,
        // a column from 750 to 900 is shown and one from 900 to 1000 is not.
        item.top = 0;
        item.bottom = 20;
        RECT overlap;
        const uint8_t was = c.shown;
        c.shown = ::IntersectRect(&overlap, &item, &client) ? 1 : 0;
        // A column that came into view may have been painted blank while it was
        // out of it, and its cells need not change to be drawn: paint them now.
        // (Some scrolls, LVM_SCROLL among them, tell the list's parent nothing.)
        if (c.shown && !was) uncovered = true;
    }
    // Sort reads its texts from the list, so the sort column must stay up to date even when it is
    // scrolled out of sight.
    app.settings.detailColumns[list_.sortColumn].shown = 1;
    if (uncovered) ::InvalidateRect(list_.hwnd(), nullptr, FALSE);
}

// One tick: find the columns on screen, read the process times, look for new processes, update the
// visible rows, then sort and filter. The steps build on each other, as the rows use the shown
// flags, the times snapshot and the thread counts made before them.
void CDetailsView::PeriodicUpdate() {
    if (!initialRefreshDone_) return;
    RecomputeInView();
    if (veyra::ProcessTimesFromList(table())) {
        // The list that carries the times also serves the process pass,
        // which then reads none of its own: one list per tick.
        fw::SlowScope scope("details: times snapshot");
        auto list = std::make_shared<std::vector<veyra::ListedProcess>>();
        timesSnapshot_.emplace();
        if (ProcessSampler::ReadProcessList(*list, listBuffer_)) {
            // The map is filled before the list is moved to the sampler, since the list is gone
            // from here afterwards.
            for (const veyra::ListedProcess& p : *list)
                (*timesSnapshot_)[p.pid] = {p.kernelTime, p.userTime, p.threads};
            sampler_->OfferList(std::move(list));
        }
        NoticeNewProcesses(*timesSnapshot_);
    }
    if (InView(kColThreads)) ReadThreadCounts();
    const int count = list_.ItemCount();
    const int top = ListView_GetTopIndex(list_.hwnd());
    // One row more than fits completely, to cover a partly visible last one: with top 10 and 20
    // rows per page, rows 10 to 30 are updated, cut off at the end of the list.
    const int last = std::min(count - 1, top + ListView_GetCountPerPage(list_.hwnd()));
    {
        fw::SlowScope scope("details: rows");
        for (int row = std::max(top, 0); row <= last; ++row) UpdateRow(row);
    }
    // The snapshot belongs to this tick. An UpdateRow call outside a tick must find none, so that
    // it reads current times itself.
    timesSnapshot_.reset();
    {
        fw::SlowScope scope("details: sort");
        // Columns left out here are still sorted on a header click, when the tab is selected and
        // after a pass.
        if (!veyra::SkipsPeriodicSort(list_.sortColumn)) Sort();
    }
    // Rows whose texts changed on this tick may match, or match no more.
    if (!filter_.Empty()) Refilter(false);
}

void CDetailsView::ReadThreadCounts() {
    // The tick's times snapshot counts every process's threads: a second
    // walk of all processes and threads would give the same numbers.
    std::lock_guard lock(table().Lock());
    if (timesSnapshot_) {
        // Processes without a record yet are skipped; the enumeration will bring them.
        for (const auto& [pid, times] : *timesSnapshot_)
            if (RecordRef r = table().Find(pid)) r->threadCount = times.threads;
        return;
    }
    fw::UniqueFile snap(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snap) return;
    PROCESSENTRY32W entry{sizeof entry};
    for (BOOL ok = ::Process32FirstW(snap.get(), &entry); ok;
         ok = ::Process32NextW(snap.get(), &entry))
        if (RecordRef r = table().Find(entry.th32ProcessID)) r->threadCount = entry.cntThreads;
}

void CDetailsView::NoticeNewProcesses(const veyra::ProcessTimesMap& snapshot) {
    // The enumeration looks once a second; this snapshot is taken anyway, and
    // a process it shows first gets its row up to half a second sooner.
    std::set<uint32_t> unlisted;
    bool fresh = false;
    {
        std::lock_guard lock(table().Lock());
        for (const auto& [pid, times] : snapshot) {
            if (table().Find(pid)) continue;
            unlisted.insert(pid);
            // unlisted_ holds the ids that were missing on the previous tick. If 100 is missing,
            // the first tick asks for a pass and the next does not; when 300 is missing too, one
            // is asked for again. An id that never gets a record therefore does not cause a pass
            // on every tick.
            fresh = fresh || !unlisted_.count(pid);
        }
    }
    // Replaced as a whole, so an id that got its record or ended is forgotten and counts as new if
    // it goes missing again.
    unlisted_ = std::move(unlisted);
    if (fresh) sampler_->PassSoon();
}

// Reads the process's figures into its record and writes the cells of the columns in view, holding
// the table's lock throughout. With keepCpu the percentage and times already stored are shown and
// no new CPU reading is taken.
void CDetailsView::UpdateRow(int row, bool keepCpu) {
    auto* r = reinterpret_cast<CProcessRecord*>(list_.ItemData(row));
    if (!r) return;
    const CProcessInfo& info = sampler_->info();
    std::lock_guard lock(table().Lock());
    double cpuTime = 0, cpu = 0;
    if (keepCpu) {
        cpu = veyra::ClampPercent(r->cpuPercent);
        cpuTime = r->pid <= 3 ? 0 : static_cast<double>(r->lastKernelTime) + static_cast<double>(r->lastUserTime);
    } else {
        // On a tick the times come from the shared snapshot; otherwise they are read for this
        // process alone.
        cpu = timesSnapshot_ ? info.UpdateCpuUsage(*r, *timesSnapshot_, &cpuTime) : info.UpdateCpuUsage(*r, &cpuTime);
    }
    if (InView(kColCpu)) SetCell(row, kColCpu, veyra::CpuPercentText(cpu));

    // The old values are saved first because the next call overwrites them, and the two delta
    // columns need both. The counters are read even when no memory column is in view, so a delta
    // spans the time since the last update of this row.
    const double oldWorkingSet = r->workingSet, oldFaults = r->pageFaults;
    info.UpdateMemoryCounters(*r);
    if (InView(kColWorkingSet)) SetCell(row, kColWorkingSet, veyra::KilobytesGrouped(r->workingSet));
    if (InView(kColPeakWorkingSet)) SetCell(row, kColPeakWorkingSet, veyra::KilobytesGrouped(r->peakWorkingSet));
    if (InView(kColPagedPool)) SetCell(row, kColPagedPool, veyra::KilobytesGrouped(r->pagedPool));
    if (InView(kColNonPagedPool)) SetCell(row, kColNonPagedPool, veyra::KilobytesGrouped(r->nonPagedPool));
    if (InView(kColPageFaults)) SetCell(row, kColPageFaults, veyra::GroupedNumber(r->pageFaults));
    if (InView(kColCommit)) SetCell(row, kColCommit, veyra::KilobytesGroupedNumber(r->commitSize));
    if (InView(kColPageFaultDelta))
        SetCell(row, kColPageFaultDelta, veyra::PageFaultDeltaText(oldFaults, r->pageFaults));
    if (InView(kColWorkingSetDelta))
        SetCell(row, kColWorkingSetDelta, veyra::WorkingSetDeltaText(oldWorkingSet, r->workingSet));
    // A changed working set is the cue to ask for the private part again. Otherwise the cell keeps
    // the text it has.
    if (InView(kColPrivateWorkingSet) && r->workingSet != oldWorkingSet) {
        r->privateWorkingSet = info.GetPrivateWorkingSet(*r);
        SetCell(row, kColPrivateWorkingSet, veyra::KilobytesGrouped(r->privateWorkingSet));
    }
    if (InView(kColHandles)) {
        DWORD handles = 0;
        // Without a handle, or when the call fails, the count shows as 0.
        if (!r->handle || !::GetProcessHandleCount(r->handle, &handles)) handles = 0;
        SetCell(row, kColHandles, Number(handles));
    }
    if (InView(kColUserObjects)) SetCell(row, kColUserObjects, Number(r->handle ? ::GetGuiResources(r->handle, GR_USEROBJECTS) : 0));
    if (InView(kColGdiObjects)) SetCell(row, kColGdiObjects, Number(r->handle ? ::GetGuiResources(r->handle, GR_GDIOBJECTS) : 0));

    // Each of these asks the system about another process, a round trip to
    // the server under Wine; a column out of view does not need the answer.
    bool ioInView = false;
    // The six I/O columns must follow each other from kColIoReads in the order of ioValues: three
    // operation counts, then three byte counts.
    for (int i = 0; i < 6; ++i) ioInView = ioInView || InView(kColIoReads + i);
    if (ioInView) {
        IO_COUNTERS io{};
        // Id 0 gets empty I/O cells. For other processes a missing handle or a failed call is
        // written as a count of 0.
        const bool haveIo = r->pid != 0 && r->handle && ::GetProcessIoCounters(r->handle, &io);
        const uint64_t ioValues[6] = {io.ReadOperationCount,  io.WriteOperationCount,
                                      io.OtherOperationCount, io.ReadTransferCount,
                                      io.WriteTransferCount,  io.OtherTransferCount};
        for (int i = 0; i < 6; ++i)
            if (InView(kColIoReads + i))
                SetCell(row, kColIoReads + i,
                        r->pid == 0 ? L"" : veyra::IoCountText(haveIo ? ioValues[i] : 0));
    }

    if (InView(kColCpuTime)) SetCell(row, kColCpuTime, veyra::CpuTimeText(cpuTime));
    if (InView(kColThreads)) SetCell(row, kColThreads, Number(r->threadCount));
    if (InView(kColBasePriority))
        SetCell(row, kColBasePriority, info.GetPriorityClassName(r->handle));
}

// Reads the sort column's text of each row, notes in each record which row that was, and then lets
// the list sort with CompareRows. The keys can live on the stack because LVM_SORTITEMS returns
// after the sorting is finished.
void CDetailsView::Sort() {
    SortKeys keys{{}, list_.sortColumn, list_.ascending};
    const int count = list_.ItemCount();
    keys.texts.resize(static_cast<size_t>(count));
    {
        std::lock_guard lock(table().Lock());
        for (int row = 0; row < count; ++row) {
            auto* r = reinterpret_cast<CProcessRecord*>(list_.ItemData(row));
            // Written anew on every sort, since the rows have moved since the last one.
            if (r) r->rowIndex = row;
            keys.texts[static_cast<size_t>(row)] = list_.ItemText(row, list_.sortColumn);
        }
    }
    ListView_SortItems(list_.hwnd(), CompareRows, reinterpret_cast<LPARAM>(&keys));
}

void CDetailsView::OnHeaderClick(int column) {
    if (column < 0 || column >= veyra::kDetailColumnCount) return;
    // A new column starts ascending; a click on the current one turns the order round.
    list_.ascending = column != list_.sortColumn ? true : !list_.ascending;
    list_.sortColumn = column;
    // Runs after sortColumn has changed, so that the forced shown flag moves to the new column.
    RecomputeInView();
    Sort();
    ::InvalidateRect(list_.Header(), nullptr, TRUE);
}

// Takes over the live widths, which the user may have dragged. A hidden column is stored as 0 and
// so starts hidden next time.
void CDetailsView::StoreColumnWidths() {
    for (int i = 0; i < veyra::kDetailColumnCount; ++i)
        theApp().settings.detailColumns[i].width = list_.ColumnWidth(i);
}

void CDetailsView::ShowHungStatus(unsigned long pid, bool hung) {
    const int row = RowOfPid(pid);
    if (row >= 0) {
        SetCell(row, kColStatus, hung ? kNotResponding : kRunning);
        return;
    }
    // The process may be held back by the filter. Its status is then changed in the search copy,
    // which also asks for a new check against the filter.
    const CProcessRecord* hidden = nullptr;
    rowFilter_.ForEachHeld([&](LPARAM data) {
        const auto* r = reinterpret_cast<const CProcessRecord*>(data);
        if (r->pid == pid && !hidden) hidden = r;
    });
    if (hidden) SetCellOf(hidden, -1, kColStatus, hung ? kNotResponding : kRunning);
}

void CDetailsView::Layout(int width, int height) {
    if (!list_.hwnd()) return;
    const veyra::DpiScale px = fw::DpiScaleOf(hwnd_);
    // At 96 DPI and a height of 600 this is 551. The list starts at -1 and is 552 high, so it ends
    // at 551, and its left, top and right borders fall outside the view. The button starts 13
    // pixels lower, at 564, with 20 pixels free on its right.
    const int listBottom = height + 1 - px(kStripHeight);
    fw::PlaceControl(list_.hwnd(), -1, -1, width + 2, listBottom + 1);
    if (HWND button = ::GetDlgItem(hwnd_, IDC_END_PROCESS))
        fw::PlaceControl(button, width - px(110), listBottom + px(kButtonBottomGap), px(90), px(24));
    // A new width can bring columns into view or push them out.
    RecomputeInView();
}

// Shows the heading menu or the row menu, depending on the window under the cursor. True means the
// click was on the header and is dealt with; false lets the usual handling of a click on the rows
// go on.
bool CDetailsView::OnRightClick() {
    POINT pt;
    ::GetCursorPos(&pt);
    fw::UniqueMenu menu;
    if (::WindowFromPoint(pt) == list_.Header()) {
        HDHITTESTINFO hit{};
        hit.pt = pt;
        ::ScreenToClient(list_.Header(), &hit.pt);
        const int found = static_cast<int>(::SendMessageW(list_.Header(), HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        // The menu's choice arrives later as a command without a position, so the column is
        // remembered here. A click beside the headings stores -1, which HideRememberedColumn
        // ignores.
        headerMenuColumn_ = (hit.flags & (HHT_NOWHERE | HHT_TORIGHT | HHT_TOLEFT)) ? -1 : found;
        menu.reset(::LoadMenuW(fw::Application::ResourceInstance(), MAKEINTRESOURCEW(IDR_COLUMNS)));
        if (HMENU popup = menu ? ::GetSubMenu(menu.get(), POPUP_COLUMNS_DETAILS) : nullptr)
            ::TrackPopupMenu(popup, TPM_LEFTBUTTON, pt.x, pt.y, 0, hwnd_, nullptr);
        return true;
    }
    if (list_.SelectedItem() < 0) return false;
    menu.reset(::LoadMenuW(fw::Application::ResourceInstance(), MAKEINTRESOURCEW(IDR_CONTEXT)));
    HMENU popup = menu ? ::GetSubMenu(menu.get(), POPUP_CONTEXT_DETAILS) : nullptr;
    if (!popup) return false;
    if (RecordRef r = SelectedRecord()) {
        static const struct { DWORD cls; UINT id; } kMarks[] = {
            {REALTIME_PRIORITY_CLASS, ID_PRIORITY_REALTIME}, {HIGH_PRIORITY_CLASS, ID_PRIORITY_HIGH},
            {ABOVE_NORMAL_PRIORITY_CLASS, ID_PRIORITY_ABOVE_NORMAL}, {NORMAL_PRIORITY_CLASS, ID_PRIORITY_NORMAL},
            {BELOW_NORMAL_PRIORITY_CLASS, ID_PRIORITY_BELOW_NORMAL}, {IDLE_PRIORITY_CLASS, ID_PRIORITY_LOW},
        };
        // With no handle or a failed call the class is 0, which matches no entry, so no priority
        // is marked.
        const DWORD cls = r->handle ? ::GetPriorityClass(r->handle) : 0;
        // CheckMenuRadioItem clears the marks on the ids between its first and last argument, so
        // the priority ids have to lie in that range.
        for (const auto& m : kMarks)
            if (m.cls == cls) ::CheckMenuRadioItem(popup, ID_PRIORITY_REALTIME, ID_PRIORITY_LOW, m.id, MF_BYCOMMAND);
    }
    ::TrackPopupMenu(popup, TPM_LEFTBUTTON, pt.x, pt.y, 0, hwnd_, nullptr);
    return false;
}

void CDetailsView::HideRememberedColumn() {
    const int column = headerMenuColumn_;
    if (column < 0 || column >= veyra::kDetailColumnCount) return;
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, FALSE, 0);
    veyra::DetailColumnSetting& c = theApp().settings.detailColumns[column];
    // The stored width changes at once, not just on saving, because InView tests it.
    c.width = 0;
    c.shown = 0;
    const int count = list_.ColumnCount();
    std::vector<int> order(static_cast<size_t>(count));
    ListView_GetColumnOrderArray(list_.hwnd(), count, order.data());
    // The column moves to the front, where Initialize puts hidden columns too: hiding column 1 in
    // the order 0, 3, 1, 2 gives 1, 0, 3, 2.
    order.erase(std::remove(order.begin(), order.end(), column), order.end());
    order.insert(order.begin(), column);
    ListView_SetColumnOrderArray(list_.hwnd(), count, order.data());
    list_.SetColumnWidth(column, 0);
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list_.hwnd(), nullptr, TRUE);
    // Forgotten after use, so the command does nothing until a heading is right-clicked again.
    headerMenuColumn_ = -1;
}

void CDetailsView::RegisterCommands() {
    OnCommand(ID_DETAILHDR_HIDE_COLUMN, [this] { HideRememberedColumn(); });
    OnCommand(ID_DETAILHDR_SELECT_COLUMNS, [this] {
        CSelColumnsDlg dialog(&list_);
        dialog.DoModal(theApp().mainWindow);
    });
    OnCommand(ID_FILE_SAVE, [this] { veyra::ExportDetails(*this); });
    OnCommand(ID_DETAILS_GO_TO_SERVICE, [] { ShowTab(kTabServices); });

    // The rest act on the selected process.
    auto onSelected = [this](UINT id, std::function<void(const RecordRef&)> action) {
        // Without a selected row the command does nothing. The reference in r lasts until the
        // action returns, so the record survives even if its process ends while a dialog is open.
        OnCommand(id, [this, action = std::move(action)] {
            if (RecordRef r = SelectedRecord()) action(r);
        });
    };
    // Each id gets a handler with its priority class worked out now, at registration.
    for (UINT id : {ID_PRIORITY_REALTIME, ID_PRIORITY_HIGH, ID_PRIORITY_ABOVE_NORMAL, ID_PRIORITY_NORMAL,
                    ID_PRIORITY_BELOW_NORMAL, ID_PRIORITY_LOW})
        onSelected(id, [this, priorityClass = veyra::PriorityClassOfCommand(id)](const RecordRef& r) {
            veyra::ChangePriority(*this, r, priorityClass);
        });
    // The button and the menu entry share this one action.
    auto end = [this](const RecordRef& r) { veyra::EndProcess(*this, r); };
    onSelected(IDC_END_PROCESS, end);
    onSelected(ID_DETAILS_END_PROCESS, end);
    onSelected(ID_DETAILS_END_TREE, [this](const RecordRef& r) { veyra::EndProcessTree(*this, r); });
    onSelected(ID_DETAILS_SET_AFFINITY, [this](const RecordRef& r) { veyra::SetAffinity(*this, r); });
    onSelected(ID_DUMP_MINI, [this](const RecordRef& r) { veyra::CreateDumpFile(*this, r, false); });
    onSelected(ID_DUMP_FULL, [this](const RecordRef& r) { veyra::CreateDumpFile(*this, r, true); });
    onSelected(ID_DETAILS_OPEN_LOCATION, [this](const RecordRef& r) {
        veyra::OpenFileLocation(sampler_->info().GetImagePath(r->handle));
    });
    onSelected(ID_DETAILS_PROPERTIES, [this](const RecordRef& r) {
        veyra::ShowFileProperties(sampler_->info().GetImagePath(r->handle));
    });
    onSelected(ID_DETAILS_SEARCH_ONLINE, [this](const RecordRef& r) {
        std::wstring name;
        {
            // The name is copied under the lock, which is released before the search is started.
            std::lock_guard lock(table().Lock());
            name = r->name;
        }
        veyra::SearchOnline(name);
    });
}

void CDetailsView::OpenProperties(int row) {
    // A double-click below the last row opens nothing.
    if (row < 0 || row >= list_.ItemCount()) return;
    auto* record = reinterpret_cast<CProcessRecord*>(list_.ItemData(row));
    // The sheet runs on its own thread with its own references to record and table, so it does not
    // depend on the row staying in the list.
    if (record) CModelessPropertySheet::Open(RecordRef::Share(record), SharedTable());
}

bool CDetailsView::OnNotify(NMHDR& hdr, LRESULT& result) {
    if (hdr.hwndFrom == list_.Header() || hdr.hwndFrom == list_.hwnd()) {
        switch (hdr.code) {
            case HDN_ITEMCLICKW:
            case HDN_ITEMCLICKA:
                // iItem lies at the same place in the ANSI and wide structures, so one cast serves
                // both codes.
                OnHeaderClick(reinterpret_cast<NMHEADERW&>(hdr).iItem);
                return fw::Handled(result);
            case NM_RCLICK:
                // Handled on the header: no WM_CONTEXTMENU follows, so no second menu.
                result = OnRightClick() ? TRUE : 0;
                return true;
            // End process is enabled just while a row is selected. Returning false lets the
            // notification go on.
            case LVN_ITEMCHANGED:
                ::EnableWindow(::GetDlgItem(hwnd_, IDC_END_PROCESS), list_.SelectedItem() >= 0);
                return false;
            case NM_DBLCLK:
                // Header and list share this switch, so a double-click on a heading must not open
                // a sheet.
                if (hdr.hwndFrom == list_.hwnd())
                    OpenProperties(reinterpret_cast<NMITEMACTIVATE&>(hdr).iItem);
                return false;
            case LVN_KEYDOWN:
                if (reinterpret_cast<NMLVKEYDOWN&>(hdr).wVKey == VK_DELETE) {
                    if (RecordRef r = SelectedRecord()) veyra::EndProcess(*this, r);
                    return fw::Handled(result);
                }
                return false;
            case HDN_ENDTRACKW:
            case HDN_ENDTRACKA:
            case HDN_ENDDRAG:
                RecomputeInView();
                return false;
            default:
                return false;
        }
    }
    return false;
}

// Routes window messages and the sampler's news to the handlers. The news messages carry ownership
// in lParam, so each has to be taken over here exactly once.
bool CDetailsView::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_SIZE:
            Layout(LOWORD(lp), HIWORD(lp));
            // The base class also gets the size change, after the controls have been placed.
            return CTabView::OnMessage(msg, wp, lp, result);
        case WM_MEASUREITEM: {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (mis->CtlID != IDC_DETAILS_LIST) return false;
            // An owner-drawn list asks for its row height here; it is the same scaled height that
            // MakeRowHeightImages uses.
            mis->itemHeight = static_cast<UINT>(fw::DpiScaleOf(hwnd_)(CQueltListCtrl::kRowHeight));
            result = TRUE;
            return true;
        }
        case WM_NOTIFY:
            return OnNotify(*reinterpret_cast<NMHDR*>(lp), result);
        case WM_CONTEXTMENU: {
            // Some list controls pass a right-click on their header on only as
            // WM_CONTEXTMENU (Wine's does); the heading menu must open anyway.
            POINT pt;
            ::GetCursorPos(&pt);
            if (::WindowFromPoint(pt) != list_.Header()) return false;
            OnRightClick();
            return fw::Handled(result);
        }
        case veyra::kMsgPeriodicUpdate:
            PeriodicUpdate();
            return fw::Handled(result);
        case veyra::kMsgFullRefresh:
            RefreshNow();
            return fw::Handled(result);
        case kMsgSamplerListed:
            // Adopt takes over the reference that came with the message without adding one, and it
            // is released when the handler is done.
            OnRecordListed(RecordRef::Adopt(reinterpret_cast<CProcessRecord*>(lp)));
            return fw::Handled(result);
        case kMsgSamplerAdded:
            // The smart pointer owns the facts from here on, so they are freed on the handler's
            // early returns too.
            OnFactsAdded(std::unique_ptr<StaticFacts>(reinterpret_cast<StaticFacts*>(lp)));
            return fw::Handled(result);
        case kMsgSamplerFilled:
            OnFactsFilled(std::unique_ptr<StaticFacts>(reinterpret_cast<StaticFacts*>(lp)));
            return fw::Handled(result);
        case kMsgSamplerRemoved:
            OnRecordRemoved(RecordRef::Adopt(reinterpret_cast<CProcessRecord*>(lp)));
            return fw::Handled(result);
        case kMsgSamplerPassDone:
            OnPassDone(wp != 0);
            return fw::Handled(result);
        case kMsgSortPending:
            OnSortPending();
            return fw::Handled(result);
        case kMsgRefilterSoon:
            // Looks again at the rows whose texts changed, not at the whole list, unless the
            // filter has been emptied.
            Refilter(false);
            return fw::Handled(result);
        default:
            return CTabView::OnMessage(msg, wp, lp, result);
    }
}
