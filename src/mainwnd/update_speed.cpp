/*
 * Translates between menu commands, stored refresh intervals, timer periods and graph labels, by
 * scanning one small table or, for the timer period, by calculation.
 */
#include "mainwnd/update_speed.h"

#include <cmath>

namespace veyra {
namespace {

constexpr UpdateSpeed kSpeeds[] = {
    {32783, 0.5f, 500, 157},   // High: "30秒"
    {32784, 1.0f, 1000, 156},  // Normal: "60秒"
    {32785, 4.0f, 4000, 155},  // Low: "4分钟"
    {32786, kPausedInterval, 0, 0},
};

}  // namespace

std::optional<UpdateSpeed> SpeedForCommand(int command) {
    for (const UpdateSpeed& s : kSpeeds)
        if (s.command == command) return s;
    return std::nullopt;
}

std::optional<int> CommandForInterval(float interval) {
    for (const UpdateSpeed& s : kSpeeds)
        if (s.interval == interval) return s.command;
    return std::nullopt;
}

std::optional<unsigned> TimerPeriodMs(float interval) {
    // NaN and infinity are turned away before lround, which has no usable result for them.
    if (interval == kPausedInterval || !std::isfinite(interval) || interval <= 0.0f)
        return std::nullopt;
    // Intervals outside the table work too: 0.25 gives 250.
    return static_cast<unsigned>(std::lround(interval * 1000.0f));
}

std::optional<int> SpanLabelForInterval(float interval) {
    // The paused row has no label, so callers get nothing.
    for (const UpdateSpeed& s : kSpeeds)
        if (s.interval == interval && s.spanLabelString != 0) return s.spanLabelString;
    return std::nullopt;
}

}  // namespace veyra
