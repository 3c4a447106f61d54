// The history window's arithmetic: the graph's time axis, the span a click
// or a drag picks, the list's order and the texts of its cells that need no
// system call.
#pragma once

#include "procinfo/process_history.h"

#include <cstdint>
#include <string>
#include <vector>

namespace veyra {

enum HistoryColumn : int {
    kHistoryName,
    kHistoryPid,
    kHistoryStart,
    kHistoryEnd,
    kHistoryExitCode,
    kHistoryCpu,
    kHistoryPeakCpu,
    kHistoryCpuTime,
    kHistoryPeakMemory,
    kHistoryColumnCount
};

// The graph spans the kept samples, at least kMinSeconds of them so that the
// first seconds after start-up are not stretched over the whole width; the
// newest sample is at the right edge.
struct HistoryAxis {
    static constexpr int64_t kMinSeconds = 60;
    int64_t first = 0;    // index at the left edge (below 0 while little is kept)
    int64_t last = 0;     // the newest index, at the right edge
    uint64_t oldest = 0;  // the oldest kept index
    int width = 1;        // pixels

    static HistoryAxis For(uint64_t oldestIndex, uint64_t sampleCount, int widthPixels);
    bool Empty() const { return last < 0 || last < static_cast<int64_t>(oldest); }
    // Pixel column of an index, and the kept index nearest a pixel column.
    int XOf(int64_t index) const;
    uint64_t IndexAt(int x) const;
};

// A span of samples; `toPresent` spans follow the newest sample as it comes,
// `whole` ones the whole kept hour.
struct HistorySpan {
    uint64_t first = 0;
    uint64_t last = 0;
    bool toPresent = true;
    bool whole = true;
};

// Pixels the pointer may move between press and release for a click.
inline constexpr int kHistoryClickSlop = 3;

// The span a press at `fromX` (where the axis then had `fromIndex`) and the
// pointer now at `toX` pick: one moment for a click, otherwise the samples
// from the pressed one to the one under the pointer. The axis moves on with
// every new second, so the press keeps the index it was made at. Only a
// stretch that reaches the newest sample follows the present; a moment
// stays put.
HistorySpan PickSpan(const HistoryAxis& axis, int fromX, uint64_t fromIndex, int toX);
// A span brought up to date with the store: a whole span follows both ends,
// a span to the present its end; both stay within what is kept.
HistorySpan FollowSpan(HistorySpan span, uint64_t oldestIndex, uint64_t sampleCount);

// Sorts rows by a column; ties in the order processes were first seen.
void SortHistoryRows(std::vector<ProcessHistory::SpanRow>& rows, int column, bool descending);
// Whether a column starts out highest first when its heading is clicked.
bool SortsDescendingFirst(int column);

// A share with two decimals ("25.00").
std::wstring HistoryPercentText(double percent);
// Empty while running or where the code could not be read.
std::wstring ExitCodeText(const ProcessHistory::SpanRow& row);
// Cells joined by tabs, lines by CR LF: the clipboard text of rows.
std::wstring JoinCells(const std::vector<std::wstring>& cells);
std::wstring JoinLines(const std::vector<std::wstring>& lines);

}  // namespace veyra
