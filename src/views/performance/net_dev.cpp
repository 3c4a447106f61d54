#include "views/performance/net_dev.h"

#include <charconv>

namespace veyra {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The next unsigned number of `rest`, past blanks; false at the end of the
// line or on anything that is not a number.
bool NextNumber(std::string_view& rest, uint64_t& value) {
    size_t i = 0;
    while (i < rest.size() && IsBlank(rest[i])) ++i;
    const char* first = rest.data() + i;
    const char* last = rest.data() + rest.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || (end != last && !IsBlank(*end))) return false;
    rest.remove_prefix(static_cast<size_t>(end - rest.data()));
    return true;
}

}  // namespace

std::vector<NetDevCounters> ParseNetDev(std::string_view text) {
    // Receive: bytes packets errs drop fifo frame compressed multicast;
    // transmit: bytes ...; the sent bytes are the ninth figure.
    constexpr int kSentField = 8;
    std::vector<NetDevCounters> out;
    while (!text.empty()) {
        const size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        // A long counter can follow the colon without a blank: "eth0:1234".
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view name = line.substr(0, colon);
        while (!name.empty() && IsBlank(name.front())) name.remove_prefix(1);
        while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
        if (name.empty() || name.find_first_of(" \t|") != std::string_view::npos) continue;
        std::string_view rest = line.substr(colon + 1);
        NetDevCounters counters;
        counters.name = std::string(name);
        bool complete = true;
        for (int field = 0; field <= kSentField && complete; ++field) {
            uint64_t value = 0;
            complete = NextNumber(rest, value);
            if (field == 0) counters.received = value;
            if (field == kSentField) counters.sent = value;
        }
        if (complete) out.push_back(std::move(counters));
    }
    return out;
}

const NetDevCounters* FindNetDev(const std::vector<NetDevCounters>& interfaces, std::string_view name) {
    for (const NetDevCounters& i : interfaces)
        if (i.name == name) return &i;
    return nullptr;
}

}  // namespace veyra
