// One record per running process, created and retired by the process table of
// the Details view and handed to every other view that shows processes.
//
// Records are reference-counted: the table holds one reference while the
// process is listed, every message that carries a record carries one more
// (the sender adds it, the receiver adopts it), and so does every view or
// worker that keeps a pointer beyond the current message. The record, its
// process handle go away with the last reference, so
// nobody ever reads a freed record or queries through a closed handle.
//
// The working-set counters are not kept per record: the system renumbers the
// counter instances of same-named processes as they end, so they are read
// from one collection for all processes and tied to them by process id
// (process_counters.h).
//
// Field access: `pid` and `handle` are fixed once the
// record is published in the table; every other field is guarded by
// ProcessTable::Lock() (see process_table.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

using HANDLE = void*;

class CProcessRecord {
public:
    std::wstring name;
    std::wstring description;
    int32_t instanceIndex = 0;
    uint32_t pid = 0;
    uint32_t parentPid = 0;
    std::wstring userName;
    uint32_t sessionId = 0;
    double cpuPercent = 0;
    double privateWorkingSet = 0;
    double workingSet = 0;
    double peakWorkingSet = 0;
    double pagedPool = 0;
    double nonPagedPool = 0;
    double pageFaults = 0;
    double commitSize = 0;
    uint32_t threadCount = 0;
    uint8_t kind = 3;  // 1 app, 3 background process, 5 Windows process
    int32_t iconIndex = 0;
    HANDLE handle = nullptr;  // PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE
    int64_t lastSampleTime = 0;
    int64_t lastKernelTime = 0;
    int64_t lastUserTime = 0;
    uint64_t ioBaseline = 0;
    uint64_t otherTransferBaseline = 0;
    int32_t rowIndex = 0;
    // The name the instance number was taken under (the name shown may change).
    std::wstring instanceKey;

    static CProcessRecord* Create() { return new CProcessRecord(); }
    void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
    // Frees the record with its last reference.
    void Release();

    CProcessRecord(const CProcessRecord&) = delete;
    CProcessRecord& operator=(const CProcessRecord&) = delete;

private:
    CProcessRecord() = default;
    ~CProcessRecord();  // closes the handle
    std::atomic<int> refs_{1};
};

// An owning reference to a record.
class RecordRef {
public:
    RecordRef() = default;
    // Takes over a reference the caller already holds (a record from a message).
    static RecordRef Adopt(CProcessRecord* r) { return RecordRef(r); }
    // Adds a reference of its own.
    static RecordRef Share(CProcessRecord* r) {
        if (r) r->AddRef();
        return RecordRef(r);
    }
    RecordRef(const RecordRef& o) : r_(o.r_) {
        if (r_) r_->AddRef();
    }
    RecordRef(RecordRef&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    RecordRef& operator=(RecordRef o) noexcept {
        std::swap(r_, o.r_);
        return *this;
    }
    ~RecordRef() {
        if (r_) r_->Release();
    }
    CProcessRecord* get() const { return r_; }
    CProcessRecord* operator->() const { return r_; }
    CProcessRecord& operator*() const { return *r_; }
    explicit operator bool() const { return r_ != nullptr; }
    // Hands the reference to a message; the receiver adopts it.
    CProcessRecord* Detach() {
        CProcessRecord* r = r_;
        r_ = nullptr;
        return r;
    }

private:
    explicit RecordRef(CProcessRecord* r) : r_(r) {}
    CProcessRecord* r_ = nullptr;
};
