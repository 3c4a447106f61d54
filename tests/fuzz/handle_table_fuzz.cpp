// The system handle table is a buffer the system filled: its count may claim
// more entries than arrived. The target's own bytes are the buffer, copied to
// a block of exactly their size so that any read past the end is caught.
#include <memory>

#include "fuzz_input.h"
#include "properties/handle_table.h"

using namespace veyra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput in(data, size);
    const uint64_t pid = in.Take<uint32_t>() % 0x20000;  // sometimes above 16 bits
    const std::span<const uint8_t> rest = in.TakeRest();
    std::unique_ptr<uint8_t[]> table(new uint8_t[rest.size() ? rest.size() : 1]);
    if (!rest.empty()) std::memcpy(table.get(), rest.data(), rest.size());

    if (auto handles = ParseExtendedHandleTable(table.get(), rest.size(), pid)) {
        VEYRA_FUZZ_CHECK(handles->size() * kHandleTable64Entry + kHandleTable64Header <= rest.size());
        for (const HandleTableEntry& e : *handles) {
            VEYRA_FUZZ_CHECK(e.ownerPid == pid);
            VEYRA_FUZZ_CHECK(!NameQueryMayBlock(e.grantedAccess));
        }
    }
    if (auto handles = ParseHandleTable16(table.get(), rest.size(), pid)) {
        VEYRA_FUZZ_CHECK(handles->size() * kHandleTable16Entry + kHandleTable16Header <= rest.size());
        // A pid wider than the table's owner field never gets another's handles.
        if (pid > 0xFFFF) VEYRA_FUZZ_CHECK(handles->empty());
        for (const HandleTableEntry& e : *handles) {
            VEYRA_FUZZ_CHECK(e.ownerPid == pid);
            VEYRA_FUZZ_CHECK(e.handleValue <= 0xFFFF);
            VEYRA_FUZZ_CHECK(!NameQueryMayBlock(e.grantedAccess));
        }
    }
    return 0;
}
