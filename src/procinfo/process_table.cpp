/*
 * Keeps the pid-to-record map, the count of records without a handle and the instance numbers in
 * step, with Remove undoing what Insert and AssignInstance did.
 */
#include "procinfo/process_table.h"

namespace {

// The answer must stay the same while a record is listed, or the count would drift.
bool LacksHandle(const CProcessRecord& r) {
    return r.pid > 3 && !r.handle;
}

}  // namespace

void ProcessTable::Insert(RecordRef record) {
    const uint32_t pid = record->pid;
    if (LacksHandle(*record)) ++withoutHandle_;
    RecordRef& slot = records_[pid];
    // Replacing one handle-less record with another adds one and takes one away.
    if (slot && LacksHandle(*slot)) --withoutHandle_;
    slot = std::move(record);
}

RecordRef ProcessTable::Remove(uint32_t pid) {
    auto it = records_.find(pid);
    if (it == records_.end()) return {};
    RecordRef record = std::move(it->second);
    records_.erase(it);
    if (LacksHandle(*record)) --withoutHandle_;
    // Uses the key saved by AssignInstance, so a later rename cannot free another name's number.
    instances_.Release(record->instanceKey, record->instanceIndex);
    return record;
}

RecordRef ProcessTable::Find(uint32_t pid) const {
    auto it = records_.find(pid);
    return it == records_.end() ? RecordRef() : it->second;
}

std::set<uint32_t> ProcessTable::Pids() const {
    std::set<uint32_t> pids;
    for (const auto& [pid, record] : records_) pids.insert(pid);
    return pids;
}

std::vector<RecordRef> ProcessTable::Records() const {
    std::vector<RecordRef> out;
    out.reserve(records_.size());
    for (const auto& [pid, record] : records_) out.push_back(record);
    return out;
}
