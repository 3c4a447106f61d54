// The process history window: the last hour's processor graph with the
// memory line, where a click picks a moment and a drag a span, and the list
// of every process that ran within the span, live and ended. Modeless, one at
// a time; it reads the store of the history recorder and keeps nothing else.
#pragma once

#include "framework/controls.h"
#include "framework/dialog.h"
#include "framework/handles.h"
#include "procinfo/process_history.h"
#include "views/history/history_rows.h"

#include <functional>
#include <vector>

// The graph: paints the kept hour and turns the pointer into spans; a
// double-click gives the whole hour back.
class CHistoryGraph : public fw::CustomWindow {
public:
    static constexpr wchar_t kClassName[] = L"VeyraHistoryGraph";
    // Called with each span the pointer picks, while it moves and when it lets go.
    std::function<void(const veyra::HistorySpan&)> onPick;

    bool Create(HWND parent, int id);
    void SetSpan(const veyra::HistorySpan& span);
    veyra::HistoryAxis Axis() const;

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void Draw(HDC dc, int width, int height) const;
    veyra::HistorySpan span_;
    bool dragging_ = false;
    int pressX_ = 0;
    uint64_t pressIndex_ = 0;
};

class CHistoryDlg : public fw::Dialog {
public:
    using GoToDetails = std::function<void(uint32_t pid)>;
    // Opens the window, or brings the open one to the front.
    static void Show(HWND owner, GoToDetails goToDetails);

protected:
    bool OnInitDialog() override;
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    void OnCancel() override { EndDialog(IDCANCEL); }
    void OnOK() override {}
    void OnFinalDestroy() override;

private:
    CHistoryDlg();
    void Layout();
    void OnTimer();
    void OnPick(const veyra::HistorySpan& span);
    void Refill();
    void ShowSpanText();
    void ShowSortArrow();
    bool OnListNotify(NMHDR& hdr, LRESULT& result);
    void OnRowMenu(POINT screen);
    std::wstring CellText(const veyra::ProcessHistory::SpanRow& row, int column) const;
    std::wstring RowText(const veyra::ProcessHistory::SpanRow& row) const;
    void CopyText(const std::wstring& text);
    int SelectedIndex() const;

    static CHistoryDlg* open_;
    GoToDetails goToDetails_;
    CHistoryGraph graph_;
    fw::ListViewCtrl list_;
    veyra::HistorySpan span_;
    uint64_t seenCount_ = 0;
    std::vector<veyra::ProcessHistory::SpanRow> rows_;
    uint64_t selectedId_ = 0;
    int sortColumn_ = veyra::kHistoryCpu;
    bool sortDescending_ = true;
    std::vector<std::wstring>
        cellBuffer_;  // texts handed to the list stay alive until the next ask
};
