// The main window's command table, and the main menu's commands that belong
// to no view: run new task, save screenshot, settings, About, expand and
// collapse all.
#include "app/veyra_app.h"
#include "framework/handles.h"
#include "mainwnd/about_dlg.h"
#include "mainwnd/menu_logic.h"
#include "app/messages.h"
#include "mainwnd/update_speed.h"
#include "mainwnd/veyra_dlg.h"
#include "views/details/details_view.h"
#include "views/history/history_dlg.h"
#include "views/processes/processes_view.h"
#include "views/tab_view.h"
#include "resource.h"

#include <commdlg.h>

#include <ctime>
#include <vector>

namespace {

// The shell's Run dialog, exported from shell32 by number only.
using RunFileDialogFn = void(WINAPI*)(HWND owner, HICON icon, LPCWSTR directory, LPCWSTR title,
                                      LPCWSTR description, UINT flags);
constexpr WORD kRunFileDialogOrdinal = 61;

// Selects and shows the Details row of `pid`, for the history window's
// "转到详细信息"; nothing when the process has no row.
bool FindEncoder(const wchar_t* mimeType, CLSID& clsid) {
    UINT count = 0, bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
    std::vector<BYTE> buffer(bytes);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, bytes, encoders) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (encoders[i].MimeType && ::lstrcmpW(encoders[i].MimeType, mimeType) == 0) {
            clsid = encoders[i].Clsid;
            return true;
        }
    }
    return false;
}

// The window with its frame, as it is on the screen, into a PNG file.
bool SaveWindowPicture(HWND hwnd, const std::wstring& path) {
    RECT r{};
    if (!::GetWindowRect(hwnd, &r)) return false;
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return false;
    fw::WindowDc windowDc(hwnd, /*wholeWindow=*/true);
    if (!windowDc.get()) return false;
    fw::UniqueMemoryDc memory(::CreateCompatibleDC(windowDc.get()));
    fw::UniqueBitmap bitmap(::CreateCompatibleBitmap(windowDc.get(), width, height));
    if (!memory || !bitmap) return false;
    {
        fw::SelectGuard select(memory.get(), bitmap.get());
        if (!::BitBlt(memory.get(), 0, 0, width, height, windowDc.get(), 0, 0, SRCCOPY))
            return false;
    }
    // Without a PNG encoder the save fails on the empty identifier.
    CLSID png{};
    FindEncoder(L"image/png", png);
    Gdiplus::Bitmap image(bitmap.get(), nullptr);
    return image.GetLastStatus() == Gdiplus::Ok &&
           image.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

}  // namespace

// Every command of the main menu, the icon's menu and the compact list's
// menu, each with the update handler that marks or greys its item.
void CVeyraDlg::RegisterCommands() {
    CVeyraApp& app = theApp();
    veyra::SettingsRecord& s = app.settings;
    for (UINT id = veyra::kSpeedCommandFirst; id <= veyra::kSpeedCommandLast; ++id) {
        OnCommand(id, [this, id] { OnSpeedCommand(id); });
        OnUpdateCommand(id, [&s](fw::CmdUi& ui) {
            if (veyra::CommandForInterval(s.updateInterval) == static_cast<int>(ui.id()))
                ui.SetRadio(veyra::kSpeedCommandFirst, veyra::kSpeedCommandLast);
        });
    }
    OnCommand(ID_VIEW_REFRESH, [this] { OnRefreshNow(); });
    // No close processing: live widths and a moved rectangle stay unsaved.
    OnCommand(ID_FILE_EXIT, [this] { EndDialog(IDOK); });

    OnCommand(ID_OPTIONS_TOPMOST, [this, &s] {
        s.alwaysOnTop = !s.alwaysOnTop;
        ApplyTopmost();
    });
    OnUpdateCommand(ID_OPTIONS_TOPMOST, [&s](fw::CmdUi& ui) { ui.SetCheck(s.alwaysOnTop); });
    OnCommand(ID_OPTIONS_MINIMIZE_ON_USE, [&s] { s.minimizeOnUse = !s.minimizeOnUse; });
    OnUpdateCommand(ID_OPTIONS_MINIMIZE_ON_USE, [&s](fw::CmdUi& ui) { ui.SetCheck(s.minimizeOnUse); });
    OnCommand(ID_OPTIONS_HIDE_WHEN_MINIMIZED, [&s] { s.hideWhenMinimized = !s.hideWhenMinimized; });
    OnUpdateCommand(ID_OPTIONS_HIDE_WHEN_MINIMIZED, [&s](fw::CmdUi& ui) { ui.SetCheck(s.hideWhenMinimized); });
    OnCommand(ID_NOTIFY_RESTORE, [this] { CTrayIcon::RestoreWindow(hwnd_); });

    OnCommand(ID_VIEW_GROUP, [this, &s] {
        if (s.selectedTab == kTabProcesses) processes_->GroupByType();
    });
    OnUpdateCommand(ID_VIEW_GROUP, [&s](fw::CmdUi& ui) {
        ui.Enable(s.selectedTab == kTabProcesses);
        ui.SetCheck(s.groupByType != 0);
    });
    OnCommand(ID_VIEW_HISTORY, [this] {
        CHistoryDlg::Show(hwnd_, [this](uint32_t pid) {
            if (::IsIconic(hwnd_) || !::IsWindowVisible(hwnd_)) ::ShowWindow(hwnd_, SW_RESTORE);
            ::SetForegroundWindow(hwnd_);
            if (details_) details_->ShowProcess(pid);
        });
    });
    OnCommand(ID_VIEW_EXPAND_ALL, [this] { OnExpandAll(true); });
    OnCommand(ID_VIEW_COLLAPSE_ALL, [this] { OnExpandAll(false); });
    auto groupsTab = [&s](fw::CmdUi& ui) {
        ui.Enable(s.selectedTab == kTabProcesses || s.selectedTab == kTabUsers);
    };
    OnUpdateCommand(ID_VIEW_EXPAND_ALL, groupsTab);
    OnUpdateCommand(ID_VIEW_COLLAPSE_ALL, groupsTab);

    OnCommand(ID_FILE_SAVE, [this] {
        if (details_) ::PostMessageW(details_->hwnd(), WM_COMMAND, ID_FILE_SAVE, 0);
    });
    OnCommand(ID_FILE_RUN, [this] { OnRunNewTask(); });
    OnCommand(ID_FILE_SCREENSHOT, [this] { OnSaveScreenshot(); });
    OnCommand(ID_OPTIONS_SETTINGS, [this] { OnSettings(); });
    OnCommand(ID_HELP_ABOUT, [this] { OnAbout(); });
    taskList_.RegisterCommands(*this);
}

