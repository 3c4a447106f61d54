#include "views/processes/processes_view.h"

#include "app/shell_actions.h"
#include "app/veyra_app.h"
#include "framework/dpi.h"
#include "framework/resources.h"
#include "framework/slow_log.h"
#include "framework/worker.h"
#include "app/messages.h"
#include "views/details/details_view.h"

#include <psapi.h>

#include <algorithm>
#include <map>
#include <optional>

using namespace veyra;

namespace {

// Facts of a worker, handed to the window thread; wParam: FactsUse.
constexpr UINT kMsgFactsReady = WM_APP + 30;
// The tick's process list, read on a worker: lParam owns a TimesRead.
constexpr UINT kMsgTimesRead = WM_APP + 31;
// A walk of the process list this long goes off the window thread.
constexpr ULONGLONG kSlowWalkMs = 20;

constexpr int kStripHeight = 50;
constexpr int kButtonGap = 13;
constexpr int kMinHeightForHeader = 110;
constexpr int kTitleChars = 260;

const wchar_t kNotResponding[] = L"Not Responding";

std::vector<TopWindow> ReadTopWindows() {
    std::vector<TopWindow> windows;
    for (HWND w : fw::TopLevelWindows()) {
        TopWindow t;
        t.handle = reinterpret_cast<uintptr_t>(w);
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        t.pid = pid;
        wchar_t title[kTitleChars] = {};
        ::GetWindowTextW(w, title, kTitleChars);
        t.title = title;
        t.visible = ::IsWindowVisible(w) != FALSE;
        t.toolWindow = (::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
        t.hasParent = ::GetParent(w) != nullptr;  // for a popup, its owner
        t.hasOwner = ::GetWindow(w, GW_OWNER) != nullptr;
        windows.push_back(std::move(t));
    }
    return windows;
}

// Just what the window fingerprint needs, which is read on every tick: a
// question about another process's window is a round trip to the system, so
// tool windows are only asked their style, and a window with an owner is
// never asked whether it is visible. The full list follows only when the
// fingerprint changed.
std::vector<TopWindow> ReadFingerprintWindows() {
    std::vector<TopWindow> windows;
    for (HWND w : fw::TopLevelWindows()) {
        TopWindow t;
        t.handle = reinterpret_cast<uintptr_t>(w);
        t.toolWindow = (::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
        if (!t.toolWindow) {
            wchar_t title[kTitleChars] = {};
            ::GetWindowTextW(w, title, kTitleChars);
            t.title = title;
            t.hasOwner = ::GetWindow(w, GW_OWNER) != nullptr;
            if (!t.hasOwner) t.hasParent = ::GetParent(w) != nullptr;
            if (!t.hasOwner && !t.hasParent) t.visible = ::IsWindowVisible(w) != FALSE;
        }
        windows.push_back(std::move(t));
    }
    return windows;
}

bool IsHeader(const ProcessRow* row) { return row && row->rowKind == kRowHeader; }

// The memory figures of a refresh, read on its worker: every row's figure is
// needed for the memory order, and reading them is a query per process that
// would hold the window thread for long at a few hundred processes. The reads
// go through a scratch record that borrows the record's handle, which only
// the window thread closes (with the record), so the published record is not
// written here.
void ReadMemoryFigures(const CProcessInfo& info, ProcessTable& table, ProcessFacts& f,
                       bool standIn) {
    RecordRef scratch = RecordRef::Adopt(CProcessRecord::Create());
    scratch->pid = f.record->pid;
    {
        std::lock_guard lock(table.Lock());
        scratch->handle = f.record->handle;
    }
    f.privateWorkingSet = info.GetPrivateWorkingSet(*scratch);
    if (standIn && !(f.privateWorkingSet > 0)) {
        info.UpdateMemoryCounters(*scratch);
        f.workingSet = scratch->workingSet;
    }
    f.memoryRead = true;
    scratch->handle = nullptr;  // borrowed
}

}  // namespace

CProcessesView::CProcessesView() : CGroupedListView(IDD_PROCESSES) {}
CProcessesView::~CProcessesView() = default;

// ---- start-up and layout -------------------------------------------------------

void CProcessesView::Initialize() {
    CVeyraApp& app = theApp();
    if (!InitializeList(IDC_PROCESS_LIST, app.settings.processColumns, IDS_PROC_COL_FIRST, kProcessColumnCount))
        return;
    serviceHostIcon_ = app.systemImageList ? ::ImageList_GetImageCount(app.systemImageList) - 1 : -1;
    RECT client;
    ::GetClientRect(hwnd_, &client);
    Layout(client.right, client.bottom);
    // Nothing is sampled yet: the band shows this run's 0%, also while paused.
    UpdateHeaderTotals();
    list_.searchColumns = (1u << kProcColName) | (1u << kProcColProcessName) | (1u << kProcColPid) |
                          (1u << kProcColPublisher) | (1u << kProcColCommandLine);
}

void CProcessesView::Layout(int width, int height) {
    if (!list_.hwnd()) return;
    const veyra::DpiScale px = fw::DpiScaleOf(hwnd_);
    const bool showHeader = height >= px(kMinHeightForHeader);
    if (list_.header.hwnd()) list_.header.SetBandShown(showHeader);
    const int top = showHeader ? list_.HeaderBandHeight() : 0;
    const int listBottom = height - px(kStripHeight);
    fw::PlaceControl(list_.hwnd(), 0, top, width, std::max(listBottom - top, 0));
    list_.PlaceHeader();
    if (HWND button = ::GetDlgItem(hwnd_, IDC_END_TASK))
        fw::PlaceControl(button, width - px(110), listBottom + px(kButtonGap), px(90), px(24));
    list_.UpdateColumnsInView();
}

// The Type cell names the row's group as its header does, in the one language of the
// string table, however the row came to be in it.
std::wstring CProcessesView::TypeText(uint8_t category) const {
    if (category == kCatApp) return fw::LoadStr(IDS_GROUP_APPS);
    return fw::LoadStr(category == kCatWindows ? IDS_GROUP_WINDOWS : IDS_GROUP_BACKGROUND);
}

// ---- rows -----------------------------------------------------------------------

void CProcessesView::OnRebuild() {
    if (!detailsView_ || !list_.hwnd()) return;
    std::vector<RecordRef> records;
    {
        std::lock_guard lock(detailsView_->table().Lock());
        records = detailsView_->table().Records();
    }
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, FALSE, 0);
    list_.DeleteAllItems();
    held_.clear();
    for (const RecordRef& r : records)
        if (r->pid != 0) AddRow(r, list_.ItemCount(), true);
    if (theApp().settings.groupByType) AddGroupHeaders();
    list_.ascending = true;
    list_.sortColumn = 0;
    SortRows();
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, TRUE, 0);
    list_.UpdateColumnsInView();
    ::InvalidateRect(list_.hwnd(), nullptr, TRUE);
    ::InvalidateRect(list_.header.hwnd(), nullptr, TRUE);
    StartFactsWorker(FactsUse::kFill);
    // At start-up the news of every process follows in a stream of posted
    // messages, and a window paints only once its queue is empty: the first
    // rows are put on the screen now instead of after the stream.
    if (!shownOnce_ && list_.ItemCount() > 0 && ::IsWindowVisible(list_.hwnd())) {
        shownOnce_ = true;
        ::RedrawWindow(::GetAncestor(hwnd_, GA_ROOT), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
}

void CProcessesView::AddRow(const RecordRef& record, int position, bool bulk) {
    CVeyraApp& app = theApp();
    auto row = std::make_unique<ProcessRow>();
    row->process = record;
    row->rowIcon = record->iconIndex;
    IO_COUNTERS io{};
    if (record->handle && ::GetProcessIoCounters(record->handle, &io))
        row->transferBaseline = AllTransferBytesOf(io);
    row->category = record->kind == kCatApp ? kCatApp : (record->kind == kCatWindows ? kCatWindows : kCatBackground);
    row->rowKind = kRowPlain;
    row->heat[kProcColMemory] = 0.001;
    row->displayName = DisplayNameOf(record->description, record->name);
    ProcessRow* data = row.get();
    const int at = list_.InsertRow(position, std::move(row), data->displayName);
    if (at < 0) return;

    if (data->category == kCatApp) data->rowKind = kRowCollapsed;
    list_.SetCellText(at, kProcColType, TypeText(data->category));
    if (data->displayName.empty()) list_.SetCellText(at, kProcColName, record->name);
    list_.SetCellText(at, kProcColProcessName, record->name);
    list_.SetCellText(at, kProcColPid, std::to_wstring(record->pid));
    list_.SetCellText(at, kProcColCpu, kCpuZeroText);
    if (bulk) {
        list_.SetCellText(at, kProcColMemory, MemoryZeroText(app.settings.memoryAsPercent != 0));
    } else {
        const std::wstring path = processInfo_.GetImagePath(record->handle);
        list_.SetCellText(at, kProcColPublisher, processInfo_.GetFileVersionString(path, L"CompanyName"));
        list_.SetCellText(at, kProcColCommandLine, processInfo_.ReadCommandLine(record->pid));
        std::lock_guard lock(detailsView_->table().Lock());
        WriteMemoryCell(at, *data, *record);
    }
    list_.SetCellText(at, kProcColDisk, kDiskZeroText);
    list_.SetCellText(at, kProcColNetwork, kNetworkZeroText);
}

// The counts come from the rows as they are listed now, never from a tally kept as rows come,
// move and go: a tally by a row's first group loses track once a row moves.
GroupCounts CProcessesView::CountRows() const {
    std::vector<RowClass> rows;
    const int count = list_.ItemCount();
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        if (const ProcessRow* row = list_.Row(i)) rows.push_back({row->category, row->rowKind, row->childCount});
    return CountGroupRows(rows);
}

void CProcessesView::StoreCounts(const GroupCounts& counts) {
    appCount_ = counts.apps;
    backgroundCount_ = counts.background;
    windowsCount_ = counts.windows;
}

std::wstring CProcessesView::HeaderText(uint8_t headerCategory) const {
    const auto category = static_cast<RowCategory>(headerCategory);
    const UINT name = category == kCatAppsHeader ? IDS_GROUP_APPS
                      : category == kCatBackgroundHeader ? IDS_GROUP_BACKGROUND : IDS_GROUP_WINDOWS;
    const GroupCounts counts{appCount_, backgroundCount_, windowsCount_};
    return GroupHeaderText(category, fw::LoadStr(name), HeaderCount(counts, category));
}

// Which group a header row heads, from its text: its category follows the sort direction.
uint8_t CProcessesView::HeaderCategoryOf(const std::wstring& text) const {
    const auto startsWith = [&](UINT id) { return text.rfind(fw::LoadStr(id), 0) == 0; };
    if (startsWith(IDS_GROUP_APPS)) return kCatAppsHeader;
    if (startsWith(IDS_GROUP_BACKGROUND)) return kCatBackgroundHeader;
    return kCatWindowsHeader;
}

void CProcessesView::UpdateGroupHeaders() {
    if (!list_.hwnd()) return;
    const GroupCounts counts = CountRows();
    if (counts == GroupCounts{appCount_, backgroundCount_, windowsCount_}) return;
    StoreCounts(counts);
    const int count = list_.ItemCount();
    for (int i = 0; i < count; ++i) {
        const ProcessRow* row = list_.Row(i);
        if (!IsHeader(row)) continue;
        list_.SetCellText(i, kProcColName, HeaderText(HeaderCategoryOf(list_.ItemText(i, kProcColName))));
    }
}

void CProcessesView::AddGroupHeaders() {
    // Any headers of an earlier grouping go first.
    for (int i = list_.ItemCount() - 1; i >= 0; --i)
        if (IsHeader(list_.Row(i))) list_.DeleteItem(i);
    StoreCounts(CountRows());
    for (const uint8_t category : {kCatWindowsHeader, kCatBackgroundHeader, kCatAppsHeader}) {
        auto row = std::make_unique<ProcessRow>();
        row->category = category;
        row->rowKind = kRowHeader;
        row->rowIcon = -1;
        list_.InsertRow(0, std::move(row), HeaderText(category));
    }
}

void CProcessesView::OnProcessAdded(RecordRef record) {
    if (!list_.hwnd() || !detailsView_ || !record || record->pid == 0) return;
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, FALSE, 0);
    AddRow(record, 0, false);
    UpdateGroupHeaders();
    if (!SortIsStatic()) SortRows();
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list_.hwnd(), nullptr, FALSE);
    // The process may have opened its windows before the tick that last
    // looked at the windows: with no change after that, its row would keep
    // the group and window count it was listed with. The next tick looks again.
    windowFingerprint_.clear();
    // A new process the filter does not show leaves at once.
    if (!filter_.Empty()) Refilter(false);
}

