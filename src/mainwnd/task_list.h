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
#include <memory>

#include <string>
#include <vector>

class ProcessTable;

class CTaskList : public fw::ListViewCtrl {
public:
    static constexpr int kRowHeight = 28;
    int hotRow = -1;
    // False while a refresh rearranges the rows, so additions do not sort.
    bool compactSortEnabled = true;
    // Called once, after the first row has been drawn.
    std::function<void()> onFirstRowsDrawn;

    // The text a task is listed under: its image's description, or its name
    // without the extension.
    static std::wstring TaskText(const CProcessRecord& record, const std::wstring& description);

    // Styles and columns, once the control is attached.
    void SetUp();
    // The row menu's commands, run on the selected row, in the command table
    // of `owner`, which owns the menu.
    void RegisterCommands(fw::Window& owner);
    void RunCommand(UINT id);
    // The name column takes the list's width, less the scroll bar's when
    // the rows do not fit.
    void FitColumns();
    // Fills the list anew with the apps of `table`; the descriptions are read
    // off the window thread.
    void StartFill(ProcessTable& table);
    // A process that just got a visible window (message 1131).
    void AddApp(RecordRef record);
    // A sampling pass ended: the order and the icons may have changed.
    void OnSamplingDone();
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
    struct FilledTask;
    void OnFilled(std::unique_ptr<std::vector<FilledTask>> tasks);
    void ShowMenu();
    void SwitchTo(const CProcessRecord& record);
    void DrawRow(const DRAWITEMSTRUCT& dis);
    CProcessRecord* RecordAt(int row) const;
    bool trackingLeave_ = false;
    bool shownOnce_ = false;  // the first rows were painted at once
};
