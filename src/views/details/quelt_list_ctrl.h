// The Details table: a report list that draws its rows itself, with the
// column table of the settings, the hot row and the sort state.
#pragma once

#include "app/settings_record.h"
#include "controls/normal_header.h"
#include "framework/controls.h"

#include <functional>

class CQueltListCtrl : public fw::ListViewCtrl {
public:
    static constexpr int kRowHeight = 22;

    veyra::DetailColumnSetting* columns = nullptr;  // the settings' table, 33 entries
    int columnCount = veyra::kDetailColumnCount;
    bool drawEveryColumn = false;
    int hotRow = -1;
    bool ascending = true;
    int sortColumn = 0;
    CNormalHeaderCtrl header;
    // Called when the horizontally visible part of the list may have changed.
    std::function<void()> onViewMoved;

    bool AttachTo(HWND dialog, int id);
    // Whether a column is drawn now: shown, of non-zero width, and in view
    // (or every column while resizing or scrolling).
    bool ColumnDrawn(int column) const;
    // The rectangle of one cell of a row, in client coordinates.
    RECT CellRect(int row, int column) const;

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    bool OnReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void DrawRow(const DRAWITEMSTRUCT& dis);
    // The theme's column lines between `top` and `bottom`; nothing without a theme.
    void DrawColumnLines(HDC dc, int top, int bottom);
    LRESULT OnCustomDraw(NMLVCUSTOMDRAW& cd);
    void SetHotRow(int row);
    bool trackingLeave_ = false;
};