int CProcessesView::FirstRowOf(const CProcessRecord* record) const {
    const int count = list_.ItemCount();
    for (int i = 0; i < count; ++i) {
        const ProcessRow* row = list_.Row(i);
        if (row && !IsHeader(row) && row->process.get() == record) return i;
    }
    return -1;
}

void CProcessesView::ForgetProcess(CProcessRecord* record) {
    if (!list_.hwnd()) return;
    ForgetHeld(record);
    const int i = FirstRowOf(record);
    if (i < 0) return;
    list_.DeleteRowWithChildren(i);
    UpdateGroupHeaders();
    UpdateEndTaskButton();
}

// ---- facts workers ----------------------------------------------------------------

void CProcessesView::StartFactsWorker(FactsUse use) {
    if (!list_.hwnd()) return;
    auto facts = std::make_unique<std::vector<ProcessFacts>>();
    const int count = list_.ItemCount();
    for (int i = 0; i < count; ++i) {
        const ProcessRow* row = list_.Row(i);
        if (!row || !row->process || row->rowKind == kRowWindow) continue;
        facts->push_back({row->process, {}, {}, {}});
    }
    HWND view = hwnd_;
    std::shared_ptr<ProcessTable> table = detailsView_ ? detailsView_->SharedTable() : nullptr;
    const bool standIn = workingSetStandsIn_;
    // The worker owns the list until the window thread adopts it from the message.
    std::vector<ProcessFacts>* work = facts.release();
    fw::StartWorker([view, use, work, table, standIn] {
        // Only what is fixed once a record is published (pid, handle) is read
        // here; the findings go to the window thread.
        const CProcessInfo info;
        for (ProcessFacts& f : *work) {
            const std::wstring path = info.GetImagePath(f.record->handle);
            f.description = info.GetFileVersionString(path, L"FileDescription");
            if (use == FactsUse::kRefresh) {
                f.company = info.GetFileVersionString(path, L"CompanyName");
                f.commandLine = info.ReadCommandLine(f.record->pid);
                if (table) ReadMemoryFigures(info, *table, f, standIn);
            }
        }
        if (!::PostMessageW(view, kMsgFactsReady, static_cast<WPARAM>(use), reinterpret_cast<LPARAM>(work)))
            delete work;
    });
}

