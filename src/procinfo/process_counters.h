// The working-set counters of every process, from one wildcard query of the
// performance counters shared by the whole program (see counter_match.h for
// how the values are tied to processes).
#pragma once

#include "procinfo/counter_match.h"

#include <cstdint>

namespace veyra {

// The figures of a process from the program's shared collection, collected
// anew at most once per refresh tick; false when the system has no such
// counters (Wine) or does not list the process.
bool ReadProcessCounters(uint32_t pid, ProcessCounterFigures& out);

}  // namespace veyra
