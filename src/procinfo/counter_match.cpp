#include "procinfo/counter_match.h"

#include <cmath>
#include <map>
#include <utility>

namespace veyra {

namespace {

using InstanceKey = std::pair<std::wstring, size_t>;  // name, occurrence among items of that name

// The value of each instance of one array, keyed by name and occurrence; an
// invalid item keeps its place in the numbering but has no value.
std::map<InstanceKey, double> ValuesByInstance(const std::vector<CounterArrayItem>& items) {
    std::map<InstanceKey, double> values;
    std::map<std::wstring, size_t> seen;
    for (const CounterArrayItem& item : items) {
        const size_t occurrence = seen[item.instance]++;
        if (!item.valid || !std::isfinite(item.value)) continue;
        values[{item.instance, occurrence}] = item.value > 0 ? item.value : 0;
    }
    return values;
}

}  // namespace

ProcessCounterMap MatchProcessCounters(const ProcessCounterArrays& arrays) {
    const std::map<InstanceKey, double> privateWs = ValuesByInstance(arrays.privateWs);
    const std::map<InstanceKey, double> workingSet = ValuesByInstance(arrays.workingSet);

    // The ids the items give, with their place in the numbering of their name.
    struct Claim {
        uint32_t pid;
        InstanceKey key;
    };
    std::vector<Claim> claims;
    std::map<uint32_t, int> claimsOf;
    std::map<std::wstring, size_t> seen;
    for (const CounterArrayItem& item : arrays.ids) {
        const size_t occurrence = seen[item.instance]++;
        if (!item.valid || item.instance == L"_Total") continue;
        // A process id is a whole number below 2^32; anything else is no id.
        if (!(item.value >= 0 && item.value <= 4294967295.0) ||
            item.value != std::floor(item.value))
            continue;
        const auto pid = static_cast<uint32_t>(item.value);
        claims.push_back({pid, {item.instance, occurrence}});
        ++claimsOf[pid];
    }

    ProcessCounterMap figures;
    for (const Claim& claim : claims) {
        // Two instances that say they are the same process: neither can be trusted.
        if (claimsOf[claim.pid] != 1) continue;
        const auto p = privateWs.find(claim.key);
        const auto w = workingSet.find(claim.key);
        if (p == privateWs.end() && w == workingSet.end()) continue;
        figures[claim.pid] = {p != privateWs.end() ? p->second : 0,
                              w != workingSet.end() ? w->second : 0};
    }
    return figures;
}

ProcessCounterCache::ProcessCounterCache(ProcessCounterSource& source,
                                         std::function<uint64_t()> nowMs)
    : source_(source), now_(std::move(nowMs)) {}

bool ProcessCounterCache::Unavailable() const {
    std::lock_guard data(dataLock_);
    return unavailable_;
}

void ProcessCounterCache::Refresh() {
    std::unique_lock collect(collectLock_, std::defer_lock);
    bool haveFigures;
    {
        std::lock_guard data(dataLock_);
        if (unavailable_) return;
        haveFigures = collectedOnce_;
    }
    if (!haveFigures) {
        collect.lock();
    } else if (!collect.try_lock()) {
        return;  // another thread is collecting; its figures are as good
    }

    const uint64_t now = now_();
    bool reopen;
    {
        std::lock_guard data(dataLock_);
        if (unavailable_) return;
        if (collectedOnce_ && now - collectedAt_ < kFreshMs) return;  // collected while we waited
        reopen = missed_ && now - openedAt_ >= kReopenMs;
    }
    if (!opened_ || reopen) {
        if (opened_) source_.Close();
        opened_ = source_.Open();
        openedAt_ = now;
        std::lock_guard data(dataLock_);
        missed_ = false;
        if (!opened_) {
            unavailable_ = true;
            figures_.clear();
            return;
        }
    }
    ProcessCounterArrays arrays;
    ProcessCounterMap fresh;
    if (source_.Collect(arrays)) fresh = MatchProcessCounters(arrays);
    std::lock_guard data(dataLock_);
    figures_ = std::move(fresh);
    missed_ = false;  // a miss counts against the collection it was read from
    collectedAt_ = now;
    collectedOnce_ = true;
}

bool ProcessCounterCache::Read(uint32_t pid, ProcessCounterFigures& out) {
    bool stale;
    {
        std::lock_guard data(dataLock_);
        if (unavailable_) return false;
        stale = !collectedOnce_ || now_() - collectedAt_ >= kFreshMs;
    }
    if (stale) Refresh();
    std::lock_guard data(dataLock_);
    if (unavailable_) return false;
    const auto it = figures_.find(pid);
    if (it == figures_.end()) {
        missed_ = true;
        return false;
    }
    out = it->second;
    return true;
}

}  // namespace veyra
