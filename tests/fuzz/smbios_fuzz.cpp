// The firmware's memory table is outside input: whatever bytes arrive, the
// walk must stay inside them and end. The input is tried twice, as bare
// structures and as the firmware-table call's result with its 8-byte header.

#include "views/performance/hardware_facts.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    veyra::WalkMemoryDevices(data, size);

    auto buffer = std::make_unique<veyra::SmbiosBuffer>();
    if (veyra::StoreRawFirmwareTable(data, size, *buffer))
        veyra::WalkMemoryDevices(buffer->data.data(), buffer->data.size());
    return 0;
}
