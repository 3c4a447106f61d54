#include "procinfo/process_sampler.h"

#include "app/veyra_app.h"
#include "framework/access_gate.h"
#include "framework/com.h"
#include "framework/window.h"
#include "framework/worker.h"
#include "procinfo/history_recorder.h"
#include "procinfo/process_format.h"
#include "procinfo/wmi_query.h"

#include <psapi.h>

#include <algorithm>
#include <vector>

namespace {

// Only what the system grants for nearly every process: a handle that also
// asked for PROCESS_TERMINATE would be refused whole for the processes of
// services and other users without administrator rights. Ending a process
// asks for that right when the user ends it. SYNCHRONIZE tells an ended
// process from a reused id.
constexpr DWORD kRecordAccess = PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE;
constexpr DWORD kPassIntervalMs = 1000;
// The least pause between two passes, so a machine too busy to finish a pass
// within the interval still gets the processor back between passes.
constexpr DWORD kMinPassGapMs = 100;
constexpr DWORD kWaitForTableMs = 500;
// Passes a new process may wait for its image name before it is listed anyway.
constexpr int kMaxNamelessPasses = 3;
// A process still being created usually has its name a moment later: the
// next pass comes this soon instead of a second later.
constexpr DWORD kNamelessRetryMs = 150;
// How old a list offered by a view may be to serve a pass.
constexpr ULONGLONG kOfferFreshMs = 200;
// How long after a view's last offer a pass that falls due waits for the
// next one: a tick of up to a second and a little late.
constexpr ULONGLONG kOfferAwaitMs = kPassIntervalMs + 250;

using NtQuerySystemInformationFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
constexpr ULONG kSystemProcessInformation = 5;
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);
constexpr ULONG kListLimitBytes = 64 * 1024 * 1024;

}  // namespace

// One system call, where a toolhelp snapshot reads the same list and then
// costs calls of its own for every entry it hands out.
bool ProcessSampler::ReadProcessList(std::vector<veyra::ListedProcess>& out,
                                     std::vector<ULONG_PTR>& buffer) {
    static const auto query = reinterpret_cast<NtQuerySystemInformationFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return false;
    if (buffer.empty()) buffer.resize(256 * 1024 / sizeof(ULONG_PTR));
    for (;;) {
        const auto size = static_cast<ULONG>(buffer.size() * sizeof(ULONG_PTR));
        ULONG needed = 0;
        const LONG status = query(kSystemProcessInformation, buffer.data(), size, &needed);
        if (status == kStatusInfoLengthMismatch) {
            // The list grows while it is read: room for a few more processes.
            const ULONG next = std::max(size * 2, needed + 64 * 1024);
            if (next > kListLimitBytes) return false;
            buffer.assign(next / sizeof(ULONG_PTR), 0);
            continue;
        }
        if (status < 0) return false;
        const size_t used = needed && needed <= size ? needed : size;
        out = veyra::ParseProcessList({reinterpret_cast<const uint8_t*>(buffer.data()), used},
                                      reinterpret_cast<uintptr_t>(buffer.data()));
        return true;
    }
}

