// The Startup tab: the programs the machine starts at log-on, from the two
// Run keys of HKEY_LOCAL_MACHINE and the all-users Startup folder, with name,
// publisher, source and command line. A worker reads them once at set-up and
// hands the entries to the window thread; the list is not refreshed after
// that. Open file location, properties, online search and the jump to the
// registry entry act on the selected row.
#pragma once

#include "app/settings_record.h"
#include "controls/cool_list_ctrl.h"
#include "controls/empty_note.h"
#include "resource.h"
#include "views/startup/startup_logic.h"
#include "views/tab_view.h"

#include <memory>
#include <vector>

class CStartupView : public CTabView {
public:
    static constexpr int kColumnCount = 5;

    CStartupView();
    ~CStartupView() override;

    void Initialize() override;
    void OnDpiChanged(int oldDpi, int newDpi) override { list_.RescaleColumns(oldDpi, newDpi); }
    void ApplyFilter(const veyra::SearchFilter& filter) override;
    HWND FilteredList() const override { return list_.hwnd(); }

    CCoolListCtrl& list() { return list_; }
    // Whether the worker's entries have reached the list.
    bool filled() const { return filled_; }

protected:
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void Layout(int width, int height);
    void StartFilling();
    void OnEntries(std::unique_ptr<std::vector<veyra::StartupEntry>> entries);
    void AddEntry(veyra::StartupEntry entry);
    int InsertEntryRow(const veyra::StartupEntry& entry);
    // Lists the entries the filter matches, keeping `selected` selected.
    void ShowMatchingEntries(const veyra::StartupEntry* selected);
    const veyra::StartupEntry* SelectedEntry(int* rowOut = nullptr) const;
    void OnContextMenu();

    CCoolListCtrl list_;
    // Not part of the settings record and never saved.
    veyra::ColumnSetting columns_[kColumnCount] = {};
    // The rows point at these; they live as long as the view.
    std::vector<std::unique_ptr<veyra::StartupEntry>> entries_;
    std::vector<std::wstring> keys_;  // the search key of each entry
    veyra::SearchFilter filter_;
    CEmptyNote emptyNote_;
    bool filled_ = false;
};
