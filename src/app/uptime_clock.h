// The uptime clock shown on the Performance tab. It is resynchronised from the
// system tick count when the speed changes and otherwise advanced by the
// refresh interval on every tick, so it needs no system call per tick.
#pragma once

#include <cstdint>

namespace veyra {

struct UptimeClock {
    int32_t days = 0;
    int32_t hours = 0;
    int32_t minutes = 0;
    float seconds = 0.0f;
    friend bool operator==(const UptimeClock&, const UptimeClock&) = default;
};

// Splits a tick count (milliseconds since boot) into days, hours, minutes and
// whole seconds.
UptimeClock UptimeFromMilliseconds(uint64_t ms);

// One refresh tick of `intervalSeconds`.
void AdvanceUptime(UptimeClock& clock, float intervalSeconds);

// The hung-window check runs on ticks whose whole seconds are even.
bool IsHungCheckTick(const UptimeClock& clock);

}  // namespace veyra