void CVeyraDlg::OnSpeedCommand(UINT id) {
    CVeyraApp& app = theApp();
    const auto speed = veyra::SpeedForCommand(static_cast<int>(id));
    ::KillTimer(hwnd_, veyra::kTimerRefresh);
    app.settings.updateInterval = speed->interval;
    if (speed->periodMs == 0) return;  // paused
    ::SetTimer(hwnd_, veyra::kTimerRefresh, speed->periodMs, nullptr);
    SetSpanLabels();
    ResyncUptime();
}

void CVeyraDlg::OnRefreshNow() {
    if (details_) ::PostMessageW(details_->hwnd(), veyra::kMsgFullRefresh, 0, 0);
    if (processes_) processes_->RefreshNow();
}

void CVeyraDlg::OnRunNewTask() {
    wchar_t systemDir[MAX_PATH] = {};
    ::GetSystemDirectoryW(systemDir, MAX_PATH);
    fw::UniqueModule shell(::LoadLibraryW(L"shell32.dll"));
    if (!shell) return;
    const auto run = reinterpret_cast<RunFileDialogFn>(reinterpret_cast<void*>(
        ::GetProcAddress(shell.get(), MAKEINTRESOURCEA(kRunFileDialogOrdinal))));
    if (run) run(hwnd_, nullptr, systemDir, nullptr, nullptr, 0);
}

void CVeyraDlg::OnSaveScreenshot() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_s(&local, &now);
    std::wstring file = veyra::ScreenshotFileName(local);
    file.resize(std::max<size_t>(file.size() + 1, MAX_PATH), L'\0');

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = nullptr;
    ofn.lpstrFilter = L"PNG File (*.PNG)\0*.PNG\0\0";
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrDefExt = L"PNG";
    // An existing picture is replaced only when the user says so.
    ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_CREATEPROMPT | OFN_OVERWRITEPROMPT;
    if (!::GetSaveFileNameW(&ofn)) return;
    const std::wstring path(file.c_str());

    ::BringWindowToTop(hwnd_);
    ::ShowWindow(hwnd_, SW_RESTORE);
    ::SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(hwnd_);
    // Where the file dialog was, the window has not painted itself again yet.
    ::RedrawWindow(hwnd_, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    SaveWindowPicture(hwnd_, path);
    ::SetWindowPos(hwnd_, theApp().settings.alwaysOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0,
                   0, SWP_NOMOVE | SWP_NOSIZE);
}

void CVeyraDlg::OnSettings() {
    // Only the copy beside the settings file, never one found on a search path.
    const std::wstring& settings = theApp().settingsPath;
    const size_t slash = settings.find_last_of(L'\\');
    if (slash == std::wstring::npos) return;
    const std::wstring path = settings.substr(0, slash) + L"\\VeyraConf.exe";
    // A missing program is no error the user has to close: the command just does nothing.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.hwnd = hwnd_;
    info.lpVerb = L"open";
    info.lpFile = path.c_str();
    info.lpParameters = L"";
    info.lpDirectory = L"";
    info.nShow = SW_SHOW;
    ::ShellExecuteExW(&info);
}

void CVeyraDlg::OnAbout() {
    CAboutDlg about;
    about.DoModal(hwnd_);
}

void CVeyraDlg::OnExpandAll(bool expand) {
    const int tab = theApp().settings.selectedTab;
    if (tab != kTabProcesses && tab != kTabUsers) return;
    if (CTabView* view = ViewOfTab(tab)) view->ExpandAll(expand);
}
