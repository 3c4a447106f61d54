// Feeds the process history from the enumeration thread's once-a-second
// pass: the pass's process list, the processes it finds ended and the facts
// it gathers. The store sits behind one lock; readers take it briefly.
#pragma once

#include "framework/win.h"
#include "procinfo/process_history.h"
#include "procinfo/table_logic.h"

#include <mutex>
#include <string>
#include <vector>

namespace veyra {

class HistoryRecorder {
public:
    // The program's one recorder, or null when the history is switched off
    // (the environment variable VEYRA_NO_HISTORY, which the cost benchmark
    // sets to measure the program without it).
    static HistoryRecorder* Instance();

    // A pass's list of processes (enumeration thread). Passes come sooner
    // than once a second now and then; the store takes one a second.
    void OnPass(const std::vector<ListedProcess>& list);
    // A process left the table; its exit code is read from `handle`.
    void OnEnded(uint32_t pid, HANDLE handle);
    void OnFacts(uint32_t pid, const std::wstring& path, const std::wstring& commandLine);

    // Runs `read` on the store under the lock.
    template <typename Reader>
    auto Read(Reader read) const {
        std::lock_guard lock(lock_);
        return read(store_);
    }

private:
    HistoryRecorder();

    mutable std::mutex lock_;
    ProcessHistory store_;
    // Only the enumeration thread touches these.
    ULONGLONG lastSampleTick_ = 0;
    uint64_t lastIdle_ = 0;
    uint64_t lastBusy_ = 0;
    uint32_t processors_ = 1;
    std::vector<ProcessHistory::ProcessSample> samples_;
};

}  // namespace veyra
