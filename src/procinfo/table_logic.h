// The bookkeeping of the process table that needs no system call: instance
// numbers of same-named processes and the comparison of a process snapshot
// with the table.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace veyra {

// Gives the running processes of one image name distinct instance numbers,
// 0 for the first. A number is free again once its process has ended, and a
// new process takes the lowest free one, so two live processes never share
// a counter instance such as "name#1".
class InstanceCounter {
public:
    int32_t Assign(const std::wstring& name);
    void Release(const std::wstring& name, int32_t index);
    // Processes of this name now counted.
    size_t Count(const std::wstring& name) const;

private:
    std::map<std::wstring, std::set<int32_t>> used_;
};

struct SnapshotChanges {
    // Ids in the table whose process has ended and whose id a new process
    // took since the last pass: drop the old record, then add a new one.
    std::vector<uint32_t> reused;
    // New ids, in snapshot order.
    std::vector<uint32_t> added;
    // Ids that are gone, ascending.
    std::vector<uint32_t> removed;
};

// `known`: the ids in the table. `snapshot`: the ids of a fresh snapshot, in
// its order. `exited(pid)`: whether the table's process of that id is known
// to have ended (its kept handle is signalled).
SnapshotChanges CompareSnapshot(const std::set<uint32_t>& known,
                                const std::vector<uint32_t>& snapshot,
                                const std::function<bool(uint32_t)>& exited);

}  // namespace veyra