namespace {

// Only where the process list did not say: asking the process needs rights
// over it, and a refusal would make any elevated program a Windows process.
uint32_t SessionOf(uint32_t pid) {
    DWORD session = 0;
    if (pid == 0 || !::ProcessIdToSessionId(pid, &session)) return 0;
    return session;
}

// The file's own icon: the system opens the file and caches the icon in its
// image list (slow the first time, which is why the facts worker asks).
// Without a readable file, the generic icon of programs.
int32_t SmallIconIndex(const std::wstring& path) {
    SHFILEINFOW info{};
    if (!path.empty() && ::SHGetFileInfoW(path.c_str(), 0, &info, sizeof info,
                                          SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
        return info.iIcon;
    info = {};
    ::SHGetFileInfoW(L".exe", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                     SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
    return info.iIcon;
}

// Where SYNCHRONIZE is refused too, the query right alone still gives the
// row its path, user and times; the creation times in the process list
// then tell an ended process from a reused id.
HANDLE OpenRecordHandle(uint32_t pid) {
    if (HANDLE h = fw::OpenProcessWith(kRecordAccess, pid)) return h;
    if (::GetLastError() != ERROR_ACCESS_DENIED) return nullptr;
    return fw::OpenProcessWith(PROCESS_QUERY_LIMITED_INFORMATION, pid);
}

// Posts a heap object; the receiver owns it, and it is freed here when the
// window is gone.
template <typename T>
void PostOwned(HWND hwnd, UINT msg, WPARAM wp, std::unique_ptr<T> object) {
    if (::PostMessageW(hwnd, msg, wp, reinterpret_cast<LPARAM>(object.get()))) object.release();
}

void PostRecord(HWND hwnd, UINT msg, RecordRef record) {
    CProcessRecord* raw = record.Detach();
    if (!::PostMessageW(hwnd, msg, 0, reinterpret_cast<LPARAM>(raw))) RecordRef::Adopt(raw);
}

}  // namespace

void StaticFacts::ApplyTo(CProcessRecord& r) {
    r.name = name;
    r.description = description;
    r.userName = userName;
    r.iconIndex = iconIndex;
    r.parentPid = parentPid;
    r.ioBaseline = ioBaseline;
    r.privateWorkingSet = privateWorkingSet;
    if (firstTime) {
        // A refresh of the facts keeps the usage the last tick measured.
        r.cpuPercent = 0;
        r.workingSet = r.peakWorkingSet = r.pagedPool = r.nonPagedPool = r.pageFaults =
            r.commitSize = 0;
    }
}

ProcessSampler::ProcessSampler(HWND detailsView) : state_(std::make_shared<State>()) {
    state_->view = detailsView;
    state_->stopEvent.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    state_->wakeEvent.reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
}

ProcessSampler::~ProcessSampler() {
    // The workers keep the state alive; they see the flag and end.
    state_->stopping = true;
    ::SetEvent(state_->stopEvent.get());
}

RecordRef ProcessSampler::NewRecord(uint32_t pid, const std::wstring& exeName,
                                    std::optional<uint32_t> sessionId) {
    RecordRef r = RecordRef::Adopt(CProcessRecord::Create());
    r->handle = OpenRecordHandle(pid);
    r->name = pid == 4 ? L"System" : exeName;
    r->kind = 3;
    r->pid = pid;
    r->sessionId = sessionId ? *sessionId : SessionOf(pid);
    r->iconIndex = 0;
    return r;
}

bool ProcessSampler::IsApp(uint32_t pid) {
    if (pid == ::GetCurrentProcessId()) return true;
    for (HWND w : fw::TopLevelWindows()) {
        if (!::IsWindowVisible(w) || (::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW)) continue;
        DWORD owner = 0;
        ::GetWindowThreadProcessId(w, &owner);
        if (owner == pid) return true;
    }
    return false;
}

std::unique_ptr<StaticFacts> ProcessSampler::Gather(State& state, const RecordRef& record,
                                                    bool firstTime) {
    const CProcessInfo& info = state.info;
    auto facts = std::make_unique<StaticFacts>();
    facts->record = record;
    facts->firstTime = firstTime;
    const uint32_t pid = record->pid;
    HANDLE handle = record->handle;
    {
        std::lock_guard lock(state.table.Lock());
        facts->name = record->name;
    }

    facts->path = handle ? info.GetImagePath(handle) : veyra::WmiProcessCaption(pid);
    facts->iconIndex = SmallIconIndex(facts->path);
    facts->parentPid = veyra::QueryParentProcessId(handle);
    facts->description = info.GetFileVersionString(facts->path, L"FileDescription");
    IO_COUNTERS io{};
    if (handle && ::GetProcessIoCounters(handle, &io))
        facts->ioBaseline = veyra::DiskBytes(veyra::TransferBytesOf(io));
    if (pid == 0) {
        facts->name = L"System Idle Process";
        facts->description = L"Percentage of time the processor is idle";
    } else if (pid == 4) {
        facts->name = L"System";
        facts->description = L"NT Kernel && System";
    }

    // Read by pid from the shared collection: nothing of the published record
    // is written here.
    facts->privateWorkingSet = info.GetPrivateWorkingSet(*record);

    facts->userName = info.GetOwnerName(handle, pid);
    BOOL wow64 = FALSE;
    const bool bitsKnown = handle && ::IsWow64Process(handle, &wow64);
    facts->typeText = (bitsKnown && wow64) ? L"32 bit" : L"64 bit";
    facts->commandLine = info.ReadCommandLine(pid);
    const veyra::ProcessBits bits =
        !bitsKnown ? veyra::ProcessBits::kUnknown
                   : (wow64 ? veyra::ProcessBits::k32 : veyra::ProcessBits::k64);
    // The policy query only answers for 32-bit processes; a 64-bit one always has DEP.
    std::optional<uint32_t> depFlags;
    DWORD flags = 0;
    BOOL permanent = FALSE;
    if (handle && bits != veyra::ProcessBits::k64 && theApp().getProcessDepPolicy &&
        theApp().getProcessDepPolicy(handle, &flags, &permanent))
        depFlags = flags;
    facts->depText = veyra::DepPolicyText(bits, depFlags);
    facts->priorityText = info.GetPriorityClassName(handle);
    if (auto* history = veyra::HistoryRecorder::Instance()) history->OnFacts(pid, facts->path, facts->commandLine);
    return facts;
}

void ProcessSampler::OfferList(std::shared_ptr<const std::vector<veyra::ListedProcess>> list) {
    {
        std::lock_guard lock(state_->offerLock);
        state_->offered = std::move(list);
        state_->offeredAt = ::GetTickCount64();
    }
    ::SetEvent(state_->wakeEvent.get());
}

void ProcessSampler::StartEnumeration() {
    fw::StartWorker([state = state_] { EnumerationLoop(state); });
}

void ProcessSampler::StartRefresh(bool firstTime) {
    if (firstTime) {
        fw::StartWorker([state = state_] { RefreshAll(state, true); });
        return;
    }
    // The worker runs while passes are asked for; a request during a pass
    // makes it run once more instead of starting a second worker.
    if (state_->fullRefreshes.fetch_add(1) > 0) return;
    fw::StartWorker([state = state_] {
        do {
            state->fullRefreshes = 1;
            RefreshAll(state, false);
        } while (state->fullRefreshes.fetch_sub(1) > 1 && !state->stopping);
    });
}

void ProcessSampler::RefreshAll(std::shared_ptr<State> state, bool firstTime) {
    fw::ComApartment com;
    std::vector<RecordRef> records;
    {
        std::lock_guard lock(state->table.Lock());
        records = state->table.Records();
    }
    for (const RecordRef& record : records) {
        if (state->stopping) return;
        PostOwned(state->view, kMsgSamplerFilled, 0, Gather(*state, record, firstTime));
    }
    ::PostMessageW(state->view, kMsgSamplerPassDone, firstTime ? 1 : 0, 0);
}

RecordRef ProcessSampler::AddProcess(State& state, const veyra::ListedProcess& listed, bool mayWait,
                                     bool& ended) {
    const uint32_t pid = listed.pid;
    const std::wstring& snapshotName = listed.imageName;
    RecordRef record = RecordRef::Adopt(CProcessRecord::Create());
    record->handle = OpenRecordHandle(pid);
    // Wine lists an ended process for as long as anyone holds a handle to it,
    // the record just removed for it included: an entry whose process has
    // ended is that process still, never a new one.
    ended = record->handle && ::WaitForSingleObject(record->handle, 0) == WAIT_OBJECT_0;
    if (ended) return {};
    const std::wstring path =
        record->handle ? state.info.GetImagePath(record->handle) : veyra::WmiProcessCaption(pid);
    record->name = CProcessInfo::GetFileName(path);
    if (record->name.empty()) record->name = snapshotName;
    // A process met while it is still being created has no image name yet;
    // listed now, it would keep an empty name (and instance) for good.
    if (record->name.empty() && mayWait) return {};
    record->pid = pid;
    // The icon comes with the facts; until then the row has none.
    record->iconIndex = -1;
    record->parentPid = veyra::QueryParentProcessId(record->handle);
    record->sessionId = listed.sessionId;
    record->kind = record->sessionId == 0 ? 5 : (IsApp(pid) ? 1 : 3);
    {
        std::lock_guard lock(state.table.Lock());
        state.table.AssignInstance(*record);
        state.table.Insert(record);
    }
    // The row goes up now; its facts (version resource, user, counters...)
    // take a good while longer to gather.
    PostRecord(state.view, kMsgSamplerListed, record);
    return record;
}

void ProcessSampler::RemoveProcess(State& state, uint32_t pid) {
    RecordRef record;
    {
        std::lock_guard lock(state.table.Lock());
        record = state.table.Remove(pid);
    }
    if (!record) return;
    if (auto* history = veyra::HistoryRecorder::Instance()) history->OnEnded(pid, record->handle);
    PostRecord(state.view, kMsgSamplerRemoved, std::move(record));
}

void ProcessSampler::EnumerationLoop(std::shared_ptr<State> state) {
    fw::ComApartment com;
    HANDLE stop = state->stopEvent.get();
    for (;;) {
        {
            std::lock_guard lock(state->table.Lock());
            if (state->table.Size() >= 3) break;
        }
        if (::WaitForSingleObject(stop, kWaitForTableMs) == WAIT_OBJECT_0) return;
    }
    // New processes whose name could not be read yet, with the passes they waited.
    std::map<uint32_t, int> waiting;
    // Creation times of the table's processes by id, with the record each was
    // learned for: a listed id with another time belongs to a new process.
    // The records of the initial fill have none until the first pass.
    struct Created {
        const CProcessRecord* record;  // for its identity only
        int64_t time;
    };
    std::map<uint32_t, Created> created;
    std::vector<ULONG_PTR> buffer;
    while (!state->stopping) {
        // Passes start once a second: a pass over many processes takes a good
        // part of that, and waiting a whole second after it would leave a new
        // process unlisted for well over a second.
        const ULONGLONG passStart = ::GetTickCount64();
        std::vector<RecordRef> records;
        {
            std::lock_guard lock(state->table.Lock());
            records = state->table.Records();
        }
        // A list a view read for its tick a moment ago serves the pass as
        // well as a list of its own.
        std::vector<veyra::ListedProcess> entries;
        bool haveList = false;
        {
            std::lock_guard lock(state->offerLock);
            if (state->offered && state->offeredAt + kOfferFreshMs >= passStart) {
                entries = *state->offered;
                haveList = true;
            }
            state->offered.reset();
        }
        if (haveList || ReadProcessList(entries, buffer)) {
            if (auto* history = veyra::HistoryRecorder::Instance()) history->OnPass(entries);
            std::set<uint32_t> known;
            std::map<uint32_t, HANDLE> handles;
            std::map<uint32_t, const CProcessRecord*> recordOf;
            for (const RecordRef& r : records) {
                known.insert(r->pid);
                handles[r->pid] = r->handle;
                recordOf[r->pid] = r.get();
            }
            std::vector<uint32_t> pids;
            std::map<uint32_t, int64_t> listedTimes;
            std::map<uint32_t, veyra::ListedProcess> listedOf;
            pids.reserve(entries.size());
            for (veyra::ListedProcess& e : entries) {
                pids.push_back(e.pid);
                listedTimes.emplace(e.pid, e.created);
                listedOf.emplace(e.pid, std::move(e));
            }
            // An id whose old process has ended belongs to a new process now.
            // The creation times tell without asking each process; only a
            // process whose time is not known yet is asked whether it ended.
            const auto exited = [&](uint32_t pid) {
                const auto learned = created.find(pid);
                const int64_t listed = listedTimes[pid];
                if (learned != created.end() && learned->second.record == recordOf[pid] &&
                    learned->second.time != 0 && listed != 0)
                    return veyra::CreatedSince(learned->second.time, listed);
                HANDLE h = handles[pid];
                return h && ::WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
            };
            const veyra::SnapshotChanges changes = veyra::CompareSnapshot(known, pids, exited);
            records.clear();  // the table keeps what is still listed
            for (uint32_t pid : changes.reused) {
                RemoveProcess(*state, pid);
                recordOf.erase(pid);
            }
            std::map<uint32_t, int> stillWaiting;
            std::vector<RecordRef> listed;
            for (uint32_t pid : changes.added) {
                if (state->stopping) return;
                int& passes = stillWaiting[pid] = waiting[pid] + 1;
                veyra::ListedProcess& entry = listedOf[pid];
                entry.pid = pid;
                bool ended = false;
                if (RecordRef r = AddProcess(*state, entry, passes < kMaxNamelessPasses, ended)) {
                    recordOf[pid] = r.get();
                    listed.push_back(std::move(r));
                    stillWaiting.erase(pid);
                } else if (ended) {
                    stillWaiting.erase(pid);
                }
            }
            waiting = std::move(stillWaiting);
            for (uint32_t pid : changes.removed) {
                RemoveProcess(*state, pid);
                recordOf.erase(pid);
            }
            created.clear();
            for (const auto& [pid, record] : recordOf)
                if (const auto listed = listedTimes.find(pid); listed != listedTimes.end())
                    created[pid] = {record, listed->second};
            // Every new row of the pass is up before the first one's facts
            // are gathered.
            for (const RecordRef& r : listed) {
                if (state->stopping) return;
                PostOwned(state->view, kMsgSamplerAdded, 0, Gather(*state, r, true));
            }
        }
        const ULONGLONG spent = ::GetTickCount64() - passStart;
        DWORD rest = spent + kMinPassGapMs >= kPassIntervalMs ? kMinPassGapMs
                                                              : static_cast<DWORD>(kPassIntervalMs - spent);
        if (!waiting.empty()) rest = std::min(rest, std::max(kNamelessRetryMs, kMinPassGapMs));
        const HANDLE waits[2] = {stop, state->wakeEvent.get()};
        const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, rest);
        if (woke == WAIT_OBJECT_0) return;
        if (woke == WAIT_TIMEOUT && waiting.empty()) {
            // While a view offers its list on every tick, a pass that falls
            // due just before the next offer would read a list of its own
            // and then run again on the offer: it waits for the offer.
            ULONGLONG lastOffer;
            {
                std::lock_guard lock(state->offerLock);
                lastOffer = state->offeredAt;
            }
            const ULONGLONG now = ::GetTickCount64();
            if (lastOffer != 0 && now < lastOffer + kOfferAwaitMs &&
                ::WaitForMultipleObjects(2, waits, FALSE, static_cast<DWORD>(lastOffer + kOfferAwaitMs - now)) ==
                    WAIT_OBJECT_0)
                return;
        }
    }
}
