#include "views/history/history_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

namespace veyra {

HistoryAxis HistoryAxis::For(uint64_t oldestIndex, uint64_t sampleCount, int widthPixels) {
    HistoryAxis axis;
    axis.width = std::max(widthPixels, 2);
    axis.oldest = oldestIndex;
    axis.last = static_cast<int64_t>(sampleCount) - 1;
    const int64_t kept =
        sampleCount > oldestIndex ? static_cast<int64_t>(sampleCount - oldestIndex) : 0;
    axis.first = axis.last - std::max(kept, kMinSeconds) + 1;
    return axis;
}

int HistoryAxis::XOf(int64_t index) const {
    const int64_t seconds = last - first;
    if (seconds <= 0) return width - 1;
    return static_cast<int>(
        std::lround(double(index - first) * double(width - 1) / double(seconds)));
}

uint64_t HistoryAxis::IndexAt(int x) const {
    const int64_t seconds = last - first;
    int64_t index =
        first + static_cast<int64_t>(std::lround(double(x) * double(seconds) / double(width - 1)));
    index = std::clamp<int64_t>(index, static_cast<int64_t>(oldest), std::max<int64_t>(last, 0));
    return static_cast<uint64_t>(index);
}

HistorySpan PickSpan(const HistoryAxis& axis, int fromX, uint64_t fromIndex, int toX) {
    HistorySpan span;
    span.whole = false;
    const uint64_t from = std::max(fromIndex, axis.oldest);
    const uint64_t to = std::abs(toX - fromX) < kHistoryClickSlop ? from : axis.IndexAt(toX);
    span.first = std::min(from, to);
    span.last = std::max(from, to);
    // A moment stays where it was picked; a stretch dragged up to the
    // present follows it.
    span.toPresent = span.first != span.last && static_cast<int64_t>(span.last) >= axis.last;
    return span;
}

HistorySpan FollowSpan(HistorySpan span, uint64_t oldestIndex, uint64_t sampleCount) {
    if (sampleCount == 0) return span;
    const uint64_t newest = sampleCount - 1;
    if (span.whole) span.first = oldestIndex;
    if (span.whole || span.toPresent) span.last = newest;
    span.first = std::clamp(span.first, oldestIndex, newest);
    span.last = std::clamp(span.last, span.first, newest);
    return span;
}

namespace {

// The sort key of a column; the name compares as text.
auto Key(const ProcessHistory::SpanRow& r, int column) {
    switch (column) {
        case kHistoryPid:
            return double(r.pid);
        case kHistoryStart:
            return double(r.startTime);
        // Running processes have no end yet: they sort after every ended one.
        case kHistoryEnd:
            return r.ended ? double(r.endTime) : 1e300;
        case kHistoryExitCode:
            return r.exitCode ? double(*r.exitCode) : -1.0;
        case kHistoryCpu:
            return r.spanCpuPercent;
        case kHistoryPeakCpu:
            return r.peakCpuPercent;
        case kHistoryCpuTime:
            return double(r.cpuTime);
        case kHistoryPeakMemory:
            return double(r.peakWorkingSet);
        default:
            return 0.0;
    }
}

int CompareNames(const std::wstring& a, const std::wstring& b) {
    // Image names compare without regard to case, as the file system does.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto fold = [](wchar_t c) {
            return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c;
        };
        if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

void SortHistoryRows(std::vector<ProcessHistory::SpanRow>& rows, int column, bool descending) {
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        int order = 0;
        if (column == kHistoryName) {
            order = CompareNames(a.name, b.name);
        } else {
            const double ka = Key(a, column), kb = Key(b, column);
            order = ka < kb ? -1 : (kb < ka ? 1 : 0);
        }
        if (order == 0) return a.id < b.id;
        return descending ? order > 0 : order < 0;
    });
}

bool SortsDescendingFirst(int column) {
    return column == kHistoryCpu || column == kHistoryPeakCpu || column == kHistoryCpuTime ||
           column == kHistoryPeakMemory;
}

std::wstring HistoryPercentText(double percent) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%.2f", percent);
    return text;
}

std::wstring ExitCodeText(const ProcessHistory::SpanRow& row) {
    if (!row.ended || !row.exitCode) return {};
    return std::to_wstring(*row.exitCode);
}

std::wstring JoinCells(const std::vector<std::wstring>& cells) {
    std::wstring text;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i) text += L'\t';
        text += cells[i];
    }
    return text;
}

std::wstring JoinLines(const std::vector<std::wstring>& lines) {
    std::wstring text;
    for (const std::wstring& line : lines) text += line + L"\r\n";
    return text;
}

}  // namespace veyra
