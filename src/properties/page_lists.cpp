/*
 * Reads a process's modules, named handles and thread ids and shows them on three property pages.
 * The handle path copies the system table, lets the parsers pick the entries of one pid,
 * duplicates each into this process and asks its type, then its name. Names of files go through a
 * worker thread with a time limit, because such a query can hang. The modules and threads pages
 * read again on a timer while visible, whereas the handles page reads once, when it is set up.
 * Both Fill methods add to the list as it stands, so their callers must hand them an empty one.
 */
#include "properties/page_lists.h"

#include "controls/theme_rects.h"
#include "framework/access_gate.h"
#include "framework/dpi.h"
#include "framework/resources.h"
#include "framework/theme.h"
#include "framework/worker.h"
#include "procinfo/process_info.h"
#include "properties/handle_table.h"
#include "resource.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

namespace {

constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 1000;
// The lists keep this margin to the page's edges, and a little more at the top.
constexpr int kListMargin = 9;
constexpr int kListTopExtra = 3;
// The threads list leaves room below it.
constexpr int kThreadsBottomExtra = 150;

constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);
// The handle table grows while we read it; a few more tries settle it.
constexpr int kTableTries = 8;
// Room for handles opened between one query and the next, which would otherwise make the larger
// buffer too small again.
constexpr size_t kTableSlack = 64 * 1024;
// Duplicated for the name and type queries only.
constexpr DWORD kDuplicateAccess = 0x400;
constexpr ULONG kObjectNameInformation = 1;
constexpr ULONG kObjectTypeInformation = 2;
constexpr ULONG kFirstObjectBuffer = 1024;
// The tab body of the visual styles, whose fill colour the modules page uses.
constexpr int kTabBodyPart = veyra::kPartTabBody;

using NtQuerySystemInformationFn = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
using NtQueryObjectFn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

template <typename Fn>
Fn NtdllEntry(const char* name) {
    // Takes no reference on the module and needs none: ntdll stays mapped for the life of the
    // process.
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(ntdll, name)))
                 : nullptr;
}

// The counted string at the start of a name or type answer.
struct CountedString {
    // Same layout as the system's UNICODE_STRING, so the order and widths of these fields must not
    // change.
    USHORT length;  // bytes
    USHORT maximumLength;
    const wchar_t* buffer;
};

// The whole handle table of one information class; nullopt when the class
// cannot be read.
std::optional<std::vector<uint8_t>> QueryHandleTable(ULONG infoClass) {
    // Looked up on the first call and kept; a null result is kept as well, so later calls fail at
    // once.
    static const auto query = NtdllEntry<NtQuerySystemInformationFn>("NtQuerySystemInformation");
    if (!query) return std::nullopt;
    std::vector<uint8_t> buffer(32);
    for (int attempt = 0; attempt < kTableTries; ++attempt) {
        ULONG needed = 0;
        const LONG status =
            query(infoClass, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == kStatusInfoLengthMismatch) {
            // Doubling covers a query that reports no size. From 32 bytes with needed = 100000 the
            // next buffer is 100000 + 65536 = 165536 bytes; with needed = 0 it is 64 + 65536 =
            // 65600.
            buffer.assign(std::max<size_t>(needed, buffer.size() * 2) + kTableSlack, 0);
            continue;
        }
        if (status < 0) return std::nullopt;
        // Cut to the bytes reported as written, so that the parsers check the table's count
        // against real data and not against the zeroed slack.
        if (needed > 0 && needed < buffer.size()) buffer.resize(needed);
        return buffer;
    }
    return std::nullopt;
}