void CProcessesView::OnFacts(FactsUse use, std::unique_ptr<std::vector<ProcessFacts>> facts) {
    if (!list_.hwnd() || !detailsView_) return;
    std::map<const CProcessRecord*, const ProcessFacts*> byRecord;
    for (const ProcessFacts& f : *facts) byRecord[f.record.get()] = &f;
    const bool refresh = use == FactsUse::kRefresh;
    fw::SlowScope scope("processes: facts rows");
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, FALSE, 0);
    const int count = list_.ItemCount();
    for (int i = 0; i < count; ++i) {
        ProcessRow* row = list_.Row(i);
        if (!row || !row->process) continue;
        CProcessRecord& record = *row->process;
        const auto found = byRecord.find(&record);
        const ProcessFacts* f = found == byRecord.end() ? nullptr : found->second;
        std::lock_guard lock(detailsView_->table().Lock());
        if (f && !f->description.empty() && record.description.empty()) record.description = f->description;
        const bool serviceHost = record.sessionId == 0 && ::lstrcmpiW(record.name.c_str(), L"svchost.exe") == 0;
        row->rowIcon = serviceHost && serviceHostIcon_ >= 0 ? serviceHostIcon_ : record.iconIndex;
        if (row->rowKind != kRowWindow) {
            row->displayName = DisplayNameOf(f ? f->description : record.description, record.name);
            list_.SetCellText(i, kProcColName, NameWithCount(row->displayName, row->childCount));
        }
        if (!refresh) continue;
        list_.SetCellText(i, kProcColProcessName, record.name);
        list_.SetCellText(i, kProcColPid, std::to_wstring(record.pid));
        if (f) {
            list_.SetCellText(i, kProcColPublisher, f->company);
            list_.SetCellText(i, kProcColCommandLine, f->commandLine);
        }
        list_.SetCellText(i, kProcColCpu, kCpuZeroText);
        record.cpuPercent = 0;
        row->heat[kProcColCpu] = 0;
        if (f && f->memoryRead)
            ShowMemoryCell(i, *row, record, f->privateWorkingSet, f->workingSet);
        else
            WriteMemoryCell(i, *row, record);
        row->heat[kProcColMemory] = std::max(row->heat[kProcColMemory], 0.001);
        list_.SetCellText(i, kProcColDisk, kDiskZeroText);
        list_.SetCellText(i, kProcColNetwork, kNetworkZeroText);
    }
    if (refresh && !SortIsStatic()) {
        fw::SlowScope sortScope("processes: facts sort");
        SortRows();
    }
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list_.hwnd(), nullptr, FALSE);
    ::InvalidateRect(list_.header.hwnd(), nullptr, TRUE);
    if (refresh) ready_ = true;
}

