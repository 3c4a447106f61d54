/*
 * Splits a millisecond count into clock fields and later moves them on by float seconds, carrying
 * full minutes, hours and days upwards.
 */
#include "app/uptime_clock.h"

namespace veyra {

UptimeClock UptimeFromMilliseconds(uint64_t ms) {
    constexpr uint64_t kDay = 86'400'000, kHour = 3'600'000, kMinute = 60'000;
    UptimeClock c;
    c.days = static_cast<int32_t>(ms / kDay);
    ms %= kDay;
    c.hours = static_cast<int32_t>(ms / kHour);
    ms %= kHour;
    c.minutes = static_cast<int32_t>(ms / kMinute);
    ms %= kMinute;
    c.seconds = static_cast<float>(ms / 1000);
    return c;
}

void AdvanceUptime(UptimeClock& c, float intervalSeconds) {
    c.seconds += intervalSeconds;
    if (static_cast<int>(c.seconds) >= 60) {
        c.minutes += 1;
        // Subtracting instead of zeroing keeps the overshoot: 59.5 plus 1 gives 60.5, which leaves
        // 0.5 and one more minute.
        c.seconds -= 60.0f;
    }
    if (c.minutes >= 60) {
        c.minutes = 0;
        c.hours += 1;
    }
    if (c.hours >= 24) {
        c.hours = 0;
        c.days += 1;
    }
}

bool IsHungCheckTick(const UptimeClock& c) { return static_cast<int>(c.seconds) % 2 == 0; }

}  // namespace veyra
