// The scrolling line graph of the Performance tab: one or more equal cells,
// each with the last 61 samples of up to two series drawn as filled curves
// over a grid that drifts left one sample width per repaint. The owner writes
// the samples straight into the histories and invalidates; the control only
// paints what they hold.
#pragma once

#include "app/settings_record.h"
#include "controls/graph_math.h"
#include "framework/controls.h"
#include "framework/memory_surface.h"

#include <vector>

class CWaveBox : public fw::StaticCtrl {
public:
    static constexpr int kSamples = veyra::kGraphSamples;

    int32_t columns = 1;
    int32_t rows = 1;
    float* historyA = nullptr;  // rows * columns * 61, oldest first per cell
    float* historyB = nullptr;
    uint32_t lineAColor = 0xFF000000;  // ARGB
    uint32_t lineBColor = 0xFF000000;
    uint32_t fillAColor = 0xFF000000;
    uint32_t fillBColor = 0xFF000000;
    COLORREF backgroundColor = 0xFFFFFF;
    COLORREF gridColor = 0;
    COLORREF borderColor = 0;
    int32_t showSeriesB = 0;
    float gridPhase = 0;

    // A hidden child (WS_CHILD only, id 0xFFFF) of `parent`, at 0,0,1,1.
    bool Create(HWND parent);
    // Stores the cell layout and allocates both histories, zero-filled.
    void SetLayout(int rowCount, int columnCount);
    void SetColors(const veyra::GraphColors& colors);

    int CellCount() const { return rows * columns; }
    float* CellA(int cell) { return historyA + static_cast<size_t>(cell) * kSamples; }
    float* CellB(int cell) { return historyB + static_cast<size_t>(cell) * kSamples; }
    // Drops the oldest sample of both series of a cell and writes the newest.
    void Push(int cell, float a, float b);

    // Draws the whole control into `dc` (client size width x height).
    void Draw(HDC dc, int width, int height);

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void DrawSeries(Gdiplus::Graphics& g, const float* samples, const RECT& inner, uint32_t fill,
                    uint32_t line, bool dashed) const;
    void OnPaint();

    std::vector<float> storageA_, storageB_;
    fw::MemorySurface surface_;
};
