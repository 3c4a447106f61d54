/*
 * Checks the arithmetic behind a history chart and its process table. An axis maps sample indices
 * onto pixels, a press and release on it become a span of indices, and that span is adjusted as
 * the store gains samples and drops old ones; rows are sorted and turned into text. Indices are
 * not renumbered when old samples leave, so a store is described by its oldest index and by a
 * count that is one past the newest.
 */
#include "views/history/history_rows.h"

#include <gtest/gtest.h>

namespace veyra {
namespace {

TEST(HistoryAxis, MapsTheKeptSamplesOntoTheWidthAndBack) {
    struct Case {
        const char* name;
        uint64_t oldest, count;
        int width;
        int64_t first;  // index at the left edge
        int x;
        uint64_t indexAtX;
    };
    // With 30 samples the axis runs from -30 to 29, so x 300 falls at about -0.5 and yields index
    // 0, while x 10 would be about -29 and is held at the oldest sample. In the wrapped hour 3600
    // samples cover 3600 pixels, so x 3598 is 1000 + 3598 = 4598.
    const Case cases[] = {
        // 30 samples on a 60-second axis: they fill the right half.
        {"little kept", 0, 30, 601, -30, 300, 0},
        {"little kept, right edge", 0, 30, 601, -30, 600, 29},
        {"little kept, left of the data", 0, 30, 601, -30, 10, 0},
        {"ten minutes", 0, 600, 600, 0, 599, 599},
        {"ten minutes, middle", 0, 600, 600, 0, 300, 300},
        {"a wrapped hour", 1000, 4600, 3600, 1000, 0, 1000},
        {"a wrapped hour, near the end", 1000, 4600, 3600, 1000, 3598, 4598},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HistoryAxis axis = HistoryAxis::For(c.oldest, c.count, c.width);
        EXPECT_EQ(axis.first, c.first);
        EXPECT_EQ(axis.last, int64_t(c.count) - 1);
        EXPECT_EQ(axis.IndexAt(c.x), c.indexAtX);
        EXPECT_EQ(axis.XOf(axis.last), c.width - 1);
        // Going from an index to its pixel and back must give the same sample, even where 601
        // pixels share 60 places and the pixel is a rounded one.
        EXPECT_EQ(axis.IndexAt(axis.XOf(int64_t(c.indexAtX))), c.indexAtX);
    }
    EXPECT_TRUE(HistoryAxis::For(0, 0, 100).Empty());
}

TEST(HistorySpan, ClickPicksAMomentDragPicksTheStretchEitherWay) {
    const HistoryAxis axis = HistoryAxis::For(0, 600, 600);
    struct Case {
        const char* name;
        int from, to;
        uint64_t first, last;
        bool toPresent;
    };
    // Two pixels of movement still count as a click and keep just the pressed index. A drag that
    // reaches the last sample sets toPresent; a click on 599 picks that one moment and does not. x
    // 900 and x -40 are held to indices 599 and 0.
    const Case cases[] = {
        {"click", 100, 100, 100, 100, false},
        {"click at the present", 599, 599, 599, 599, false},
        {"click with a tremble", 100, 102, 100, 100, false},
        {"drag right", 100, 200, 100, 200, false},
        {"drag left", 200, 100, 100, 200, false},
        {"drag to the right edge", 500, 599, 500, 599, true},
        {"drag past the edge", 500, 900, 500, 599, true},
        {"drag past the left edge", 50, -40, 0, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pressed pixel and the pressed index are passed separately: the pixels tell a click
        // from a drag, the index names the sample even after the axis has moved.
        const HistorySpan span = PickSpan(axis, c.from, axis.IndexAt(c.from), c.to);
        EXPECT_EQ(span.first, c.first);
        EXPECT_EQ(span.last, c.last);
        EXPECT_EQ(span.toPresent, c.toPresent);
        EXPECT_FALSE(span.whole);
    }
}

TEST(HistorySpan, ThePressKeepsItsIndexWhileTheAxisMovesOn) {
    // Pressed at x 100 (index 100); ten seconds later the same pixel shows
    // index 110, and the drag to x 200 reaches index 210.
    const HistoryAxis later = HistoryAxis::For(10, 610, 600);
    const HistorySpan span = PickSpan(later, 100, 100, 200);
    EXPECT_EQ(span.first, 100u);
    EXPECT_EQ(span.last, later.IndexAt(200));
    EXPECT_EQ(PickSpan(later, 100, 100, 101).last, 100u);  // still a click
    EXPECT_EQ(PickSpan(later, 100, 5, 101).first, 10u);    // what left the hour is gone
}

TEST(HistorySpan, FollowsTheStoreAsSamplesComeAndGo) {
    struct Case {
        const char* name;
        HistorySpan span;
        uint64_t oldest, count;
        uint64_t first, last;
    };
    // The newest index is count - 1, hence 99 for a count of 100. When the oldest index rises to
    // 60, both ends of 20 to 50 are raised to it, so the span still holds one sample.
    const Case cases[] = {
        {"whole follows both ends", {0, 10, true, true}, 5, 100, 5, 99},
        {"to the present follows its end", {20, 50, true, false}, 0, 100, 20, 99},
        {"a fixed span stays", {20, 50, false, false}, 0, 100, 20, 50},
        {"a fixed span loses what left the hour", {20, 50, false, false}, 30, 3630, 30, 50},
        {"a span wholly gone is the oldest moment", {20, 50, false, false}, 60, 3660, 60, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HistorySpan span = FollowSpan(c.span, c.oldest, c.count);
        EXPECT_EQ(span.first, c.first);
        EXPECT_EQ(span.last, c.last);
    }
}

TEST(HistoryRows, SortByEveryColumnWithTiesInOrderOfSight) {
    using Row = ProcessHistory::SpanRow;
    // Several columns derive from id, pid or cpu, so their orders can be read off the rows: start
    // time is 100 - id, which makes an ascending sort reverse the ids, and peak memory follows the
    // pid.
    auto row = [](uint64_t id, std::wstring name, uint32_t pid, double cpu, bool ended,
                  int64_t end) {
        Row r;
        r.id = id;
        r.name = std::move(name);
        r.pid = pid;
        r.spanCpuPercent = cpu;
        r.peakCpuPercent = cpu * 2;
        r.cpuTime = uint64_t(cpu * 1000);
        r.peakWorkingSet = pid * 1024;
        r.startTime = int64_t(100 - id);
        r.ended = ended;
        r.endTime = end;
        if (ended) r.exitCode = uint32_t(id);
        return r;
    };
    const std::vector<Row> rows = {
        row(1, L"b.exe", 40, 5, false, 0), row(2, L"A.exe", 12, 25, true, 70),
        row(3, L"c.exe", 8, 5, true, 50), row(4, L"a.exe", 100, 0.5, false, 0)};
    struct Case {
        int column;
        bool descending;
        std::vector<uint64_t> ids;
    };
    // Ties keep the input order in both directions, so descending is not simply ascending
    // reversed. Names compare without regard to case, which makes A.exe and a.exe a tie. Running
    // rows have end time 0 yet come after 50 and 70, and rows without an exit code follow 3 and 2
    // even when descending.
    const Case cases[] = {
        {kHistoryCpu, true, {2, 1, 3, 4}},  // 1 and 3 tie at 5: first seen first
        {kHistoryCpu, false, {4, 1, 3, 2}},     {kHistoryName, false, {2, 4, 1, 3}},
        {kHistoryPid, false, {3, 2, 1, 4}},     {kHistoryStart, false, {4, 3, 2, 1}},
        {kHistoryEnd, false, {3, 2, 1, 4}},  // running ones last
        {kHistoryExitCode, true, {3, 2, 1, 4}}, {kHistoryPeakCpu, true, {2, 1, 3, 4}},
        {kHistoryCpuTime, true, {2, 1, 3, 4}},  {kHistoryPeakMemory, true, {4, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "column " << c.column << (c.descending ? " down" : " up"));
        // Each case sorts a fresh copy, because the expected order of ties refers to the original
        // rows and not to the previous case's result.
        std::vector<Row> sorted = rows;
        SortHistoryRows(sorted, c.column, c.descending);
        std::vector<uint64_t> ids;
        for (const Row& r : sorted) ids.push_back(r.id);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST(HistoryRows, Texts) {
    EXPECT_EQ(HistoryPercentText(25), L"25.00");
    EXPECT_EQ(HistoryPercentText(0.005), L"0.01");
    EXPECT_EQ(HistoryPercentText(0), L"0.00");
    ProcessHistory::SpanRow r;
    EXPECT_EQ(ExitCodeText(r), L"");
    r.ended = true;
    EXPECT_EQ(ExitCodeText(r), L"");  // ended, code unknown
    r.exitCode = 7;
    EXPECT_EQ(ExitCodeText(r), L"7");
    // The code is shown as an unsigned decimal; read as signed it would be negative.
    r.exitCode = 0xC0000005u;
    EXPECT_EQ(ExitCodeText(r), L"3221225477");
    // An empty cell keeps its tab, so later columns stay aligned, and the last line gets its line
    // break too.
    EXPECT_EQ(JoinLines({JoinCells({L"a", L"", L"c"}), JoinCells({L"d"})}), L"a\t\tc\r\nd\r\n");
}

}  // namespace
}  // namespace veyra