// A name or type of an object: the counted string the query answers with.
std::wstring QueryObjectString(HANDLE object, ULONG infoClass) {
    static const auto query = NtdllEntry<NtQueryObjectFn>("NtQueryObject");
    if (!query) return {};
    std::vector<uint8_t> buffer(kFirstObjectBuffer);
    ULONG needed = 0;
    LONG status =
        query(object, infoClass, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    // One retry with the size the query asked for. The status code itself is not looked at: a
    // failure that reports no larger size ends in the empty string below.
    if (status < 0 && needed > buffer.size()) {
        buffer.assign(needed, 0);
        status =
            query(object, infoClass, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    }
    if (status < 0 || buffer.size() < sizeof(CountedString)) return {};
    CountedString s;
    // Copied out because a byte buffer promises no alignment for the structure. Its pointer still
    // points into the buffer, which must therefore live until the text is copied.
    std::memcpy(&s, buffer.data(), sizeof s);
    // The text lies inside the answer; anything else is not to be trusted.
    const auto* begin = reinterpret_cast<const uint8_t*>(s.buffer);
    if (!begin || begin < buffer.data() || begin + s.length > buffer.data() + buffer.size())
        return {};
    // The length counts bytes: 10 bytes are 5 characters. It is passed explicitly because the text
    // need not end in a null.
    return std::wstring(s.buffer, s.length / sizeof(wchar_t));
}

void PlaceList(HWND page, HWND list, int bottomExtra) {
    RECT rc;
    ::GetClientRect(page, &rc);
    const veyra::DpiScale px = fw::DpiScaleOf(page);
    const int margin = px(kListMargin), top = margin + px(kListTopExtra);
    // At 96 dpi a page of 400 x 300 gives margin 9, top 12, width 382 and height 279, or 129 with
    // the threads page's 150 below. A very small page makes these negative, hence the clamping to
    // 0.
    const int w = rc.right - 2 * margin;
    const int h = rc.bottom - margin - top - px(bottomExtra);
    ::SetWindowPos(list, nullptr, margin, top, std::max(w, 0), std::max(h, 0), SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

namespace veyra {

// Returns no rows when the process cannot be opened or its modules cannot be listed, which the
// caller cannot tell apart from a process without modules.
std::vector<ModuleRow> ReadModules(uint32_t pid) {
    std::vector<ModuleRow> rows;
    fw::UniqueHandle process(
        fw::OpenProcessWith(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, pid));
    if (!process) return rows;
    HMODULE modules[kMaxModules] = {};
    DWORD needed = 0;
    if (!::EnumProcessModulesEx(process.get(), modules, sizeof modules, &needed, LIST_MODULES_ALL))
        return rows;
    // The call reports the bytes needed for all modules, even when the array was too small for
    // them. Without the cap the loop would run past the array's end.
    const size_t count = std::min<size_t>(needed / sizeof(HMODULE), kMaxModules);
    for (size_t i = 0; i < count; ++i) {
        // Zeroed for each module: if a name or path cannot be read, the row is still added with
        // that text empty.
        wchar_t name[MAX_PATH] = {};
        wchar_t path[MAX_PATH] = {};
        ::GetModuleBaseNameW(process.get(), modules[i], name, MAX_PATH);
        ::GetModuleFileNameExW(process.get(), modules[i], path, MAX_PATH);
        rows.push_back({name, path});
    }
    return rows;
}

std::optional<std::vector<HandleTableEntry>> ReadHandleTableOfClass(uint32_t infoClass,
                                                                    uint32_t pid) {
    const auto table = QueryHandleTable(infoClass);
    if (!table) return std::nullopt;
    // The two classes lay out their entries differently, so the parser must match the class that
    // was queried.
    if (infoClass == kSystemExtendedHandleInformation)
        return ParseExtendedHandleTable(table->data(), table->size(), pid);
    if (infoClass == kSystemHandleInformation)
        return ParseHandleTable16(table->data(), table->size(), pid);
    return std::nullopt;
}

std::optional<ProcessHandleTable> ReadHandleTable(uint32_t pid) {
    // The wide class comes first since the 16-bit one cannot tell large pids apart. An empty list
    // counts as an answer and ends the search; a failed query or a table that does not parse moves
    // on to the next class.
    for (uint32_t infoClass : {kSystemExtendedHandleInformation, kSystemHandleInformation}) {
        if (auto entries = ReadHandleTableOfClass(infoClass, pid))
            return ProcessHandleTable{infoClass, std::move(*entries)};
    }
    return std::nullopt;
}

std::wstring QueryObjectName(HANDLE object) {
    return QueryObjectString(object, kObjectNameInformation);
}

namespace {

// One thread that asks names, one at a time, for as long as each answer
// comes within the limit. A query that hangs keeps its thread (and the
// duplicate it asks about) until the system lets go; the reader carries on
// with a fresh thread.
class NameAsker {
public:
    explicit NameAsker(ObjectNameQuery query) : query_(std::move(query)) {}
    ~NameAsker() { Retire(); }
    NameAsker(const NameAsker&) = delete;
    NameAsker& operator=(const NameAsker&) = delete;

    // The name, or nothing when it did not come within `limitMs`.
    std::optional<std::wstring> Ask(fw::UniqueHandle object, DWORD limitMs) {
        // Starts a thread for the first question and for the first one after a timeout, since
        // Retire leaves no state behind.
        if (!state_) Start();
        std::unique_lock lock(state_->lock);
        state_->object = std::move(object);
        state_->asked = true;
        // Cleared under the same lock as the new question is set, or the wait below would take the
        // previous answer for this one.
        state_->answered = false;
        state_->changed.notify_all();
        if (!state_->changed.wait_for(lock, std::chrono::milliseconds(limitMs),
                                      [&] { return state_->answered; })) {
            // Retire takes this same mutex, which is not recursive, so it has to be released
            // first.
            lock.unlock();
            Retire();
            ++hung_;
            return std::nullopt;
        }
        return std::move(state_->name);
    }
    int hung() const { return hung_; }

private:
    // Shared by the asker and its thread, with the lock guarding the other fields. Each side holds
    // a reference, so the state outlives an asker that gave up on a hung query.
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        fw::UniqueHandle object;
        bool asked = false;
        bool answered = false;
        bool quit = false;
        std::wstring name;
    };

    void Start() {
        state_ = std::make_shared<State>();
        // Captures copies and not this, because a thread stuck in a query may still run after the
        // NameAsker is gone.
        fw::StartWorker([state = state_, query = query_] {
            std::unique_lock lock(state->lock);
            for (;;) {
                // The condition is tested before sleeping, so a question set before the thread got
                // here is not missed.
                state->changed.wait(lock, [&] { return state->asked || state->quit; });
                if (state->quit) return;
                state->asked = false;
                HANDLE object = state->object.get();
                // The query runs without the lock. Held across a hung query, it would keep Ask
                // from waking at its time limit, as the wait must take the lock again to return.
                lock.unlock();
                std::wstring name = query(object);
                lock.lock();
                // Closes the duplicate before the answer is announced. After a timeout this
                // happens whenever the query returns; the loop then sees quit and the thread ends.
                state->object.reset();
                state->name = std::move(name);
                state->answered = true;
                state->changed.notify_all();
            }
        });
    }

    // The thread ends once its query (if any) returns.
    void Retire() {
        if (!state_) return;
        {
            std::lock_guard guard(state_->lock);
            // Set under the lock so that it cannot fall between the thread's test of the condition
            // and its going to sleep, where the notification would be lost.
            state_->quit = true;
        }
        state_->changed.notify_all();
        // Gives up this side's share without joining the thread, so a hung query does not hold up
        // the caller.
        state_.reset();
    }

    ObjectNameQuery query_;
    std::shared_ptr<State> state_;
    int hung_ = 0;
};

}  // namespace

std::vector<NamedHandle> ReadNamedHandles(uint32_t pid, const ObjectNameQuery& nameQuery, DWORD fileLimitMs) {
    std::vector<NamedHandle> out;
    fw::UniqueHandle process(
        fw::OpenProcessWith(PROCESS_QUERY_INFORMATION | PROCESS_DUP_HANDLE, pid));
    if (!process) return out;
    const auto table = ReadHandleTable(pid);
    if (!table) return out;
    NameAsker asker(nameQuery);
    for (const HandleTableEntry& e : table->entries) {
        HANDLE dup = nullptr;
        // The table is a snapshot: a handle closed since then fails to duplicate and is skipped.
        if (!::DuplicateHandle(process.get(), reinterpret_cast<HANDLE>(e.handleValue),
                               ::GetCurrentProcess(), &dup, kDuplicateAccess, FALSE, 0))
            continue;
        // Closes the duplicate on whichever way this round of the loop ends, unless ownership
        // passes to the asker.
        fw::UniqueHandle owned(dup);
        // The type query never waits on the object.
        std::wstring type = QueryObjectString(dup, kObjectTypeInformation);
        std::wstring name;
        if (type == L"File") {
            // Pipes are files too. After a few hung queries the rest of the
            // files are left out rather than each costing the limit again.
            if (asker.hung() >= kMaxHungNameQueries) continue;
            // From here the worker owns the duplicate and may already have closed it, so dup must
            // not be used again in this branch.
            std::optional<std::wstring> asked = asker.Ask(std::move(owned), fileLimitMs);
            if (!asked) continue;
            name = std::move(*asked);
        } else {
            // Other types are asked directly on this thread, with no time limit; owned keeps the
            // duplicate open meanwhile.
            name = nameQuery(dup);
        }
        if (!name.empty()) out.push_back({std::move(type), std::move(name)});
    }
    return out;
}

std::vector<uint32_t> ReadThreadIds(uint32_t pid) {
    std::vector<uint32_t> ids;
    // A thread snapshot covers the whole system whatever pid is passed, which is why the loop
    // compares the owner.
    fw::UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) return ids;
    THREADENTRY32 entry{};
    static_assert(sizeof entry == 28);
    // Thread32First fails unless the size is filled in beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL ok = ::Thread32First(snapshot.get(), &entry); ok;
         ok = ::Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID == pid) ids.push_back(entry.th32ThreadID);
    }
    return ids;
}

}  // namespace veyra

