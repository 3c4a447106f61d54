// The grouped heat-map list of the Processes, Users and Startup tabs: a
// report list with fixed 28-pixel rows that it draws itself. A row can be a
// group header, an expandable parent (collapsed or expanded), a plain row or
// a child row under the expanded row above it; load columns are painted as a
// heat map whose colour deepens with the row's load fraction. The list keeps
// its column layout in a ColumnSetting table that the view supplies, lets
// columns be hidden and shown again without losing width or place, keeps the
// Name column first, and moves its own header (CCoolheaderCtrl) out into the
// parent view, where it is drawn as a tall usage band.
//
// Interface for the views:
//   - AttachTo, then InsertColumns and SetImageList once, during the view's
//     initialisation; the view lays the list out below `headerHeight`;
//   - rows: InsertRow hands a ProcessRow to the list, which owns it from then
//     on and frees it when the row is deleted; Row(i) reads it back;
//     SetCellText writes texts; DeleteRowWithChildren deletes an expanded row
//     with its child rows;
//   - ToggleColumn hides or shows a column; UpdateColumnsInView recomputes
//     which columns lie in the horizontally visible part (their `inView`);
//   - posted to the parent view: kMsgToggleExpand (wParam: row) on a
//     double-click on a row with an item, or a click in its glyph area;
//     kMsgRowClicked on every click on a row;
//   - the view owns sorting (`sortColumn`, `ascending` live here so the
//     header can draw the sort mark) and writes the header totals.
#pragma once

#include "app/settings_record.h"
#include "controls/cool_header_ctrl.h"
#include "framework/controls.h"
#include "framework/theme.h"
#include "procinfo/process_record.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The item data of every row.
struct ProcessRow {
    static constexpr int kMaxColumns = 11;

    uint8_t category = 0;      // the views' sort group
    int32_t rowKind = 2;       // -1 header, 0 collapsed, 1 expanded, 2 plain, 3 child row
    int32_t rowIcon = -1;      // index in the image list; -1 draws the fallback icon
    RecordRef process;         // the row's process; none for group headers
    void* item = nullptr;      // a view's own record in place of a process (Startup entries)
    std::wstring windowTitle;  // child rows of windows
    HWND window = nullptr;
    int32_t childCount = 0;
    uint64_t transferBaseline = 0;
    double heat[kMaxColumns] = {};  // load fraction 0..1 per column
    int32_t sortIndex = 0;
    std::wstring displayName;
    // The owner's search key of the row's texts; emptied when a text the
    // owner searches in changes (CCoolListCtrl::searchColumns).
    std::wstring searchKey;

    // Group headers have neither: no glyph, icon, heat or selection.
    bool HasItem() const { return process || item; }
};

// A row taken out of the list (a search filter hides it) with its texts,
// owned by whoever keeps it until it goes back into the list.
struct HeldRow {
    std::unique_ptr<ProcessRow> row;
    std::vector<std::wstring> texts;  // one per column
    std::wstring searchKey;           // the owner's, kept with the row
};

class CCoolListCtrl : public fw::ListViewCtrl {
public:
    static constexpr int kRowHeight = 28;
    static constexpr int kDefaultHeaderHeight = 56;
    // Width of the glyph area at the left of a row; a click there expands.
    static constexpr int kGlyphWidth = 28;

    CCoolListCtrl() = default;
    ~CCoolListCtrl() override;

    veyra::ColumnSetting* columns = nullptr;
    int columnCount = 0;
    HIMAGELIST imageList = nullptr;
    // Called once, after the first paint that drew rows: the list's first
    // picture with content is on the screen.
    std::function<void()> onFirstRowsDrawn;
    int hotRow = -1;
    CCoolheaderCtrl header;
    // At 96 DPI; the band is HeaderBandHeight() pixels high on the screen.
    int headerHeight = kDefaultHeaderHeight;
    int headerLeft = 0;
    bool widthChangeInProgress = false;
    // One bit per column whose text SetCellText changed; a view clears it
    // before a refresh to learn whether the column it sorts by may have moved.
    uint32_t textsChanged = 0;
    // One bit per column whose text the owner's search key holds.
    uint32_t searchColumns = 0;
    bool ascending = true;
    int sortColumn = 0;

    bool AttachTo(HWND dialog, int id);
    // Builds the columns from `table` with header texts firstText + i, and
    // moves the header out into the parent view.
    void InsertColumns(veyra::ColumnSetting* table, UINT firstText, int count);
    // Attaches the row image list and makes the header items owner-drawn.
    void SetImageList(HIMAGELIST list);
    // Hides or shows column i; true when it became visible.
    bool ToggleColumn(int i);
    // Recomputes `inView` of every column; returns the client rectangle.
    RECT UpdateColumnsInView();
    // headerHeight at the list's density: where the view puts the list's top.
    int HeaderBandHeight() const;
    // Every column's width, shown or kept for showing again, from one
    // density to another.
    void RescaleColumns(int fromDpi, int toDpi);
    // Deletes row i and, when it is expanded, the child rows below it.
    void DeleteRowWithChildren(int i);
    // Folds an expanded row: deletes the child rows below it and marks it
    // collapsed. Nothing for a row that is not expanded.
    void Collapse(int i);
    void SetCellText(int row, int column, const std::wstring& text);
    // Inserts a row owned by the list from now on; the row's index or -1.
    int InsertRow(int index, std::unique_ptr<ProcessRow> row, const std::wstring& text);
    ProcessRow* Row(int index) const { return reinterpret_cast<ProcessRow*>(ItemData(index)); }
    // Takes row `index` out of the list with its texts, without freeing it.
    HeldRow TakeRow(int index);
    // Puts a held row back at `index`; its new index or -1 (the row is then freed).
    int PutRow(int index, HeldRow held);
    // Puts the header band over the list's first row, following horizontal scrolling.
    void PlaceHeader();
    // Reopens the tree-view theme (theme changes).
    void ReopenTheme();

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    bool OnReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    // Deletes the child rows (kind 3) directly below row `i`.
    void DeleteChildRows(int i);
    bool OnHeaderNotify(NMHEADERW& nm, LRESULT& result);
    LRESULT OnCustomDraw(NMLVCUSTOMDRAW& cd);
    void PrePaint(HDC dc);
    void DrawRow(HDC dc, int row, bool selected);
    void DrawGlyph(HDC dc, const RECT& square, bool opened);
    RECT CellRect(int row, int column, bool label) const;
    // The horizontal edges of every column, measured on `row`.
    void MeasureColumns(int row);
    // Column `column`'s cell (or its label) on the row with `rowBounds`.
    RECT SpanRect(int column, const RECT& rowBounds, bool label) const;
    void SetHotRow(int row);
    void FreeAllRows();

    fw::Theme treeTheme_;
    bool trackingLeave_ = false;
    // Column edges shared by every row of the paint in progress (from the
    // pre-paint to the post-paint notification): each query is a message
    // through the subclassed list and its header, and a row has many cells.
    struct ColumnSpan {
        int width = 0;
        int left = 0, right = 0;
        int labelLeft = 0, labelRight = 0;
    };
    std::vector<ColumnSpan> spans_;
    bool spansForPaint_ = false;
    bool rowsDrawn_ = false;  // a paint has drawn a row
};