void CProcessesView::WriteMemoryCell(int row, ProcessRow& data, CProcessRecord& record,
                                     bool countersRead) {
    const double m = processInfo_.GetPrivateWorkingSet(record);
    double standIn = 0;
    if (workingSetStandsIn_ && !(m > 0)) {
        if (!countersRead) processInfo_.UpdateMemoryCounters(record);
        standIn = record.workingSet;
    }
    ShowMemoryCell(row, data, record, m, standIn);
}

void CProcessesView::ShowMemoryCell(int row, ProcessRow& data, CProcessRecord& record,
                                    double privateWorkingSet, double standIn) {
    CVeyraApp& app = theApp();
    const MemoryCell cell = ComputeMemoryCell(
        privateWorkingSet, standIn, app.systemLoad.totalPhysicalBytes.load(),
        app.systemLoad.memoryInUseBytes.load(), app.settings.memoryAsPercent != 0);
    if (cell.store) record.privateWorkingSet = cell.bytes;
    list_.SetCellText(row, kProcColMemory, cell.text);
    data.heat[kProcColMemory] = cell.heat;
}

// ---- periodic update -----------------------------------------------------------------

void CProcessesView::PeriodicUpdate() {
    if (!ready_ || !list_.hwnd() || !detailsView_) return;
    // The previous tick's process list is still being read (a loaded
    // machine, many processes): this tick's rows follow with it.
    if (snapshotInFlight_) return;
    const int count = list_.ItemCount();
    if (count > 0 && IsHeader(list_.Row(count - 1))) {
        fw::SlowScope scope("processes: header last, sort");
        list_.sortColumn = 0;
        SortRows();
    }
    bool changed;
    std::vector<TopWindow> windows;
    {
        fw::SlowScope scope("processes: windows");
        std::wstring print = WindowFingerprint(ReadFingerprintWindows());
        changed = print != windowFingerprint_;
        windowFingerprint_ = std::move(print);
        // Reclassification needs every window's process; nothing else does.
        if (changed) windows = ReadTopWindows();
    }
    {
        fw::SlowScope scope("processes: columns in view");
        list_.UpdateColumnsInView();
    }
    if (!ProcessTimesFromList(detailsView_->table())) {
        UpdateRows(changed, windows, nullptr);
        return;
    }
    // The process list that carries the times also serves the process pass,
    // which then reads none of its own: one list per tick. A short walk is
    // read here; once a walk takes long (hundreds of processes) the list is
    // read off the window thread and the rows follow when it arrives, which
    // costs a thread per tick.
    if (!walkOffThread_) {
        fw::SlowScope scope("processes: times snapshot");
        const ULONGLONG start = ::GetTickCount64();
        auto list = std::make_shared<std::vector<ListedProcess>>();
        ProcessTimesMap times;
        if (ProcessSampler::ReadProcessList(*list, listBuffer_)) {
            for (const ListedProcess& p : *list) times[p.pid] = {p.kernelTime, p.userTime};
            detailsView_->OfferProcessList(std::move(list));
        }
        walkOffThread_ = ::GetTickCount64() - start >= kSlowWalkMs;
        UpdateRows(changed, windows, &times);
        return;
    }
    snapshotInFlight_ = true;
    pendingChanged_ = changed;
    pendingWindows_ = std::move(windows);
    // The worker owns the read until the window thread adopts it from the message.
    auto* read = new TimesRead;
    read->buffer = std::move(listBuffer_);
    const HWND view = hwnd_;
    fw::StartWorker([view, read] {
        const ULONGLONG start = ::GetTickCount64();
        read->list = std::make_shared<std::vector<ListedProcess>>();
        read->ok = ProcessSampler::ReadProcessList(*read->list, read->buffer);
        read->ms = ::GetTickCount64() - start;
        if (!::PostMessageW(view, kMsgTimesRead, 0, reinterpret_cast<LPARAM>(read))) delete read;
    });
}

