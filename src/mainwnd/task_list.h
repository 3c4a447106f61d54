// The compact task list: one row per process that owns a visible top-level
// window, shown instead of the tabs in compact mode.
//
// Every row holds a reference to its process record (taken when the row is
// inserted, dropped when the list deletes the row), so a row never points at
// a freed record.
#pragma once

#include "framework/controls.h"
#include "procinfo/process_record.h"

#include <functional>
#include <string>
#include <vector>

class ProcessTable;

class CTaskList : public fw::ListViewCtrl {
public:
    static constexpr int kRowHeight = 28;
    int hotRow = -1;
    // False while a refresh rearranges the rows, so additions do not sort.
    bool sortEnabled = true;
    // Called once, after the first row has been drawn.
    std::function<void()> onFirstRowsDrawn;

    // The text a task is listed under: its image's description, or its name
    // without the extension.
    static std::wstring TaskText(const CProcessRecord& record, const std::wstring& description);

    void AddTask(const RecordRef& record, const std::wstring& text);
    // The first time the list has rows on a visible window, paints the window
    // now rather than once its queue has run dry.
    void PaintFirstRowsNow();
    // Removes the first row of the record's process.
    void RemoveTask(uint32_t pid);
    void SortTasks();
    void RefreshIcons();
    // Keeps a row exactly while its process owns a visible top-level window
    // that is not a tool window; processes that just got one and are in
    // `table` are posted to `owner` as new apps.
    void Refresh(const ProcessTable& table, HWND owner);
    // The hung-window status of every row of a process ("" when responding).
    void SetStatus(uint32_t pid, const std::wstring& text);
    RecordRef SelectedRecord() const;
    std::wstring SelectedText() const;

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    bool OnReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void DrawRow(const DRAWITEMSTRUCT& dis);
    CProcessRecord* RecordAt(int row) const;
    bool trackingLeave_ = false;
    bool shownOnce_ = false;  // the first rows were painted at once
};
