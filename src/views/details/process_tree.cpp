#include "views/details/process_tree.h"

#include <unordered_map>
#include <unordered_set>

namespace veyra {

namespace {

// Far beyond any nesting a running system has; it only bounds a query that
// keeps inventing new parents.
constexpr size_t kMaxChainLength = 4096;

}  // namespace

std::vector<uint32_t> ProcessTreeToEnd(const std::vector<ProcessLink>& records, uint32_t rootPid,
                                       const ParentQuery& parentOf) {
    // The live answers, asked once each: records of one tree share most of
    // their chains, and every question costs an open and a query.
    std::unordered_map<uint32_t, std::optional<uint32_t>> parents;
    const auto parentOfPid = [&](uint32_t pid) {
        auto it = parents.find(pid);
        if (it == parents.end()) it = parents.emplace(pid, parentOf(pid)).first;
        return it->second;
    };

    std::vector<uint32_t> result;
    std::unordered_set<uint32_t> seen;
    for (const ProcessLink& record : records) {
        // The root goes last, once, whatever its own chain says.
        if (record.pid == rootPid) continue;
        seen.clear();
        seen.insert(record.pid);
        std::optional<uint32_t> p = record.parentPid;
        while (p && *p != rootPid) {
            if (!seen.insert(*p).second || seen.size() > kMaxChainLength) {
                p.reset();
                break;
            }
            p = parentOfPid(*p);
        }
        if (p) result.push_back(record.pid);
    }
    result.push_back(rootPid);
    return result;
}

}  // namespace veyra
