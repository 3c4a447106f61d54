/*
 * Turns a raw process list into ListedProcess entries, sorts process ids into added, removed and
 * reused against a known set, and hands out the lowest free number per name. The three parts do
 * not call each other. Only the counter keeps state between calls, and nothing here takes a lock.
 */
#include "procinfo/table_logic.h"

#include <cstring>

namespace veyra {

// With 0, 1 and 3 in use, the walk stops at 3 with index 2, which is then taken; a new name gets
// 0.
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
    // Dropping the empty set keeps the map from growing with names that no longer run.
    if (it->second.empty()) used_.erase(it);
}

size_t InstanceCounter::Count(const std::wstring& name) const {
    auto it = used_.find(name);
    return it == used_.end() ? 0 : it->second.size();
}

// Whatever the snapshot does not strike from `missing` has gone. Known 4, 8, 12 and snapshot 4,
// 12, 20, with 12 exited, give reused 12, added 12 and 20, removed 8.
SnapshotChanges CompareSnapshot(const std::set<uint32_t>& known,
                                const std::vector<uint32_t>& snapshot,
                                const std::function<bool(uint32_t)>& exited) {
    SnapshotChanges changes;
    std::set<uint32_t> missing = known;
    std::set<uint32_t> seen;
    for (uint32_t pid : snapshot) {
        if (!seen.insert(pid).second) continue;  // a snapshot never lists an id twice; be safe
        if (missing.erase(pid)) {
            // Without an `exited` callback no reuse is reported, and a known id simply counts as
            // still running.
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

namespace {

// Fields of one SystemProcessInformation entry in the 64-bit layout.
constexpr size_t kNextEntry = 0;
constexpr size_t kCreateTime = 32;
constexpr size_t kUserTime = 40;
constexpr size_t kKernelTime = 48;
constexpr size_t kImageNameLength = 56;  // bytes, without a terminator
constexpr size_t kImageNameBuffer = 64;
constexpr size_t kProcessId = 80;
constexpr size_t kThreadCount = 4;
constexpr size_t kHandleCount = 96;
constexpr size_t kSessionId = 100;
constexpr size_t kEntryMinimum = 104;  // through the session id
constexpr size_t kPeakWorkingSet = 136;
constexpr size_t kWorkingSet = 144;
constexpr size_t kReadTransfer = 232;
constexpr size_t kWriteTransfer = 240;
constexpr size_t kOtherTransfer = 248;
constexpr size_t kEntryWithTransfers = 256;

// Copies bytes because `at` may not be aligned for T, which a pointer cast would require.
template <typename T>
T LoadAt(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

std::vector<ListedProcess> ParseProcessList(std::span<const uint8_t> list, uintptr_t base) {
    std::vector<ListedProcess> processes;
    size_t offset = 0;
    // Checking the offset first keeps the unsigned subtraction from wrapping when a next-entry
    // step leads past the end.
    while (offset <= list.size() && list.size() - offset >= kEntryMinimum) {
        const uint8_t* entry = list.data() + offset;
        ListedProcess p;
        p.pid = static_cast<uint32_t>(LoadAt<uint64_t>(entry + kProcessId));
        p.created = LoadAt<int64_t>(entry + kCreateTime);
        p.kernelTime = LoadAt<uint64_t>(entry + kKernelTime);
        p.userTime = LoadAt<uint64_t>(entry + kUserTime);
        p.threads = LoadAt<uint32_t>(entry + kThreadCount);
        p.handles = LoadAt<uint32_t>(entry + kHandleCount);
        p.sessionId = LoadAt<uint32_t>(entry + kSessionId);
        // An entry with 104 to 255 bytes left is still listed, but its memory figures stay 0 and
        // hasTransfers false.
        if (list.size() - offset >= kEntryWithTransfers) {
            p.peakWorkingSet = LoadAt<uint64_t>(entry + kPeakWorkingSet);
            p.workingSet = LoadAt<uint64_t>(entry + kWorkingSet);
            p.hasTransfers = true;
            p.transferBytes = LoadAt<uint64_t>(entry + kReadTransfer) + LoadAt<uint64_t>(entry + kWriteTransfer) +
                              LoadAt<uint64_t>(entry + kOtherTransfer);
        }
        const size_t nameBytes = LoadAt<uint16_t>(entry + kImageNameLength);
        const uint64_t nameAt = LoadAt<uint64_t>(entry + kImageNameBuffer);
        // Each test guards the subtraction after it. With base 0x1000 and a 0x400-byte list, a
        // name at 0x13F8 has 8 bytes left: 8 are accepted, 10 leave the name empty.
        if (nameBytes > 0 && nameAt >= base && nameAt - base <= list.size() &&
            list.size() - (nameAt - base) >= nameBytes) {
            const uint8_t* name = list.data() + (nameAt - base);
            p.imageName.reserve(nameBytes / 2);
            for (size_t i = 0; i + 1 < nameBytes; i += 2)
                p.imageName.push_back(static_cast<wchar_t>(LoadAt<uint16_t>(name + i)));
        }
        processes.push_back(std::move(p));
        const auto next = LoadAt<uint32_t>(entry + kNextEntry);
        // Zero marks the last entry; adding it would read the same entry for ever.
        if (next == 0) break;
        offset += next;
    }
    return processes;
}

}  // namespace veyra
