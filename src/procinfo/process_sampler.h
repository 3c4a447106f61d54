// The workers that keep the process table current: the first and the full
// refresh of every process's slowly changing facts, and the enumeration
// thread that compares a process snapshot with the table once a second.
//
// Workers never touch the Details list: they gather facts and post them, with
// a reference to the record, to the Details view, which writes the list on
// the window thread.
#pragma once

#include "framework/handles.h"
#include "procinfo/process_info.h"
#include "procinfo/process_table.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Posted by the workers to the Details view; each lParam is owned by the
// receiver.
inline constexpr UINT kMsgSamplerAdded = WM_APP + 1;     // lParam: StaticFacts* of a listed new process
inline constexpr UINT kMsgSamplerRemoved = WM_APP + 2;   // lParam: CProcessRecord* (one reference)
inline constexpr UINT kMsgSamplerFilled = WM_APP + 3;    // lParam: StaticFacts*
inline constexpr UINT kMsgSamplerPassDone = WM_APP + 4;  // wParam: 1 first refresh, 0 full refresh
// A new process, posted as soon as a pass meets it, with only what the pass
// knows (name, pid, session); kMsgSamplerAdded with the rest follows.
inline constexpr UINT kMsgSamplerListed = WM_APP + 5;    // lParam: CProcessRecord* (one reference)

// What one pass of gathering learned about a process, applied to its record
// and its row on the window thread.
struct StaticFacts {
    RecordRef record;
    bool firstTime = false;
    std::wstring path;
    std::wstring name;  // the shown name (fixed texts for pids 0 and 4)
    std::wstring description;
    std::wstring userName;
    std::wstring typeText;
    std::wstring commandLine;
    std::wstring depText;
    std::wstring priorityText;
    int32_t iconIndex = 0;
    uint32_t parentPid = 0;
    uint64_t ioBaseline = 0;
    double privateWorkingSet = 0;
    // Moves the facts into the record (window thread, under the table lock).
    void ApplyTo(CProcessRecord& r);
};

class ProcessSampler {
public:
    explicit ProcessSampler(HWND detailsView);
    ~ProcessSampler();
    ProcessSampler(const ProcessSampler&) = delete;
    ProcessSampler& operator=(const ProcessSampler&) = delete;

    ProcessTable& table() { return state_->table; }
    // The table for a worker that may outlive the view: it keeps the table alive.
    std::shared_ptr<ProcessTable> SharedTable() { return {state_, &state_->table}; }
    const CProcessInfo& info() const { return state_->info; }

    // A record for a snapshot entry of the initial fill, not yet published.
    // `sessionId`: the session from the system's process list, when known.
    static RecordRef NewRecord(uint32_t pid, const std::wstring& exeName,
                               std::optional<uint32_t> sessionId = std::nullopt);
    // Whether the process is an app: Veyra itself, or the owner of a visible
    // top-level window that is not a tool window.
    static bool IsApp(uint32_t pid);

    void StartEnumeration();
    // Asks the enumeration for a pass now instead of at its next second, for
    // a caller that has seen a process the table lacks.
    void PassSoon() const { ::SetEvent(state_->wakeEvent.get()); }
    // Hands the enumeration a process list just read (by a view for its
    // tick) and asks for a pass over it, which then needs no list of its own.
    void OfferList(std::shared_ptr<const std::vector<veyra::ListedProcess>> list);
    // The system's process list in its order; false when it cannot be read.
    // `buffer` may be kept between calls.
    static bool ReadProcessList(std::vector<veyra::ListedProcess>& out,
                                std::vector<ULONG_PTR>& buffer);
    // A first or full refresh of every record's facts on a worker. A full
    // refresh asked for while one runs is coalesced into one more pass.
    void StartRefresh(bool firstTime);
    // The facts of one record, gathered on the calling thread.
    std::unique_ptr<StaticFacts> GatherNow(const RecordRef& record, bool firstTime) {
        return Gather(*state_, record, firstTime);
    }

private:
    struct State {
        ProcessTable table;
        CProcessInfo info;
        HWND view = nullptr;
        std::atomic<bool> stopping{false};
        std::atomic<int> fullRefreshes{0};  // running or asked for
        fw::UniqueHandle stopEvent;
        fw::UniqueHandle wakeEvent;  // auto-reset: PassSoon, OfferList
        std::mutex offerLock;
        std::shared_ptr<const std::vector<veyra::ListedProcess>> offered;
        ULONGLONG offeredAt = 0;
    };
    static void EnumerationLoop(std::shared_ptr<State> state);
    static void RefreshAll(std::shared_ptr<State> state, bool firstTime);
    static std::unique_ptr<StaticFacts> Gather(State& state, const RecordRef& record, bool firstTime);
    // Lists a new process (table and kMsgSamplerListed); null when it should
    // wait for the next pass (its name cannot be read yet and `mayWait`), or
    // when the listed process has ended already (`ended`).
    static RecordRef AddProcess(State& state, const veyra::ListedProcess& listed, bool mayWait,
                                bool& ended);
    static void RemoveProcess(State& state, uint32_t pid);

    std::shared_ptr<State> state_;
};
