// The arithmetic of the Performance tab: graph geometry, the rate scale
// ladders, processor quantisation, rates and times of disks and adapters, the
// layout of the processor grid and of the page, and the texts of the value
// lines and statistics. Pure C++: no Windows headers.
//
// Units: rates are bytes per second; graph samples are fractions of full
// scale; disk and processor times come in 100-ns units.
#pragma once

#include "controls/graph_math.h"
#include "framework/dpi_scale.h"

#include <cstdint>
#include <string>
#include <vector>

namespace veyra {

// ---- graph geometry ------------------------------------------------------------

// The grids and samples of the graphs themselves are in controls/graph_math.h.

// Rows and columns of the per-processor graph for `processors` logical
// processors: rows is the largest divisor not above the integer square root.
struct GridShape {
    int rows = 1;
    int columns = 1;
    friend bool operator==(const GridShape&, const GridShape&) = default;
};
GridShape ProcessorGridShape(int processors);

// ---- scale ladders ---------------------------------------------------------------

struct RateScale {
    const wchar_t* label;
    double scale;  // full scale in bytes per second
};

// Disk rates: the larger of the read and write rates in bytes per second.
RateScale DiskScaleFor(double readRate, double writeRate);
// Adapter rates: receive and send in bytes per second; the ladder is read in
// bits per second.
RateScale NetworkScaleFor(double receiveRate, double sendRate);

inline constexpr double kDiskInitialScale = 102400.0;
inline constexpr double kNetworkInitialScale = 12800.0;

// Multiplies every sample by old / new so a changed scale keeps the picture
// at its true values.
void RescaleSamples(float* samples, size_t count, double oldScale, double newScale);

// Ladders are re-evaluated on ticks whose whole up-time seconds are a
// multiple of six.
bool IsScaleTick(float uptimeSeconds);

// ---- processors --------------------------------------------------------------------

// One logical processor's use and kernel share between two readings, in whole
// percent (64-bit integer divisions); both 0 when no time passed.
struct ProcessorShare {
    int64_t use = 0;
    int64_t kernel = 0;
    friend bool operator==(const ProcessorShare&, const ProcessorShare&) = default;
};
ProcessorShare ProcessorShareOf(int64_t userDelta, int64_t kernelDelta, int64_t idleDelta);

// ---- disks and adapters --------------------------------------------------------------

// The rate of a growing byte counter: the first reading (previous 0) takes the
// current value as previous and gives 0; rates below 0.001 are 0. Updates
// `previous`.
double CounterRate(uint64_t current, uint64_t& previous, double intervalSeconds);

// A disk's counters at one reading, as the system's disk performance
// request reports them (times in 100-ns units; `queryTime` is the clock at
// the reading) or as they are made from the kernel's block statistics.
struct DiskCounters {
    uint64_t bytesRead = 0;
    uint64_t bytesWritten = 0;
    uint64_t readTime = 0;   // summed time of the reads done
    uint64_t writeTime = 0;  // summed time of the writes done
    uint64_t idleTime = 0;   // time without a transfer in progress
    uint64_t queryTime = 0;
    uint64_t readCount = 0;
    uint64_t writeCount = 0;
};

// A disk's share of the elapsed time with a transfer in progress since the
// last reading (1 - idle / elapsed: transfers that overlap count once), and
// the average time one transfer took in milliseconds (summed transfer time
// over the transfers done). Both 0 on the first reading, when the clock did
// not move, and for a counter that went back. Updates the stored readings.
struct DiskTimes {
    bool primed = false;
    uint64_t previousIdle = 0;
    uint64_t previousQuery = 0;
    uint64_t previousTransferTime = 0;
    uint64_t previousTransfers = 0;
};
struct DiskActivity {
    double active = 0;      // fraction
    double responseMs = 0;  // milliseconds
};
DiskActivity DiskActivityOf(const DiskCounters& now, DiskTimes& times);

// A rate normalised to a graph's scale; values below 0.001 or above 1 are 0
// (the disk transfer graph).
double NormalisedDiskRate(double rate, double scale);

// An adapter's utilisation: (receive + send) over the link speed in bytes per
// second. A link speed of 0 (Wine, some virtual adapters) gives no
// utilisation rather than a division by zero.
double AdapterUtilisation(double receiveRate, double sendRate, uint64_t linkSpeedBits);

// ---- texts --------------------------------------------------------------------------------

std::wstring CpuValueLine(double cpuPercent, double ghz);
std::wstring GhzText(double ghz);
std::wstring MemoryValueLine(uint64_t inUseBytes, uint64_t totalBytes, double fraction);
std::wstring DiskValueLine(double active);
std::wstring NetworkValueLine(double sendRate, double receiveRate);
// Statistics of a disk: read and write speeds, active time, response time.
std::wstring DiskSpeedText(double rate);
std::wstring PercentText0(double percent);
std::wstring ResponseTimeText(double ms);
// A network rate in bytes per second as Kbps or Mbps.
std::wstring NetworkRateText(double rate);
// Memory statistics: megabytes as MB or, from 1024 on, GB.
std::wstring MegabytesText(double megabytes);
// Commit peak / commit limit, both in megabytes.
std::wstring CommitText(double peakMb, double limitMb);
std::wstring UptimeText(int days, int hours, int minutes, float seconds);

// ---- page layout --------------------------------------------------------------------

// The main graph rectangle of the page for a client of width x height.
struct PageRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const PageRect&, const PageRect&) = default;
};
PageRect MainGraphRect(int width, int height, int dpi = kBaseDpi);
// The main graph's bottom for a row kind (0 processor, 1 memory, 2 disk, 3
// adapter), in or out of the graph summary view. Sizes at 96 DPI, scaled to
// `dpi`, as for MainGraphRect.
int GraphBottomFor(int kind, const PageRect& main, int height, bool summaryView, int dpi = kBaseDpi);

}  // namespace veyra