void CProcessesView::OnTimesRead(std::unique_ptr<TimesRead> read) {
    snapshotInFlight_ = false;
    // Well below the limit the walk comes back to the window thread.
    walkOffThread_ = read->ms >= kSlowWalkMs / 2;
    listBuffer_ = std::move(read->buffer);
    if (!list_.hwnd() || !detailsView_) return;
    ProcessTimesMap times;
    if (read->ok) {
        for (const ListedProcess& p : *read->list) times[p.pid] = {p.kernelTime, p.userTime};
        detailsView_->OfferProcessList(std::move(read->list));
    }
    std::vector<TopWindow> windows = std::move(pendingWindows_);
    pendingWindows_.clear();
    UpdateRows(pendingChanged_, windows, &times);
}

void CProcessesView::UpdateRows(bool changed, const std::vector<TopWindow>& windows, const ProcessTimesMap* times) {
    RECT client;
    ::GetClientRect(list_.hwnd(), &client);
    // The rows on screen follow from the scroll position and the page height
    // (plus the partly shown row below it); asking every row for its rectangle
    // would be one message per process on every tick.
    const int top = ListView_GetTopIndex(list_.hwnd());
    const int onScreen = ::IsRectEmpty(&client) ? 0 : ListView_GetCountPerPage(list_.hwnd()) + 1;
    list_.textsChanged = 0;
    fw::SlowScope rowsScope("processes: rows, sort, totals");
    int rows = list_.ItemCount();
    for (int i = 0; i < rows; ++i) {
        const bool shown = i >= top && i < top + onScreen;
        // A row off screen only needs a look when the windows changed: its
        // group may change, which can collapse or expand rows.
        if (!shown && !changed) continue;
        UpdateRow(i, shown, changed, windows, times);
        if (changed) rows = list_.ItemCount();
    }
    // Reading every row's key is a message per row: when no text of the sort
    // column changed the order cannot have changed either (the Name order
    // follows the names, groups and window titles, which only change with
    // the windows or with the Name cells).
    const int sortBy = list_.sortColumn;
    // Rows may have moved between the groups: the headers count them again.
    if (changed) UpdateGroupHeaders();
    const bool sortTextChanged = sortBy >= 0 && sortBy < 32 && (list_.textsChanged & (1u << sortBy)) != 0;
    if (!SortIsStatic() && (changed || sortTextChanged)) SortRows();
    UpdateHeaderTotals();
    // Rows whose windows or texts changed may match now, or no more.
    if (!filter_.Empty() || !held_.empty()) Refilter(changed);
}

