#include "procinfo/table_logic.h"

namespace veyra {

int32_t InstanceCounter::Assign(const std::wstring& name) {
    std::set<int32_t>& used = used_[name];
    int32_t index = 0;
    for (int32_t taken : used) {  // ascending: the first gap is the lowest free number
        if (taken != index) break;
        ++index;
    }
    used.insert(index);
    return index;
}

void InstanceCounter::Release(const std::wstring& name, int32_t index) {
    auto it = used_.find(name);
    if (it == used_.end()) return;
    it->second.erase(index);
    if (it->second.empty()) used_.erase(it);
}

size_t InstanceCounter::Count(const std::wstring& name) const {
    auto it = used_.find(name);
    return it == used_.end() ? 0 : it->second.size();
}

SnapshotChanges CompareSnapshot(const std::set<uint32_t>& known,
                                const std::vector<uint32_t>& snapshot,
                                const std::function<bool(uint32_t)>& exited) {
    SnapshotChanges changes;
    std::set<uint32_t> missing = known;
    std::set<uint32_t> seen;
    for (uint32_t pid : snapshot) {
        if (!seen.insert(pid).second) continue;  // a snapshot never lists an id twice; be safe
        if (missing.erase(pid)) {
            if (exited && exited(pid)) {
                changes.reused.push_back(pid);
                changes.added.push_back(pid);
            }
        } else {
            changes.added.push_back(pid);
        }
    }
    changes.removed.assign(missing.begin(), missing.end());
    return changes;
}

}  // namespace veyra
