/*
 * Reads the kernel's interface table through one file kept open and converts wide aliases to names
 * for it.
 */
#include "views/performance/unix_net_counters.h"

bool UnixNetCounters::Open() { return file_.Open("/proc/net/dev"); }

bool UnixNetCounters::Read(std::vector<veyra::NetDevCounters>& out) {
    out.clear();
    if (!file_.Read(text_)) return false;
    out = veyra::ParseNetDev(text_);
    return !out.empty();
}

std::string UnixNetCounters::NameOfAlias(const wchar_t* alias) {
    std::string name;
    for (const wchar_t* c = alias; c && *c; ++c) {
        // A space is refused too, as 0x21 is the lowest code accepted.
        if (*c > 0x7E || *c < 0x21) return {};
        name.push_back(static_cast<char>(*c));
    }
    return name;
}
