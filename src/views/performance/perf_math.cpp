/*
 * Turns raw counter readings into the rates, fractions, graph scales, rectangles and strings that
 * a performance page shows. A rate picks a rung of one shared scale table, samples already drawn
 * are converted when that scale changes, and the text functions format the same bytes-per-second
 * figures. Nothing is remembered here: CounterRate and DiskActivityOf keep their last reading in
 * storage the caller passes in, so each counter or disk needs its own, and the first reading only
 * sets the baseline.
 */
#include "views/performance/perf_math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace veyra {
namespace {

// Formats with the narrow printf and widens the ASCII result.
template <typename... Args>
std::wstring Format(const char* format, Args... args) {
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n <= 0) return {};
    // snprintf returns the length the full text would need, which can exceed the buffer; the cap
    // keeps the copy to the 127 characters actually written.
    const size_t len = std::min(static_cast<size_t>(n), sizeof buffer - 1);
    return std::wstring(buffer, buffer + len);
}

constexpr double kKilo = 1024.0;
constexpr double kMega = 1048576.0;
constexpr double kGiga = 1073741824.0;

// Both scales are bytes per second, though the network label counts bits: 1 Mbps is 1048576 / 8 =
// 131072.
struct Rung {
    const wchar_t* diskLabel;
    double diskScale;
    const wchar_t* networkLabel;
    double networkScale;
};

// Rung 0-2 are read in whole kilo, the rest in whole mega of the candidate.
constexpr Rung kRungs[] = {
    {L"100 KB/s", 102400.0, L"100 Kbps", 12800.0},
    {L"500 KB/s", 512000.0, L"500 Kbps", 64000.0},
    {L"1 MB/s", 1048576.0, L"1 Mbps", 131072.0},
    {L"5 MB/s", 5242880.0, L"5 Mbps", 655360.0},
    {L"10 MB/s", 10485760.0, L"10 Mbps", 1310720.0},
    {L"50 MB/s", 52428800.0, L"50 Mbps", 6553600.0},
    {L"100 MB/s", 104857600.0, L"100 Mbps", 13107200.0},
    {L"250 MB/s", 262144000.0, L"250 Mbps", 32768000.0},
    {L"500 MB/s", 524288000.0, L"500 Mbps", 65536000.0},
    {L"1000 MB/s", 1048576000.0, L"1000 Mbps", 131072000.0},
};

// Which rung a candidate (a whole number of bytes or bits per second) picks.
size_t RungFor(double candidate) {
    // Converting a negative, infinite or NaN double to an integer is undefined, so those
    // candidates count as 0 and pick the lowest rung.
    const uint64_t whole = candidate > 0 && std::isfinite(candidate) ? static_cast<uint64_t>(candidate) : 0;
    const uint64_t m = whole / 1048576;
    if (m == 0) {
        const uint64_t k = whole / 1024;
        if (k <= 199) return 0;
        if (k <= 499) return 1;
        return 2;
    }
    // The mega count is cut to a whole number, so 4.9 MB/s still picks the 5 MB/s rung, while
    // exactly 5 MB/s moves on to the 10 MB/s one.
    if (m <= 4) return 3;
    if (m <= 9) return 4;
    if (m <= 49) return 5;
    if (m <= 99) return 6;
    if (m <= 249) return 7;
    if (m <= 499) return 8;
    return 9;
}

}  // namespace

GridShape ProcessorGridShape(int processors) {
    if (processors < 1) processors = 1;
    // Starts at the whole square root and steps down to the nearest divisor, so every cell is
    // filled: 12 processors give 3 rows of 4, and 7 give 1 row of 7.
    int rows = static_cast<int>(std::sqrt(static_cast<double>(processors)));
    while (rows * rows > processors) --rows;  // guard against rounding up
    while ((rows + 1) * (rows + 1) <= processors) ++rows;
    while (rows > 1 && processors % rows != 0) --rows;
    return {rows, processors / rows};
}

