// The main window of Veyra: tab strip, the six tab views, the compact list,
// the fewer/more-details button, the refresh timer, the notification icon and
// the main menu.
#pragma once

#include "controls/quelt_btn.h"
#include "controls/tab_ctrl.h"
#include "framework/dialog.h"
#include "framework/handles.h"
#include "mainwnd/search_host.h"
#include "mainwnd/task_list.h"
#include "mainwnd/tray_icon.h"
#include "procinfo/process_record.h"
#include "views/tab_view.h"

#include <array>
#include <memory>
#include <vector>

class CAdminCommands;
class CProcessesView;
class CPerformanceView;
class CDetailsView;
class CServicesView;
class CStartupView;
class CUsersView;

class CVeyraDlg : public fw::Dialog {
public:
    using enum CTabView::Tab;
    static constexpr int kTabCount = CTabView::kTabCount;
    static constexpr UINT kAboutSysCommand = 16;

    CVeyraDlg();
    ~CVeyraDlg() override;

    void EnterCompactMode(bool resize);
    void EnterFullMode(bool resize);
    CTabView* ViewOfTab(int tab) const { return tabs_[static_cast<size_t>(tab)]; }

protected:
    bool OnInitDialog() override;
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    bool PreTranslateMessage(MSG& msg) override;
    // Enter and Esc do not end the task manager; Exit and closing do.
    void OnOK() override {}
    void OnCancel() override {}

private:
    // Start-up, in this order.
    void CreateViews();
    void SetUpFrame();
    void StartTrayIcon();
    void SetUpToggleButton();
    void MakeFallbackIcon();
    void InsertTabs();
    void RegisterCommands();
    void WireViews();
    void ShowFirstTab();
    void ReadMachineFacts();
    void StartInSavedMode();

    // Messages.
    void OnSize(UINT type);
    void OnTimer(UINT_PTR id);
    void OnPaint();
    void OnFirstPaint();
    void OnClose();
    // The column widths and the window's place, with the rest of the settings, into the file.
    void SaveLiveSettings();
    void OnDestroy();
    void OnSwitchMode();
    void ShowTab(int tab);
    void OnTabChange();
    void OnSpeedCommand(UINT id);
    void OnRefreshNow();
    void OnThemeRefresh();
    void OnDpiChanged(int dpi, const RECT& suggested);
    void OnReloadColors();
    void OnToggleSummaryView(WPARAM sender);
    void OnProcessEnded(RecordRef record);
    // Views the first picture does not need are made right after it.
    bool DeferInitialize(CTabView* view);
    bool NeedsDeferredViews(UINT msg, WPARAM wp) const;
    void InitDeferredViews();
    // File, Options and Help commands that belong to no view (menu_commands.cpp).
    void OnRunNewTask();
    void OnSaveScreenshot();
    void OnSettings();
    void OnAbout();
    void OnExpandAll(bool expand);

    void Layout();
    void ResyncUptime();
    void SetSpanLabels();
    void CheckHungWindows();
    void MoveToModeRect();
    void ApplyTopmost();
    // The newest processor load the notification icon draws; null before the
    // performance page has its graph.
    const float* CpuHistory() const;
    void StoreWindowRect();
    bool FullModeShown() const;

    CMyTabCtrl tab_;
    CSearchHost search_;
    CTabView* SelectedView() const;
    CQueltBtn toggle_;
    CTaskList taskList_;
    CTrayIcon tray_;
    std::unique_ptr<CProcessesView> processes_;
    std::unique_ptr<CPerformanceView> performance_;
    std::unique_ptr<CDetailsView> details_;
    std::unique_ptr<CServicesView> services_;
    std::unique_ptr<CStartupView> startup_;
    std::unique_ptr<CUsersView> users_;
    std::array<CTabView*, kTabCount> tabs_{};
    std::unique_ptr<CAdminCommands> adminCommands_;

    HMENU mainMenu_ = nullptr;
    fw::UniqueIcon smallIcon_;
    // The window the graph summary view replaced, given back when it ends.
    RECT summaryRestoreRect_{};
    bool firstPaint_ = true;
    bool nudging_ = false;  // the first paint's own resize is no place the user chose
    int dpi_ = 0;  // the density of the monitor the window was last laid out for
    bool initialized_ = false;
    std::vector<CTabView*> deferredViews_;
};