// ---- modules ---------------------------------------------------------------------------------

CPropertiesPageModules::CPropertiesPageModules(uint32_t pid)
    : fw::PropertyPage(IDD_PROP_MODULES), pid_(pid) {}

bool CPropertiesPageModules::OnInitDialog() {
    list_.AttachDlgItem(hwnd_, IDC_MODULE_LIST);
    list_.AddExtendedStyle(LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT);
    const veyra::DpiScale px = fw::DpiScaleOf(hwnd_);
    list_.InsertColumn(0, fw::LoadStr(IDS_DETAILS_COL_NAME).c_str(), px(150));
    list_.InsertColumn(1, fw::LoadStr(IDS_DETAILS_COL_DESCRIPTION).c_str(), px(200));
    list_.InsertColumn(2, fw::LoadStr(IDS_PROC_COL_PUBLISHER).c_str(), px(180));
    list_.InsertColumn(3, fw::LoadStr(IDS_DETAILS_COL_IMAGE_PATH).c_str(), px(250));
    COLORREF fill = 0;
    // Kept as a member because WM_CTLCOLORDLG hands this brush to the system, which goes on using
    // it after the handler returns.
    background_.reset(
        ::CreateSolidBrush(fw::ReadThemeColor(L"TAB", kTabBodyPart, 0, TMT_FILLCOLOR, fill)
                               ? fill
                               : ::GetSysColor(COLOR_3DFACE)));
    Fill();
    // Counts as the first click: ascending by name. Refresh must use Resort instead, as a second
    // SortBy(0) would turn the direction round.
    list_.SortBy(0);
    ::SetTimer(hwnd_, kRefreshTimer, kRefreshMs, nullptr);
    return true;
}

