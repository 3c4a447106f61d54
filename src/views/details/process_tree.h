// Which processes "End process tree" ends, decided from the parent links of
// the process table and a live parent query. Pure C++: the Windows side
// passes the query in.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace veyra {

// One record of the process table: its id and the parent id it was given
// when its facts were read.
struct ProcessLink {
    uint32_t pid = 0;
    uint32_t parentPid = 0;
};

// The parent of a live process, or nothing when the process cannot be opened
// or queried (it has ended, or is protected).
using ParentQuery = std::function<std::optional<uint32_t>(uint32_t pid)>;

// The pids to end for the tree of `rootPid`, in the order to end them: every
// record whose parent chain leads to the root, in the order of `records`
// (the table's ascending pid order), then the root itself last.
//
// A chain starts at the record's own parentPid and is followed through
// `parentOf`; it breaks where the query has no answer, so a process whose
// parent has ended is not part of the tree even if its grandparent is the
// root. Parent ids are reused by the system, so a chain can run in a circle
// or come back to the record itself: a chain that meets a pid a second time
// is abandoned, as is one longer than any real nesting. `parentOf` is asked
// at most once per pid.
std::vector<uint32_t> ProcessTreeToEnd(const std::vector<ProcessLink>& records, uint32_t rootPid,
                                       const ParentQuery& parentOf);

}  // namespace veyra