void CProcessesView::UpdateRow(int i, bool onScreen, bool fingerprintChanged,
                               const std::vector<TopWindow>& windows, const ProcessTimesMap* times) {
    ProcessRow* row = list_.Row(i);
    if (!row || !row->process) return;
    const ColumnSetting* columns = theApp().settings.processColumns;

    if (row->rowKind == kRowWindow) {
        if (!onScreen || !columns[kProcColName].inView) return;
        if (const ProcessRow* above = i > 0 ? list_.Row(i - 1) : nullptr)
            for (int c = kProcColCpu; c <= kProcColNetwork; ++c) row->heat[c] = above->heat[c];
        wchar_t title[kTitleChars] = {};
        ::GetWindowTextW(row->window, title, kTitleChars);
        row->windowTitle = title;
        list_.SetCellText(i, kProcColName, row->windowTitle);
        return;
    }
    if (fingerprintChanged && row->category != kCatWindows) {
        Reclassify(i, windows);
        row = list_.Row(i);
        if (!row) return;
    }
    if (!onScreen) return;
    CProcessRecord& record = *row->process;
    const float interval = theApp().settings.updateInterval > 0 ? theApp().settings.updateInterval : 1.0f;
    std::lock_guard lock(detailsView_->table().Lock());
    if (columns[kProcColCpu].inView) {
        const double cpu = times ? processInfo_.UpdateCpuUsage(record, *times) : processInfo_.UpdateCpuUsage(record);
        if (cpu >= 0 && cpu <= 100) {
            list_.SetCellText(i, kProcColCpu, CpuCellText(cpu));
            row->heat[kProcColCpu] = cpu / 100.0;
        }
    }
    if (columns[kProcColMemory].inView) {
        const double oldWorkingSet = record.workingSet;
        processInfo_.UpdateMemoryCounters(record);
        if (record.workingSet != oldWorkingSet) {
            WriteMemoryCell(i, *row, record, true);
        } else {
            // The process's memory stayed, the machine's did not: its share
            // and heat follow the memory in use now, from what was read.
            ShowMemoryCell(i, *row, record, record.privateWorkingSet, workingSetStandsIn_ ? record.workingSet : 0);
        }
    }
    IO_COUNTERS io{};
    const bool haveIo = record.handle && ::GetProcessIoCounters(record.handle, &io);
    const DiskSample disk =
        ComputeDisk(haveIo ? DiskBytesOf(io) : record.ioBaseline, record.ioBaseline, interval,
                    columns[kProcColDisk].inView != 0);
    if (haveIo) record.otherTransferBaseline = io.OtherTransferCount;
    if (haveIo && disk.advance) {
        list_.SetCellText(i, kProcColDisk, disk.text);
        record.ioBaseline = DiskBytesOf(io);
    }
    if (columns[kProcColNetwork].inView && haveIo) {
        const uint64_t transfer = AllTransferBytesOf(io);
        const NetworkSample net = ComputeNetwork(transfer, row->transferBaseline, interval, disk.rate);
        row->transferBaseline = transfer;
        list_.SetCellText(i, kProcColNetwork, net.text);
    }
}

void CProcessesView::Reclassify(int i, const std::vector<TopWindow>& windows) {
    ProcessRow* row = list_.Row(i);
    CProcessRecord& record = *row->process;
    const Reclassification r = veyra::Reclassify({row->category, row->rowKind, row->childCount},
                                                 CountWindows(windows, record.pid));
    if (r.collapse || r.reexpand) Collapse(i);
    row = list_.Row(i);
    if (r.typeChanged) {
        row->category = r.next.category;
        list_.SetCellText(i, kProcColType, TypeText(r.next.category));
    }
    row->childCount = r.next.childCount;
    if (r.reexpand) {
        row->rowKind = kRowCollapsed;
        Expand(i);
        row = list_.Row(i);
    }
    row->childCount = r.next.childCount;
    row->rowKind = r.next.rowKind;
    if (detailsView_) {
        std::lock_guard lock(detailsView_->table().Lock());
        record.kind = row->category;
    }
    list_.SetCellText(i, kProcColName, NameWithCount(row->displayName, row->childCount));
}

void CProcessesView::UpdateHeaderTotals() {
    ShowHeaderTotals(kProcColCpu, HeaderTotalText);
}

// ---- sorting ---------------------------------------------------------------------------

bool CProcessesView::SortIsStatic() const { return IsStaticProcessColumn(list_.sortColumn); }

void CProcessesView::SortRows() {
    const int column = list_.sortColumn;
    const bool ascending = list_.ascending;
    const bool grouped = theApp().settings.groupByType != 0;
    std::vector<RowSortKey> keys(static_cast<size_t>(list_.ItemCount()));
    NumberRows([&](size_t i, ProcessRow& row) {
        RowSortKey& key = keys[i];
        key.category = row.category;
        key.rowKind = row.rowKind;
        key.windowTitle = row.windowTitle;
        if (row.process) {
            const CProcessRecord& record = *row.process;
            key.pid = record.pid;
            const std::unique_lock<std::mutex> lock = LockTable();
            key.name = record.description.empty() ? record.name : record.description;
        }
        if (column > 0 && column < kProcessColumnCount) key.text = list_.ItemText(static_cast<int>(i), column);
    });
    if (column != kProcColName) ShareParentTexts(keys);
    const TextCompare compare = CompareText;
    SortRowsBy(keys.size(), [&](size_t a, size_t b) {
        return CompareProcessRows(keys[a], keys[b], column, ascending, grouped, compare);
    });
}

void CProcessesView::Ungroup() {
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, FALSE, 0);
    for (int i = list_.ItemCount() - 1; i >= 0; --i)
        if (IsHeader(list_.Row(i))) list_.DeleteItem(i);
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, TRUE, 0);
}