const std::pair<std::wstring, std::wstring>& CPropertiesPageModules::VersionTexts(
    const std::wstring& path) {
    // Each path's version texts are read once and then served from the cache, which spares the
    // files on the timer's refreshes. Empty texts are cached too, and a file replaced while the
    // page is open keeps its old ones.
    auto it = versions_.find(path);
    if (it == versions_.end()) {
        const CProcessInfo info;
        it = versions_
                 .emplace(path, std::make_pair(info.GetFileVersionString(path, L"FileDescription"),
                                               info.GetFileVersionString(path, L"CompanyName")))
                 .first;
    }
    return it->second;
}

void CPropertiesPageModules::Fill() {
    // Each module becomes the new first row; the sort puts them in order.
    for (const veyra::ModuleRow& m : veyra::ReadModules(pid_)) {
        const int row = list_.InsertItem(0, m.name);
        const auto& [description, company] = VersionTexts(m.path);
        list_.SetItemText(row, 1, description);
        list_.SetItemText(row, 2, company);
        list_.SetItemText(row, 3, m.path);
    }
}

void CPropertiesPageModules::Refresh() {
    // The user's sort column and direction stay as they were.
    veyra::RefillKeepingScroll(list_, [this] {
        Fill();
        // Sorted inside the refill, while redraw is still off, so the rows do not show in
        // insertion order first.
        list_.Resort();
    });
}

