// The per-interface byte counters of Linux's /proc/net/dev. Under Wine they
// are where the adapters' octet counters come from; reading them straight
// spares the Performance tab a device round trip on every tick.
// Pure C++: no Windows headers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veyra {

struct NetDevCounters {
    std::string name;       // the interface, "eth0"
    uint64_t received = 0;  // bytes received so far
    uint64_t sent = 0;      // bytes sent so far
};

// The interfaces of the file's text, in its order. The two heading lines and
// any line that is not "name: counters" with at least the eight receive
// figures and the sent bytes are left out.
std::vector<NetDevCounters> ParseNetDev(std::string_view text);

// The interface called `name`, or null.
const NetDevCounters* FindNetDev(const std::vector<NetDevCounters>& interfaces, std::string_view name);

}  // namespace veyra