void CProcessesView::Sort(int column, bool headerClick) {
    if (!list_.hwnd() || column < 0 || column >= kProcessColumnCount) return;
    const bool grouped = theApp().settings.groupByType != 0;
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, FALSE, 0);
    if (column == kProcColName) {
        if (list_.sortColumn != kProcColName && grouped) {
            AddGroupHeaders();
        } else if (list_.sortColumn == kProcColName && headerClick && grouped) {
            // Each header must stay in front of its group once the order flips.
            const std::vector<uint8_t> renumber = HeaderCategoriesBeforeFlip(list_.ascending);
            size_t h = 0;
            for (int i = 0; i < list_.ItemCount() && h < renumber.size(); ++i)
                if (ProcessRow* row = list_.Row(i); IsHeader(row)) row->category = renumber[h++];
        }
    } else if (grouped) {
        Ungroup();
    }
    if (headerClick) list_.ascending = column == list_.sortColumn ? !list_.ascending : true;
    list_.sortColumn = column;
    SortRows();
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, TRUE, 0);
    list_.UpdateColumnsInView();
    ::InvalidateRect(list_.hwnd(), nullptr, TRUE);
    ::InvalidateRect(list_.header.hwnd(), nullptr, TRUE);
}

void CProcessesView::GroupByType() {
    CVeyraApp& app = theApp();
    const ProcessRow* first = list_.ItemCount() > 0 ? list_.Row(0) : nullptr;
    if (IsHeader(first)) {
        app.settings.groupByType = 0;
        Ungroup();
        if (!SortIsStatic()) SortRows();
        ::InvalidateRect(list_.hwnd(), nullptr, TRUE);
    } else {
        app.settings.groupByType = 1;
        list_.sortColumn = -1;
        Sort(kProcColName, true);
    }
}

// ---- expansion --------------------------------------------------------------------------

void CProcessesView::Expand(int row) {
    ProcessRow* parent = list_.Row(row);
    if (!parent || !parent->process || parent->rowKind != kRowCollapsed) return;
    const std::vector<TopWindow> windows = ReadTopWindows();
    const auto found = ExpandableWindows(windows, parent->process->pid, parent->category == kCatBackground);
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, FALSE, 0);
    int at = row + 1;
    for (const TopWindow* w : found) {
        auto child = std::make_unique<ProcessRow>();
        child->process = parent->process;
        child->rowIcon = parent->rowIcon;
        std::copy(std::begin(parent->heat), std::end(parent->heat), child->heat);
        child->windowTitle = w->title;
        child->window = reinterpret_cast<HWND>(static_cast<uintptr_t>(w->handle));
        child->rowKind = kRowWindow;
        child->category = parent->category;
        child->displayName = parent->displayName;
        const int inserted = list_.InsertRow(at, std::move(child), w->title);
        if (inserted < 0) continue;
        for (int c = 1; c < kProcessColumnCount; ++c) list_.SetCellText(inserted, c, list_.ItemText(row, c));
        ++at;
    }
    parent = list_.Row(row);
    parent->rowKind = kRowExpanded;
    parent->childCount = static_cast<int32_t>(found.size());
    if (!SortIsStatic()) SortRows();
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list_.hwnd(), nullptr, TRUE);
}

// ---- status, tab ------------------------------------------------------------------

void CProcessesView::ShowHungStatus(unsigned long pid, bool hung) {
    const int count = list_.ItemCount();
    for (int i = 0; i < count; ++i) {
        const ProcessRow* row = list_.Row(i);
        if (!row || !row->process || row->process->pid != pid) continue;
        if (row->rowKind != kRowWindow) list_.SetCellText(i, kProcColStatus, hung ? kNotResponding : L"");
        return;
    }
}

