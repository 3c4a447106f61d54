// The check boxes of the processor affinity dialog: item 0 "<All Processors>"
// followed by one item per logical processor. Pure C++; the dialog reads
// and writes the list's check states around these functions.
#pragma once

#include <cstdint>
#include <vector>

namespace veyra {

// Check states of the dialog's items; [0] is "<All Processors>", [k + 1]
// is processor k.
using AffinityChecks = std::vector<bool>;

// The items for `cpuCount` processors with bit k of `mask` checking
// processor k; "<All Processors>" is checked when every processor is
// (also when there is none). Processors beyond the mask's 64 bits stay
// unchecked.
AffinityChecks ChecksFromAffinityMask(uint64_t mask, int cpuCount);

// The mask of the checked processors; processors beyond 64 cannot be named
// in a mask and are left out.
uint64_t AffinityMaskFromChecks(const AffinityChecks& checks);

// The states after the user changed item `changed`: a processor item sets
// "<All Processors>" to whether all processors are now checked; "<All
// Processors>" gives its own state to every processor.
AffinityChecks ApplyAffinityCheckChange(AffinityChecks checks, int changed);

// OK is enabled exactly when at least one processor is checked.
bool AffinityCanApply(const AffinityChecks& checks);

}  // namespace veyra