RateScale DiskScaleFor(double readRate, double writeRate) {
    const Rung& r = kRungs[RungFor(std::max(readRate, writeRate))];
    return {r.diskLabel, r.diskScale};
}

RateScale NetworkScaleFor(double receiveRate, double sendRate) {
    // The rung is chosen in bits: 100000 bytes/s is 800000 bits/s, or 781 whole kilobits, which
    // picks 1 Mbps.
    const Rung& r = kRungs[RungFor(std::max(receiveRate * 8.0, sendRate * 8.0))];
    return {r.networkLabel, r.networkScale};
}

// Samples are fractions of the full scale and are converted in place: 0.5 at 102400 becomes 0.1 at
// 512000.
void RescaleSamples(float* samples, size_t count, double oldScale, double newScale) {
    if (newScale <= 0) return;
    const double factor = oldScale / newScale;
    for (size_t i = 0; i < count; ++i) samples[i] = static_cast<float>(samples[i] * factor);
}

bool IsScaleTick(float uptimeSeconds) { return static_cast<int>(uptimeSeconds) % 6 == 0; }

// The kernel time must include the idle time. With user 20, kernel 80 and idle 50, the total is
// 100, the whole load 50 and the kernel's share 30.
ProcessorShare ProcessorShareOf(int64_t userDelta, int64_t kernelDelta, int64_t idleDelta) {
    const int64_t total = kernelDelta + userDelta;
    if (total < 1) return {};
    return {100 - (idleDelta * 100 / total), 100 - ((userDelta + idleDelta) * 100 / total)};
}

double CounterRate(uint64_t current, uint64_t& previous, double intervalSeconds) {
    // A previous value of 0 means no reading yet; without this the first call would report the
    // counter's whole history as one interval's rate.
    if (previous == 0) previous = current;
    // A counter that went back (a device reset) starts again rather than
    // showing an absurd rate.
    const double rate = current >= previous && intervalSeconds > 0
                            ? static_cast<double>(current - previous) / intervalSeconds
                            : 0.0;
    previous = current;
    return rate < 0.001 ? 0.0 : rate;
}

DiskActivity DiskActivityOf(const DiskCounters& now, DiskTimes& times) {
    DiskActivity out;
    const uint64_t transferTime = now.readTime + now.writeTime;
    const uint64_t transfers = now.readCount + now.writeCount;
    // A disk without counters reports zeros: no time passes, no activity.
    if (times.primed && now.queryTime > times.previousQuery) {
        const double elapsed = static_cast<double>(now.queryTime - times.previousQuery);
        // An idle counter that went back counts as fully idle, giving no activity instead of a
        // wrapped difference. Normally 7500000 idle units out of 10000000 give 0.25.
        const double idle = now.idleTime >= times.previousIdle
                                ? static_cast<double>(now.idleTime - times.previousIdle)
                                : elapsed;
        out.active = std::clamp(1.0 - idle / elapsed, 0.0, 1.0);
    }
    // Mean time per transfer finished since the last call, from 100 ns units to milliseconds:
    // 200000 units over 4 transfers is 5 ms.
    if (times.primed && transfers > times.previousTransfers && transferTime >= times.previousTransferTime)
        out.responseMs = static_cast<double>(transferTime - times.previousTransferTime) /
                         static_cast<double>(transfers - times.previousTransfers) / 10000.0;
    // Stored only after both figures are worked out, since they need the old readings.
    times.primed = true;
    times.previousIdle = now.idleTime;
    times.previousQuery = now.queryTime;
    times.previousTransferTime = transferTime;
    times.previousTransfers = transfers;
    return out;
}

double NormalisedDiskRate(double rate, double scale) {
    if (scale <= 0) return 0;
    const double v = rate / scale;
    return v < 0.001 || v > 1.0 ? 0.0 : v;
}

// Both directions are added, so a link busy both ways can exceed 1. A speed below 8 bits per
// second, zero included, gives 0 rather than a division by zero.
double AdapterUtilisation(double receiveRate, double sendRate, uint64_t linkSpeedBits) {
    const uint64_t bytesPerSecond = linkSpeedBits / 8;
    if (bytesPerSecond == 0) return 0;
    return (receiveRate + sendRate) / static_cast<double>(bytesPerSecond);
}

