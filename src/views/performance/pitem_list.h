// The narrow list on the left of the Performance tab: one owner-drawn row per
// monitored resource with its title, value line and a small copy of its graph
// (or a disc while the graphs are hidden). Rows own their PerfItem records.
#pragma once

#include "framework/controls.h"
#include "framework/memory_surface.h"
#include "views/performance/perf_item.h"

class CPItemList : public fw::ListViewCtrl {
public:
    static constexpr int kGraphRowHeight = 60;
    static constexpr int kTextRowHeight = 20;

    int rowHeight = kGraphRowHeight;
    // The overall processor graph's series A: the processor row always draws
    // it, even while the page shows one graph per logical processor.
    const float* overallCpuHistory = nullptr;

    PerfItem* Item(int row) const { return reinterpret_cast<PerfItem*>(ItemData(row)); }
    // Inserts a row that takes ownership of `item`.
    int InsertRow(int row, const std::wstring& title, std::unique_ptr<PerfItem> item);
    // Stores the height and makes the list measure its rows again.
    void SetRowHeight(int height);
    // The height of the current mode: room for the small graph while the graphs are shown, one
    // line of text while they are hidden. Every path that sets the height asks this.
    static int ModeRowHeight();
    // rowHeight is at 96 DPI; the rows are as high at the list's density.
    void MeasureItem(MEASUREITEMSTRUCT& mis) const;
    // Draws a row on screen at once, across the whole client width. Under
    // Wine the list's own paint costs about a millisecond on top of the rows
    // it hands back to DrawRow, and a sampling tick changes rows only.
    void RedrawRowNow(int row);

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    bool OnReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    static constexpr int kShortRow = 40;
    // The one rectangle a row is drawn in, whoever draws it (the list's own paint hands over a
    // label rectangle a few pixels in; the tick's redraw asks for the bounds): from the client's
    // left edge to its right edge, over the row's lines.
    RECT RowStrip(int top, int bottom) const;
    void DrawRow(const DRAWITEMSTRUCT& dis);
    std::wstring RowTitle(int row, const PerfItem* item) const;
    void DrawShortRowText(HDC dc, int row, const PerfItem* item, int left, int width, int height) const;
    void DrawMiniGraph(Gdiplus::Graphics& g, const float* samples, const RECT& box, uint32_t fill,
                       uint32_t line) const;

    fw::MemorySurface miniGraph_;
};
