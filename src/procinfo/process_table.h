// The program-wide table of running processes, kept current by worker
// threads and read by every process view.
//
// Who writes what:
//  - the map and the instance numbers: the initial fill (window thread,
//    before any worker runs), then only the enumeration thread; always under
//    Lock();
//  - a record's fields once it is published (in the map or in a message):
//    only the window thread, under Lock(). Workers read them under Lock(),
//    or read the fields fixed at creation (pid, handle) without it.
// Nothing sends a window message or waits for another thread while holding
// the lock, so it can never be part of a deadlock.
#pragma once

#include "procinfo/process_record.h"
#include "procinfo/table_logic.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <vector>

class ProcessTable {
public:
    std::mutex& Lock() const { return mutex_; }

    // All below: the caller holds Lock().
    void Insert(RecordRef record);
    // Takes the record out of the table and frees its instance number.
    RecordRef Remove(uint32_t pid);
    RecordRef Find(uint32_t pid) const;
    std::set<uint32_t> Pids() const;
    // The records in ascending pid order.
    std::vector<RecordRef> Records() const;
    size_t Size() const { return records_.size(); }
    // Listed processes (pid above 3) whose record has no handle: their times
    // come from the system's process list. Readable without the lock.
    size_t WithoutHandle() const { return withoutHandle_.load(std::memory_order_relaxed); }
    // Gives the record its instance number among processes of its name.
    void AssignInstance(CProcessRecord& record) {
        record.instanceKey = record.name;
        record.instanceIndex = instances_.Assign(record.name);
    }

private:
    mutable std::mutex mutex_;
    std::map<uint32_t, RecordRef> records_;
    veyra::InstanceCounter instances_;
    std::atomic<size_t> withoutHandle_{0};
};
