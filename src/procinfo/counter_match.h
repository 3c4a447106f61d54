// The per-process working-set counters of the whole machine, read in one
// collection of one wildcard query and tied to processes by the process id
// the counters themselves report ("\Process(*)\ID Process").
//
// Why not one query per process by instance name: the system names the
// instances of same-named processes "name", "name#1", "name#2"... in the
// order it lists them, and renumbers them when one ends, so an instance name
// kept for a process's life soon names another process. Within one
// collection, though, the arrays of every counter of the object list the
// same instances in the same order, so the id array says whose each value is.
// Pure C++.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace veyra {

// One item of a counter array of a wildcard query: the instance name the array
// gives it and its value. `valid` is false when the system flagged the item
// (its status is not a valid value).
struct CounterArrayItem {
    std::wstring instance;
    double value = 0;
    bool valid = true;
};

// The arrays of one collection.
struct ProcessCounterArrays {
    std::vector<CounterArrayItem> ids;         // "ID Process"
    std::vector<CounterArrayItem> privateWs;   // "Working Set - Private"
    std::vector<CounterArrayItem> workingSet;  // "Working Set"
};

// Bytes.
struct ProcessCounterFigures {
    double privateWorkingSet = 0;
    double workingSet = 0;
};

using ProcessCounterMap = std::unordered_map<uint32_t, ProcessCounterFigures>;

// Pairs the values with the ids of the same collection: the k-th item named
// N of one array belongs with the k-th item named N of the other (whether the
// arrays number same-named instances or repeat the bare name). The "_Total"
// instance is no process; an id claimed by two instances, or an item flagged
// invalid, gives nothing for that id (the caller then reads it another way).
// Negative values count as 0.
ProcessCounterMap MatchProcessCounters(const ProcessCounterArrays& arrays);

// The system's side: one wildcard query over the three counters.
class ProcessCounterSource {
public:
    virtual ~ProcessCounterSource() = default;
    // Opens (or reopens) the query; false when the system lacks the counters.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // One collection; false when it failed.
    virtual bool Collect(ProcessCounterArrays& out) = 0;
};

// The latest collection, shared by every view and worker that asks about a
// process's memory. A read collects anew only when the last collection is
// older than kFreshMs, so the rows of one refresh tick (the fastest tick is
// 500 ms) share one collection however many there are. A system without the
// counters is asked once. When a process asked about is missing from a
// collection (the query may not have seen it start), the query is opened
// again before a later collection, at most every kReopenMs.
class ProcessCounterCache {
public:
    static constexpr uint64_t kFreshMs = 400;
    static constexpr uint64_t kReopenMs = 5000;

    // `nowMs`: a monotonic clock in milliseconds.
    ProcessCounterCache(ProcessCounterSource& source, std::function<uint64_t()> nowMs);

    // The figures of `pid`; false when the system has no counters or the
    // process is not among the instances.
    bool Read(uint32_t pid, ProcessCounterFigures& out);
    // Whether the system has been found to lack the counters.
    bool Unavailable() const;

private:
    void Refresh();

    ProcessCounterSource& source_;
    std::function<uint64_t()> now_;

    // The query: one collection at a time. A reader that finds another
    // thread collecting takes the previous figures rather than wait, except
    // before the first collection.
    std::mutex collectLock_;
    bool opened_ = false;
    uint64_t openedAt_ = 0;

    mutable std::mutex dataLock_;
    bool unavailable_ = false;
    bool collectedOnce_ = false;
    uint64_t collectedAt_ = 0;
    bool missed_ = false;
    ProcessCounterMap figures_;
};

}  // namespace veyra
