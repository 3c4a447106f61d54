/*
 * Converts between an affinity mask and the dialog's check states, and keeps the "all" item in
 * step with the processor items. Item 0 is derived from the others and never enters a mask.
 */
#include "views/details/affinity_logic.h"

#include <algorithm>

namespace veyra {

namespace {

constexpr int kMaskBits = 64;

// Skips item 0. With no processor items the range is empty and the result is true.
bool AllProcessorsChecked(const AffinityChecks& checks) {
    return std::all_of(checks.begin() + (checks.empty() ? 0 : 1), checks.end(),
                       [](bool on) { return on; });
}

}  // namespace

AffinityChecks ChecksFromAffinityMask(uint64_t mask, int cpuCount) {
    AffinityChecks checks(static_cast<size_t>(std::max(cpuCount, 0)) + 1, false);
    // Mask 5 with four processors checks items 1 and 3. The limit keeps the shift below 64, beyond
    // which it is undefined.
    for (int k = 0; k < cpuCount && k < kMaskBits; ++k)
        checks[static_cast<size_t>(k) + 1] = ((mask >> k) & 1) != 0;
    checks[0] = AllProcessorsChecked(checks);
    return checks;
}

uint64_t AffinityMaskFromChecks(const AffinityChecks& checks) {
    uint64_t mask = 0;
    for (size_t i = 1; i < checks.size() && i <= kMaskBits; ++i)
        if (checks[i]) mask |= uint64_t{1} << (i - 1);
    return mask;
}

AffinityChecks ApplyAffinityCheckChange(AffinityChecks checks, int changed) {
    // Past this test the list has an item 0, so begin() + 1 below is valid.
    if (checks.empty() || changed < 0 || static_cast<size_t>(changed) >= checks.size())
        return checks;
    if (changed == 0) {
        std::fill(checks.begin() + 1, checks.end(), static_cast<bool>(checks[0]));
    } else {
        checks[0] = AllProcessorsChecked(checks);
    }
    return checks;
}

// Item 0 does not count: it is checked when there are no processors, yet nothing can be applied.
bool AffinityCanApply(const AffinityChecks& checks) {
    return std::any_of(checks.begin() + (checks.empty() ? 0 : 1), checks.end(),
                       [](bool on) { return on; });
}

}  // namespace veyra
