// The main window of Veyra: tab strip, the six tab views, the compact list,
// the fewer/more-details button, the refresh timer, the notification icon and
// the main menu.
#pragma once

#include "controls/quelt_btn.h"
#include "controls/tab_ctrl.h"
#include "framework/dialog.h"
#include "framework/handles.h"
#include "mainwnd/task_list.h"
#include "views/tray_logic.h"
#include "procinfo/process_record.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

class CTabView;
class CProcessesView;
class CPerformanceView;
class CDetailsView;
class CServicesView;
class CStartupView;
class CUsersView;

class CVeyraDlg : public fw::Dialog {
public:
    enum Tab { kTabProcesses, kTabPerformance, kTabUsers, kTabDetails, kTabServices, kTabStartup };
    static constexpr int kTabCount = 6;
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
    void CreateViews();
    void RegisterUpdateHandlers();
    void OnCommand(UINT id);
    void OnSize(UINT type);
    void OnTimer(UINT_PTR id);
    void OnPaint();
    void OnClose();
    void OnTabChange();
    void OnSpeedCommand(UINT id);
    void OnRefreshNow();
    void OnThemeRefresh();
    void OnDpiChanged(int dpi, const RECT& suggested);
    void OnReloadColors();
    void OnToggleSummaryView(WPARAM sender);
    void OnProcessEnded(RecordRef record);
    void OnAppAdded(RecordRef record);
    void StartCompactFill();
    // Views the first picture does not need are made right after it.
    bool DeferInitialize(CTabView* view);
    bool NeedsDeferredViews(UINT msg, WPARAM wp) const;
    void InitDeferredViews();
    void OnCompactFilled(LPARAM tasks);
    void OnTaskListCommand(UINT id);
    // File, Options and Help commands that belong to no view (menu_commands.cpp).
    void OnRunNewTask();
    void OnSaveScreenshot();
    void OnSettings();
    void OnAbout();
    void OnExpandAll(bool expand);
    bool OnTaskListNotify(NMHDR& hdr);
    void Layout();
    void ResyncUptime();
    void SetSpanLabels();
    void CheckHungWindows();
    void MoveToModeRect();
    void ApplyTopmost();
    void UpdateTrayIcon(DWORD operation);
    void OnTrayMessage(LPARAM mouseMessage);
    void StoreWindowRect();
    bool FullModeShown() const;

    CMyTabCtrl tab_;
    CQueltBtn toggle_;
    CTaskList taskList_;
    std::unique_ptr<CProcessesView> processes_;
    std::unique_ptr<CPerformanceView> performance_;
    std::unique_ptr<CDetailsView> details_;
    std::unique_ptr<CServicesView> services_;
    std::unique_ptr<CStartupView> startup_;
    std::unique_ptr<CUsersView> users_;
    std::array<CTabView*, kTabCount> tabs_{};

    HMENU mainMenu_ = nullptr;
    fw::UniqueIcon smallIcon_;
    NOTIFYICONDATAW tray_{};
    // The picture the notification icon last showed; none until a call
    // succeeded. An unchanged icon is not sent to the shell again.
    std::optional<veyra::TrayPixels> trayShown_;
    // The tip the shell last took. The tip follows the load on every tick, and
    // travels alone when the picture is unchanged.
    std::wstring trayTipShown_;
    // The icon's bitmaps, made once: each new picture is written into the
    // colour bitmap's bits, and only the icon made from them is new.
    fw::UniqueBitmap trayColor_;
    fw::UniqueBitmap trayMask_;
    uint32_t* trayBits_ = nullptr;
    UINT taskbarCreatedMessage_ = 0;
    bool summaryOpen_ = false;
    // The window the graph summary view replaced, given back when it ends.
    RECT summaryRestoreRect_{};
    bool firstPaint_ = true;
    int dpi_ = 0;  // the density of the monitor the window was last laid out for
    bool initialized_ = false;
    std::vector<CTabView*> deferredViews_;
    int compactSortEnabled_ = 1;
};
