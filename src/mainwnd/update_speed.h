// The refresh speeds of the View menu and what each one sets.
#pragma once

#include <optional>

namespace veyra {

struct UpdateSpeed {
    int command;          // menu command id
    float interval;       // stored updateInterval, seconds; -1 paused
    unsigned periodMs;    // timer period; 0 when paused (no timer)
    int spanLabelString;  // string id of the graph time-span label; 0: unchanged
};

inline constexpr int kSpeedCommandFirst = 32783;  // High
inline constexpr int kSpeedCommandLast = 32786;   // Paused
inline constexpr float kPausedInterval = -1.0f;

// The speed a command selects, or nothing for another command.
std::optional<UpdateSpeed> SpeedForCommand(int command);

// The command whose speed equals the stored interval (for the radio mark), or
// nothing when the interval is none of the four.
std::optional<int> CommandForInterval(float interval);

// Timer period for a stored interval: none while paused.
std::optional<unsigned> TimerPeriodMs(float interval);

// The graph time-span label (string id) for a stored interval, or nothing.
std::optional<int> SpanLabelForInterval(float interval);

}  // namespace veyra