std::wstring GhzText(double ghz) { return Format("%0.2f GHz", ghz); }

std::wstring CpuValueLine(double cpuPercent, double ghz) {
    return Format("%.2f%%  ", cpuPercent) + GhzText(ghz);
}

std::wstring MemoryValueLine(uint64_t inUseBytes, uint64_t totalBytes, double fraction) {
    return Format("%.1f/%.1f GB (%.2f%%)", static_cast<double>(inUseBytes) / kGiga,
                  static_cast<double>(totalBytes) / kGiga, fraction * 100.0);
}

// Takes a fraction, unlike CpuValueLine, which takes a percentage: 0.25 reads "25.00%".
std::wstring DiskValueLine(double active) { return Format("%0.2f%%", active * 100.0); }

std::wstring NetworkValueLine(double sendRate, double receiveRate) {
    return Format("S: %.0f Kbps R: %.0f Kbps", sendRate * 8.0 / kKilo, receiveRate * 8.0 / kKilo);
}

std::wstring DiskSpeedText(double rate) {
    if (rate / kKilo > 1024.0) return Format("%0.1f MB/s", rate / kMega);
    return Format("%0.1f KB/s", rate / kKilo);
}

std::wstring PercentText0(double percent) { return Format("%.0f%%", percent); }

std::wstring ResponseTimeText(double ms) { return Format("%.1f ms", ms); }

std::wstring NetworkRateText(double rate) {
    const double k = rate * 8.0 / kKilo;
    if (k > 1024.0) return Format("%.2f Mbps", k / 1024.0);
    return Format("%.2f Kbps", k);
}

std::wstring MegabytesText(double megabytes) {
    if (megabytes >= 1024.0) return Format("%0.1f GB", megabytes / 1024.0);
    return Format("%0.1f MB", megabytes);
}

std::wstring CommitText(double peakMb, double limitMb) {
    // The limit alone picks the unit, so both numbers share it: a peak of 512 with a limit of 2048
    // reads "0.5/2.0 GB".
    if (limitMb >= 1024.0) return Format("%0.1f", peakMb / 1024.0) + L"/" + Format("%0.1f GB", limitMb / 1024.0);
    return Format("%0.1f", peakMb) + L"/" + Format("%0.1f MB", limitMb);
}

std::wstring UptimeText(int days, int hours, int minutes, float seconds) {
    // Seconds are cut, not rounded, so 59.9 shows as 59 and never as 60.
    return Format("%d:%02d:%02d:%02d", days, hours, minutes, static_cast<int>(seconds));
}

PageRect MainGraphRect(int width, int height, int dpi) {
    const DpiScale px{dpi};
    PageRect r;
    r.left = px(22);
    r.top = px(72);
    r.right = width >= px(420) ? width - px(20) : px(400);
    // The graph keeps a height of at least 80 (72 to 152). At 96 DPI the two cases meet at a
    // height of 352, where both give 152, so resizing causes no jump.
    r.bottom = height - px(272) < px(80) ? px(152) : height - px(200);
    return r;
}

// The kinds are PerfItemKind's values, and main must be measured at the same dpi. For a height of
// 600 at 96 DPI main ends at 400, so memory ends at 320, a disk at 350 and an adapter, measured
// from the full height, at 450.
int GraphBottomFor(int kind, const PageRect& main, int height, bool summaryView, int dpi) {
    const DpiScale px{dpi};
    if (summaryView) return kind == 1 || kind == 2 ? height - px(125) : height - px(40);
    switch (kind) {
        case 1:
        case 2: {
            const int bottom = main.bottom - px(kind == 1 ? 80 : 50);
            return bottom - px(72) < px(80) ? px(152) : bottom;
        }
        case 3:
            return std::max(height - px(150), px(155));
        default:
            return main.bottom;
    }
}

}  // namespace veyra
