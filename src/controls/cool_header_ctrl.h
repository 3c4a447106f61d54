// The usage header of the heat-map list (CCoolListCtrl): the list's own
// header control, moved out of the list into the parent view and drawn there
// as a tall flat band. Each load column shows its current total above the
// caption, the sorted column a sort mark on its top edge, and a load column
// above 90 percent a red wash.
//
// Interface for the views (Processes, Users, Startup):
//   - the list sets `columns`, `ascending`, `sortColumn`, `headerHeight` and
//     `headerLeft` and attaches the header; views only write `headerText` and
//     `headerPercent` of their load columns and invalidate the header;
//   - a left-button release over a column (after a press that did not start
//     on a divider) posts kMsgHeaderSort (wParam: column) to the view;
//   - a right-click posts kMsgHeaderMenu to the view;
//   - commands of menus shown with the header as owner are posted on to the
//     view as well.
#pragma once

#include "app/settings_record.h"
#include "framework/controls.h"
#include "framework/dpi_scale.h"
#include "framework/theme.h"

#include <vector>

class CCoolheaderCtrl : public fw::HeaderCtrl {
public:
    CCoolheaderCtrl() = default;

    veyra::ColumnSetting* columns = nullptr;
    int columnCount = 0;
    int headerHeight = 56;
    int headerLeft = 0;
    const bool* ascending = nullptr;
    const int* sortColumn = nullptr;
    // The window that hears about clicks (the view the header lives in).
    HWND owner = nullptr;
    // The list whose columns these are: it hears of a heading dragged to another place
    // (HDN_BEGINDRAG, HDN_ENDDRAG), when it allows that (LVS_EX_HEADERDRAGDROP).
    HWND list = nullptr;
    // Width of the mark where a dragged heading would land.
    static constexpr int kDropMarkWidth = 2;

    // Shows or hides the band. A hidden band stays hidden when its list lays itself out again:
    // the list places its header with the control's own layout, which would show it.
    void SetBandShown(bool shown);

    // Opens the header theme; call once the window is attached.
    void OpenTheme() { headerTheme_.Open(hwnd_, L"HEADER"); }
    void CloseTheme() { headerTheme_.Close(); }

    // Above this total a load column gets the red wash.
    static constexpr float kAlarmPercent = 90.0f;
    // Space above the captions for the sort mark.
    static constexpr int kSortBand = 10;

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    bool OnReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void Paint();
    void DrawItem(const DRAWITEMSTRUCT& dis);
    // The totals of the load columns among `items` that meet `update`, drawn
    // after the captions.
    void DrawTotals(HDC dc, const std::vector<RECT>& items, const RECT& update, const veyra::DpiScale& px);
    // The separator, drawn once per height and colours over the background.
    HBITMAP SeparatorStrip(HDC dc, int height, int separatorTop);
    HWND Owner() const { return owner ? owner : ::GetParent(hwnd_); }
    // The header moves headings itself rather than through the control's own drag: that one
    // draws its picture of the heading in the coordinates of a parent the header no longer has
    // (it lives in the view, beside its list) and leaves a black block over the window.
    void OnDragMove(POINT pt);
    void OnDragEnd(POINT pt, bool drop);
    // The display position a heading let go at x lands on; -1 for none.
    int DropPosition(int x) const;
    LRESULT NotifyList(UINT code, int item, int order) const;

    fw::Theme headerTheme_;
    fw::UniqueBitmap separator_;
    int separatorHeight_ = 0;
    int separatorTop_ = 0;
    COLORREF separatorBack_ = 0, separatorFrame_ = 0;
    bool tracking_ = false;
    bool bandHidden_ = false;
    bool pressed_ = false;
    POINT pressPoint_{};
    int pressItem_ = -1;
    bool dragging_ = false;
    int dropMark_ = -1;  // x of the landing mark while a heading is dragged
};
