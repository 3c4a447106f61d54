// The counter arrays come from the system's performance data, whose instance
// names are the processes' own image names (outside text) and whose values
// may be flagged or stale. The target builds three arrays from the input and
// checks that every figure it pairs belongs to one id array item that could
// name a process, and that nothing read is negative or not a number.
#include <cmath>
#include <map>

#include "fuzz_input.h"
#include "procinfo/counter_match.h"

using namespace veyra;

namespace {

std::vector<CounterArrayItem> TakeArray(fuzz::FuzzInput& in,
                                        const std::vector<std::wstring>& names) {
    std::vector<CounterArrayItem> items;
    const size_t count = in.Take<uint8_t>() % 24;
    for (size_t i = 0; i < count && !in.Empty(); ++i) {
        const uint8_t pick = in.Take<uint8_t>();
        CounterArrayItem item;
        item.instance = names[pick % names.size()];
        item.valid = (pick & 0x80) == 0;
        // Small ids mostly, so the arrays share them; now and then any double.
        item.value =
            (pick & 0x40) ? in.Take<double>() : static_cast<double>(in.Take<uint8_t>() % 16);
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput in(data, size);
    std::vector<std::wstring> names = {L"_Total", L"Idle"};
    const size_t extra = in.Take<uint8_t>() % 4;
    for (size_t i = 0; i < extra; ++i) names.push_back(in.TakeText(32));

    ProcessCounterArrays arrays;
    arrays.ids = TakeArray(in, names);
    arrays.privateWs = TakeArray(in, names);
    arrays.workingSet = TakeArray(in, names);
    const ProcessCounterMap figures = MatchProcessCounters(arrays);

    std::map<uint32_t, int> claims;
    for (const CounterArrayItem& id : arrays.ids)
        if (id.valid && id.instance != L"_Total" && id.value >= 0 && id.value <= 4294967295.0 &&
            id.value == std::floor(id.value))
            ++claims[static_cast<uint32_t>(id.value)];
    for (const auto& [pid, f] : figures) {
        VEYRA_FUZZ_CHECK(claims.count(pid) == 1 && claims.at(pid) == 1);
        VEYRA_FUZZ_CHECK(std::isfinite(f.privateWorkingSet) && f.privateWorkingSet >= 0);
        VEYRA_FUZZ_CHECK(std::isfinite(f.workingSet) && f.workingSet >= 0);
    }
    VEYRA_FUZZ_CHECK(figures.size() <= arrays.ids.size());
    return 0;
}
