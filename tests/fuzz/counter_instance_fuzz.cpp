// A process picks its own image name, so the counter instance built from it
// is outside text, and the instance numbers follow whatever order processes
// start and end in. The target plays a sequence of starts and ends against
// the instance counter and checks that no two live processes ever share a
// counter instance and that the counter paths keep the instance whole.
#include <map>
#include <set>

#include "fuzz_input.h"
#include "procinfo/process_format.h"
#include "procinfo/table_logic.h"

using namespace veyra;

namespace {

struct Live {
    std::wstring name;
    int32_t index;
    uint32_t pid;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput in(data, size);
    std::vector<std::wstring> names;
    const size_t nameCount = in.Take<uint8_t>() % 4 + 1;
    for (size_t i = 0; i < nameCount; ++i) names.push_back(in.TakeText(64));

    InstanceCounter counter;
    std::vector<Live> live;
    uint32_t nextPid = 8;
    for (int step = 0; step < 256 && !in.Empty(); ++step) {
        const uint8_t op = in.Take<uint8_t>();
        if ((op & 3) != 0 || live.empty()) {
            const std::wstring& name = names[op % names.size()];
            live.push_back({name, counter.Assign(name), nextPid});
            nextPid += 4;
        } else {
            const size_t which = (op >> 2) % live.size();
            counter.Release(live[which].name, live[which].index);
            live.erase(live.begin() + static_cast<ptrdiff_t>(which));
        }

        std::map<std::wstring, size_t> perName;
        std::set<std::pair<std::wstring, int32_t>> numbers;
        for (const Live& p : live) {
            ++perName[p.name];
            VEYRA_FUZZ_CHECK(p.index >= 0);
            VEYRA_FUZZ_CHECK(numbers.insert({p.name, p.index}).second);
        }
        for (const auto& [name, n] : perName) VEYRA_FUZZ_CHECK(counter.Count(name) == n);
    }

    // Instances of live processes of one name differ from each other.
    std::map<std::wstring, std::set<std::wstring>> instances;
    for (const Live& p : live) {
        const std::wstring instance = CounterInstanceName(p.name, p.index, p.pid);
        VEYRA_FUZZ_CHECK(instances[p.name].insert(instance).second);
        const std::wstring path = WorkingSetCounterPath(instance);
        const std::wstring_view head = L"\\Process(";
        VEYRA_FUZZ_CHECK(path.starts_with(head) && path.compare(head.size(), instance.size(), instance) == 0);
        VEYRA_FUZZ_CHECK(PrivateWorkingSetCounterPath(instance).size() > path.size());
    }

    const uint32_t pid = in.Take<uint32_t>() % 8;  // 0 and 4 are the system's own
    const int32_t index = in.Take<int32_t>();
    const std::wstring special = CounterInstanceName(in.TakeRestAsText(), index, pid);
    if (pid == 0) VEYRA_FUZZ_CHECK(special == L"Idle");
    if (pid == 4) VEYRA_FUZZ_CHECK(special == L"System");
    return 0;
}
