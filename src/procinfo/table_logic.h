// The bookkeeping of the process table that needs no system call: instance
// numbers of same-named processes and the comparison of a process snapshot
// with the table.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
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

// One process of a system process list (NtQuerySystemInformation with
// SystemProcessInformation): what a pass needs to tell new, ended and reused
// process ids apart.
struct ListedProcess {
    uint32_t pid = 0;
    // Creation time, 100-ns units; 0 where the system does not say.
    int64_t created = 0;
    // Processor time so far in kernel and user mode, 100-ns units.
    uint64_t kernelTime = 0;
    uint64_t userTime = 0;
    uint32_t threads = 0;
    uint32_t handles = 0;
    // The terminal-services session; the list has it for every process,
    // where asking the process needs rights over it.
    uint32_t sessionId = 0;
    std::wstring imageName;
    // Where the entry is long enough to hold them: the working set and its
    // peak, bytes, and the bytes read, written and otherwise transferred.
    uint64_t workingSet = 0;
    uint64_t peakWorkingSet = 0;
    bool hasTransfers = false;
    uint64_t transferBytes = 0;
};

// The entries of a 64-bit SystemProcessInformation list in their order.
// `base` is the address the list had when the system wrote it: the image
// names point into the list, and a name pointing elsewhere is left empty.
std::vector<ListedProcess> ParseProcessList(std::span<const uint8_t> list, uintptr_t base);

// Whether a listed id belongs to a newer process than the table's record of
// that id, judged by creation times; false when either time is unknown.
inline bool CreatedSince(int64_t recorded, int64_t listed) {
    return recorded != 0 && listed != 0 && recorded != listed;
}

}  // namespace veyra