void CProcessesView::FocusFirstRow() {
    ::SetFocus(list_.hwnd());
    for (int i = 0, n = list_.ItemCount(); i < n; ++i) {
        const ProcessRow* row = list_.Row(i);
        if (!row || IsHeader(row)) continue;
        ListView_SetItemState(list_.hwnd(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_SetItemState(list_.hwnd(), i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(list_.hwnd(), i, FALSE);
        UpdateEndTaskButton();
        return;
    }
}

void CProcessesView::OnTabSelected() {
    list_.UpdateColumnsInView();
    StartRefresh();
}

// ---- menus and commands ------------------------------------------------------------------

void CProcessesView::UpdateEndTaskButton() {
    const int row = SelectedRow();
    const ProcessRow* data = row >= 0 ? list_.Row(row) : nullptr;
    ::EnableWindow(::GetDlgItem(hwnd_, IDC_END_TASK), data && !IsHeader(data));
}

void CProcessesView::OnRowMenu(int row) {
    const ProcessRow* data = row >= 0 ? list_.Row(row) : nullptr;
    if (!data || IsHeader(data)) return;
    const int32_t kind = data->rowKind;
    if (kind == kRowWindow) {
        TrackMenu(IDR_CONTEXT, POPUP_CONTEXT_WINDOW_ROW, hwnd_, nullptr);
        return;
    }
    TrackMenu(IDR_CONTEXT, POPUP_CONTEXT_PROCESSES, hwnd_, [kind](HMENU popup) {
        if (kind == kRowPlain)
            ::DeleteMenu(popup, ID_PROCESSES_EXPAND, MF_BYCOMMAND);
        else
            SetExpandItem(popup, ID_PROCESSES_EXPAND, kind != kRowCollapsed);
        ::CheckMenuRadioItem(popup, ID_PROCESSES_MEMORY_PERCENT, ID_PROCESSES_MEMORY_VALUES,
                             theApp().settings.memoryAsPercent ? ID_PROCESSES_MEMORY_PERCENT : ID_PROCESSES_MEMORY_VALUES,
                             MF_BYCOMMAND);
    });
}

void CProcessesView::OnHeaderMenu() {
    TrackMenu(IDR_COLUMNS, POPUP_COLUMNS_PROCESSES, hwnd_, [](HMENU popup) {
        const ColumnSetting* columns = theApp().settings.processColumns;
        for (int k = 0; k + 1 < kProcessColumnCount; ++k)
            ::CheckMenuItem(popup, ID_PROCHDR_TYPE + k,
                            MF_BYCOMMAND | (columns[k + 1].hidden ? MF_UNCHECKED : MF_CHECKED));
    });
}

// A window row ends its window, not the process.
bool CProcessesView::EndsTask(const ProcessRow& row) const { return row.rowKind != kRowWindow; }

void CProcessesView::OnCommand(UINT id) {
    CVeyraApp& app = theApp();
    if (id >= ID_PROCHDR_TYPE && id <= ID_PROCHDR_NETWORK) {
        if (list_.ToggleColumn(static_cast<int>(id - ID_PROCHDR_TYPE) + 1)) StartRefresh();
        return;
    }
    if (id == ID_PROCESSES_MEMORY_PERCENT || id == ID_PROCESSES_MEMORY_VALUES) {
        const uint8_t percent = id == ID_PROCESSES_MEMORY_PERCENT ? 1 : 0;
        if (app.settings.memoryAsPercent == percent) return;
        app.settings.memoryAsPercent = percent;
        StartRefresh();
        return;
    }
    const int row = SelectedRow();
    ProcessRow* data = row >= 0 ? list_.Row(row) : nullptr;
    if (!data || !data->process || OnProcessCommand(id, row)) return;
    const RecordRef record = data->process;
    HWND window = data->window;
    switch (id) {
        case ID_PROCESSES_EXPAND:
            ::PostMessageW(hwnd_, kMsgToggleExpand, static_cast<WPARAM>(row), 0);
            break;
        case IDC_END_TASK:
            if (::IsWindowEnabled(::GetDlgItem(hwnd_, IDC_END_TASK))) EndTask(row);
            break;
        case ID_PROCESSES_SEARCH_ONLINE: {
            std::wstring text;
            {
                const std::unique_lock<std::mutex> lock = LockTable();
                text = record->description.empty() ? record->name : record->description;
            }
            SearchOnline(text);
            break;
        }
        case ID_WINDOW_SWITCH_TO:
            if (!window) break;
            ::BringWindowToTop(window);
            ::ShowWindow(window, SW_RESTORE);
            ::SetActiveWindow(window);
            if (app.settings.minimizeOnUse && app.mainWindow) ::ShowWindow(app.mainWindow, SW_MINIMIZE);
            break;
        case ID_WINDOW_BRING_TO_FRONT:
            if (!window) break;
            ::BringWindowToTop(window);
            ::ShowWindow(window, SW_RESTORE);
            ::SetForegroundWindow(window);
            break;
        case ID_WINDOW_MINIMIZE:
            if (window) ::ShowWindow(window, SW_MINIMIZE);
            break;
        case ID_WINDOW_MAXIMIZE:
            if (window) ::ShowWindow(window, SW_SHOWMAXIMIZED);
            break;
        case ID_WINDOW_END_TASK:
            if (window) ::PostMessageW(window, WM_DESTROY, 0, 0);
            break;
        default:
            break;
    }
}

bool CProcessesView::OnListNotify(NMHDR& hdr, LRESULT& result) {
    switch (hdr.code) {
        case LVN_ITEMCHANGED:
            UpdateEndTaskButton();
            return false;
        case LVN_KEYDOWN:
            if (reinterpret_cast<NMLVKEYDOWN&>(hdr).wVKey == VK_DELETE &&
                ::IsWindowEnabled(::GetDlgItem(hwnd_, IDC_END_TASK))) {
                EndTask(SelectedRow());
                return fw::Handled(result);
            }
            return false;
        default:
            return false;
    }
}

bool CProcessesView::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case kMsgRebuildProcesses:
            OnRebuild();
            return fw::Handled(result);
        case kMsgSamplingDone:
            StartRefresh();
            return fw::Handled(result);
        case kMsgRowClicked:
            UpdateEndTaskButton();
            return fw::Handled(result);
        case kMsgTimesRead:
            OnTimesRead(std::unique_ptr<TimesRead>(reinterpret_cast<TimesRead*>(lp)));
            return fw::Handled(result);
        case kMsgFactsReady:
            OnFacts(static_cast<FactsUse>(wp),
                    std::unique_ptr<std::vector<ProcessFacts>>(reinterpret_cast<std::vector<ProcessFacts>*>(lp)));
            return fw::Handled(result);
        default:
            return CGroupedListView::OnMessage(msg, wp, lp, result);
    }
}
