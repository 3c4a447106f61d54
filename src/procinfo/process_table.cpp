#include "procinfo/process_table.h"

void ProcessTable::Insert(RecordRef record) {
    const uint32_t pid = record->pid;
    records_[pid] = std::move(record);
}

RecordRef ProcessTable::Remove(uint32_t pid) {
    auto it = records_.find(pid);
    if (it == records_.end()) return {};
    RecordRef record = std::move(it->second);
    records_.erase(it);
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
