// The application object of Veyra: everything the windows share (settings,
// icons, image lists, fonts, colours, theme handles) and the start-up and
// exit sequence around the main dialog.
#pragma once

#include "app/settings_record.h"
#include "app/system_load.h"
#include "app/uptime_clock.h"
#include "framework/app.h"
#include "framework/com.h"
#include "framework/handles.h"
#include "framework/icon_cache.h"
#include "framework/theme.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace veyra {
struct ListedProcess;
}

using GetProcessDepPolicyFn = BOOL(WINAPI*)(HANDLE, LPDWORD, PBOOL);

class CVeyraApp : public fw::Application {
public:
    // `runMainDialog` is the program's main window, run at the end of a
    // successful start-up until the program closes; an object made without
    // one holds the shared state alone.
    explicit CVeyraApp(std::function<void()> runMainDialog = {});
    ~CVeyraApp() override;

    // The persistent record; the views keep pointers into its column arrays
    // for the whole run, so it lives inline here and never moves.
    veyra::SettingsRecord settings{};
    std::wstring settingsPath;
    HWND mainWindow = nullptr;

    HICON largeProgramIcon = nullptr;
    HIMAGELIST systemImageList = nullptr;  // the shell's, shared: never destroyed
    int serviceHostIconIndex = -1;         // icon 148, appended to systemImageList
    CIconCache systemIcons;                // draws systemImageList's icons, window thread only
    fw::UniqueImageList fallbackIconList;
    HBRUSH windowBrush = nullptr;
    fw::UniqueFont uiFont;
    fw::Theme listViewTheme;
    int themeActive = 0;
    COLORREF windowColor = 0, windowTextColor = 0, linkColor = 0, groupHeaderTextColor = 0,
             grayTextColor = 0, windowFrameColor = 0;
    GetProcessDepPolicyFn getProcessDepPolicy = nullptr;
    uint32_t ownProcessId = 0;
    veyra::SystemLoadSummary systemLoad;
    veyra::UptimeClock uptime;

    // Shared state of the main window, read by views and workers.
    int windowState = 0;  // 0 normal, 1 maximised, 2 minimised
    HWND currentView = nullptr;
    int viewTop = 0;
    HWND toggleButton = nullptr;
    HWND tabControl = nullptr;
    int summaryView = 0;
    int performanceReady = 0;
    // Hands a process list read for a tick to the process pass, which then
    // reads none of its own; empty while there is no pass to take it.
    std::function<void(std::shared_ptr<const std::vector<veyra::ListedProcess>>)> offerProcessList;
    // Every top-level window now reported as not responding, with its process.
    std::map<HWND, DWORD> hungWindows;

    void LoadSystemColors();
    // The 17-pixel interface font at `dpi`; made again when the main window
    // moves to a monitor of another density.
    void MakeUiFont(int dpi);
    // A new font like uiFont at `dpi`, for a window that may sit on another
    // monitor than the main window; the caller owns it.
    static HFONT CreateUiFont(int dpi);
    bool IsAnotherInstanceRunning();
    // The full load of the settings file, followed by the memory totals.
    void LoadSettings();
    // The colour-only reload asked for by the preferences program.
    bool ReloadColors();
    void SaveSettings();
    // A start-up text (strings 200-250), loaded once.
    const std::wstring& Text(UINT id);
    // Waits until the system image list (prepared on a worker from start-up
    // on, while the main window is made) is in systemImageList; the window
    // thread calls it before its first use.
    void WaitForSystemImageList();

protected:
    bool InitInstance() override;
    int ExitInstance() override;

private:
    void ComputeMemoryTotals();
    void PrepareSystemImageList();

    std::function<void()> runMainDialog_;
    std::unique_ptr<fw::ComApartment> com_;
    std::thread imageListWorker_;
    std::unique_ptr<fw::GdiplusSession> gdiplus_;
    fw::UniqueHandle instanceSemaphore_;
    fw::UniqueBrush ownWindowBrush_;
    std::map<UINT, std::wstring> texts_;
};

CVeyraApp& theApp();