bool CPropertiesPageModules::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_SIZE:
            PlaceList(hwnd_, list_.hwnd(), 0);
            return fw::Handled(result);
        case WM_TIMER:
            if (wp != kRefreshTimer) return false;
            // A hidden page skips the reading but keeps its timer, so it catches up at the first
            // tick after it is shown again.
            if (::IsWindowVisible(hwnd_)) Refresh();
            return fw::Handled(result);
        case WM_CTLCOLORDLG: {
            RECT rc;
            ::GetClientRect(hwnd_, &rc);
            fw::Theme tab(hwnd_, L"TAB");
            // Paints the themed tab body first; the brush returned below has the matching plain
            // fill colour.
            tab.DrawBackground(reinterpret_cast<HDC>(wp), kTabBodyPart, 0, rc);
            result = reinterpret_cast<LRESULT>(background_.get());
            return true;
        }
        case WM_DESTROY:
            ::KillTimer(hwnd_, kRefreshTimer);
            return false;
        default:
            return fw::PropertyPage::OnMessage(msg, wp, lp, result);
    }
}

// ---- handles ---------------------------------------------------------------------------------

CPropertiesPageHandles::CPropertiesPageHandles(uint32_t pid)
    : fw::PropertyPage(IDD_PROP_HANDLES), pid_(pid) {}

bool CPropertiesPageHandles::OnInitDialog() {
    // The page is made the first time it is shown: this is the one reading.
    list_.AttachDlgItem(hwnd_, IDC_HANDLE_LIST);
    list_.AddExtendedStyle(LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT);
    list_.InsertColumn(0, fw::LoadStr(IDS_PROC_COL_TYPE).c_str(), fw::DpiScaleOf(hwnd_)(150));
    list_.InsertColumn(1, fw::LoadStr(IDS_DETAILS_COL_NAME).c_str(), fw::DpiScaleOf(hwnd_)(330));
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, FALSE, 0);
    // Runs on the window's own thread, so the page waits for it. The limit per file and the cap on
    // hung queries bound the time lost to files that do not answer.
    for (const veyra::NamedHandle& h : veyra::ReadNamedHandles(pid_)) {
        const int row = list_.InsertItem(0, h.type);
        list_.SetItemText(row, 1, h.name);
    }
    list_.SortBy(0);
    ::SendMessageW(list_.hwnd(), WM_SETREDRAW, TRUE, 0);
    return true;
}

bool CPropertiesPageHandles::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg == WM_SIZE) {
        PlaceList(hwnd_, list_.hwnd(), 0);
        return fw::Handled(result);
    }
    return fw::PropertyPage::OnMessage(msg, wp, lp, result);
}

// ---- threads ---------------------------------------------------------------------------------

CPropertiesPageThreads::CPropertiesPageThreads(uint32_t pid)
    : fw::PropertyPage(IDD_PROP_THREADS), pid_(pid) {}

bool CPropertiesPageThreads::OnInitDialog() {
    list_.AttachDlgItem(hwnd_, IDC_THREAD_LIST);
    list_.InsertColumn(0, L"TID", fw::DpiScaleOf(hwnd_)(60));
    list_.InsertColumn(1, L"CPU", fw::DpiScaleOf(hwnd_)(60));
    Fill();
    ::SetTimer(hwnd_, kRefreshTimer, kRefreshMs, nullptr);
    return true;
}

void CPropertiesPageThreads::Fill() {
    // Appended at the end, so the ids keep the snapshot's order; this list is not sorted.
    for (uint32_t tid : veyra::ReadThreadIds(pid_))
        list_.InsertItem(list_.ItemCount(), std::to_wstring(tid));
}

bool CPropertiesPageThreads::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_SIZE:
            PlaceList(hwnd_, list_.hwnd(), kThreadsBottomExtra);
            return fw::Handled(result);
        case WM_TIMER:
            if (wp != kRefreshTimer) return false;
            // Empties the list before Fill and puts the scroll position back afterwards.
            if (::IsWindowVisible(hwnd_)) veyra::RefillKeepingScroll(list_, [this] { Fill(); });
            return fw::Handled(result);
        case WM_DESTROY:
            ::KillTimer(hwnd_, kRefreshTimer);
            return false;
        default:
            return fw::PropertyPage::OnMessage(msg, wp, lp, result);
    }
}
