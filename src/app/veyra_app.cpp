/*
 * Takes the program from start-up through its main dialog to shutdown, filling the state the
 * windows share on the way. InitInstance works in dependency order: the settings path before the
 * settings, the theme state before the colours, and the settings before the instance check. It
 * runs the dialog itself and returns false either way. Meanwhile a worker thread fills
 * systemImageList and serviceHostIconIndex, and both must be left alone until
 * WaitForSystemImageList has joined it. ExitInstance saves the settings before it closes COM and
 * GDI+.
 */
#include "app/veyra_app.h"

#include "app/elevation.h"
#include "framework/access_gate.h"
#include "framework/dpi.h"
#include "framework/file_io.h"
#include "framework/resources.h"
#include "framework/window.h"
#include "resource.h"

#include <shlobj.h>

namespace {

const wchar_t kInstanceName[] = L"QUELT_VEYRA_001";
const wchar_t kProgramTitle[] = L"Quelt Task Manager";
constexpr int kDebugPrivilege = 20;

void ShowWhoops() { ::MessageBoxW(nullptr, L"whoops!", kProgramTitle, MB_OK); }

LONG WINAPI UnhandledException(EXCEPTION_POINTERS*) {
    ShowWhoops();
    // From a top-level filter this ends the process without the system's own error dialog.
    return EXCEPTION_EXECUTE_HANDLER;
}

// A C++ exception stopped at a window procedure ends the program the same way
// as any other unhandled exception.
void FatalException() {
    ShowWhoops();
    ::ExitProcess(3);
}

// Finds functions in modules that are already loaded and loads none itself. The result is null
// when the module or the export is missing, so callers test it before the call.
template <typename Fn>
Fn Resolve(const wchar_t* module, const char* name) {
    HMODULE m = ::GetModuleHandleW(module);
    return m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(m, name))) : nullptr;
}

void EnableDebugPrivilege() {
    using RtlAdjustPrivilegeFn = LONG(NTAPI*)(ULONG, BOOLEAN, BOOLEAN, PBOOLEAN);
    if (auto adjust = Resolve<RtlAdjustPrivilegeFn>(L"ntdll.dll", "RtlAdjustPrivilege")) {
        BOOLEAN was = FALSE;
        adjust(kDebugPrivilege, TRUE, FALSE, &was);  // process token; failure is harmless
    }
}

// Start-up texts by range: 200-214, 220-228, 230-233, 236, 237, 240, 242, 246, 247, 250.
bool IsStartupText(UINT id) {
    return (id >= 200 && id <= 214) || (id >= 220 && id <= 228) || (id >= 230 && id <= 233) ||
           id == 236 || id == 237 || id == 240 || id == 242 || id == 246 || id == 247 || id == 250;
}

}  // namespace

// The cast is unchecked: it holds only while the current application object is a CVeyraApp.
CVeyraApp& theApp() { return *static_cast<CVeyraApp*>(fw::Application::Current()); }

CVeyraApp::CVeyraApp(std::function<void()> runMainDialog) : runMainDialog_(std::move(runMainDialog)) {}
CVeyraApp::~CVeyraApp() = default;

// References handed out stay valid for the life of the object, because map nodes do not move and
// no entry is erased.
const std::wstring& CVeyraApp::Text(UINT id) {
    auto it = texts_.find(id);
    if (it == texts_.end()) it = texts_.emplace(id, fw::LoadStr(id)).first;
    return it->second;
}

bool CVeyraApp::InitInstance() {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&icc);
    com_ = std::make_unique<fw::ComApartment>();

    ::SetUnhandledExceptionFilter(UnhandledException);
    fw::SetFatalHandler(FatalException);

    wchar_t exePath[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, exePath, MAX_PATH);
    ::ExtractIconExW(exePath, 0, &largeProgramIcon, nullptr, 1);
    std::wstring folder = exePath;
    // The cut takes the last backslash too, and the next line puts it back: C:\Tools\Veyra.exe
    // becomes C:\Tools, then C:\Tools\Veyra.CFG.
    folder.erase(folder.find_last_of(L'\\') == std::wstring::npos ? 0 : folder.find_last_of(L'\\'));
    settingsPath = folder + L"\\Veyra.CFG";

    for (UINT id = 200; id <= 250; ++id)
        if (IsStartupText(id)) Text(id);

    EnableDebugPrivilege();
    LoadSettings();
    listViewTheme.Open(nullptr, L"Explorer::ListView");
    // The shell builds its image list in well over 50 ms under Wine; nothing
    // reads it before the main window's icons, so it is made meanwhile.
    imageListWorker_ = std::thread([this] { PrepareSystemImageList(); });
    getProcessDepPolicy = Resolve<GetProcessDepPolicyFn>(L"kernel32.dll", "GetProcessDEPPolicy");
    // Must precede LoadSystemColors, which chooses between theme and plain colours by this flag.
    themeActive = ::IsThemeActive() ? 1 : 0;
    gdiplus_ = std::make_unique<fw::GdiplusSession>();
    LoadSystemColors();

    ownProcessId = ::GetCurrentProcessId();
    if (fw::UniqueHandle self{fw::OpenProcessWith(PROCESS_SET_INFORMATION, ownProcessId)})
        ::SetPriorityClass(self.get(), HIGH_PRIORITY_CLASS);

    uptime = {};
    MakeUiFont(fw::SystemDpi());

    if (settings.singleInstance && IsAnotherInstanceRunning()) {
        WaitForSystemImageList();
        return false;
    }

    if (runMainDialog_) runMainDialog_();
    WaitForSystemImageList();
    return false;
}

// Destroying a thread that is still joinable would terminate the program, so every way out of
// start-up passes here. After the first join the call does nothing, which lets several places make
// it.
void CVeyraApp::WaitForSystemImageList() {
    if (imageListWorker_.joinable()) imageListWorker_.join();
}

int CVeyraApp::ExitInstance() {
    WaitForSystemImageList();
    SaveSettings();
    if (com_) com_->Uninitialize();
    if (gdiplus_) gdiplus_->Shutdown();
    return fw::Application::ExitInstance();
}

void CVeyraApp::PrepareSystemImageList() {
    wchar_t windowsDir[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windowsDir, MAX_PATH);
    SHFILEINFOW info{};
    // With SHGFI_SYSICONINDEX the return value is the shell's image list itself; the Windows
    // folder merely serves as a path to ask about.
    systemImageList = reinterpret_cast<HIMAGELIST>(::SHGetFileInfoW(
        windowsDir, 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_ICON | SHGFI_SMALLICON));
    // SHGFI_ICON also hands over an icon that the caller must destroy, unlike the list.
    if (info.hIcon) ::DestroyIcon(info.hIcon);
    if (!systemImageList) return;
    // The shell's small icons follow the system's density (24 pixels at 150 %).
    const int side = fw::ImageListIconHeight(systemImageList);
    HICON serviceHost = static_cast<HICON>(::LoadImageW(ResourceInstance(), MAKEINTRESOURCEW(IDI_SERVICE_HOST),
                                                        IMAGE_ICON, side, side, 0));
    if (serviceHost) {
        // Index -1 appends. The list keeps its own copy, so the icon can be destroyed afterwards,
        // and a failure returns -1, the field's initial value.
        serviceHostIconIndex = ::ImageList_ReplaceIcon(systemImageList, -1, serviceHost);
        ::DestroyIcon(serviceHost);
    }
}

HFONT CVeyraApp::CreateUiFont(int dpi) {
    // A positive height asks for the height of the whole character cell; a negative one would
    // measure the characters alone.
    return ::CreateFontW(veyra::ScaleToDpi(17, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS,
                         fw::LoadStr(IDS_UI_FONT).c_str());
}

void CVeyraApp::MakeUiFont(int dpi) { uiFont.reset(CreateUiFont(dpi)); }

void CVeyraApp::LoadSystemColors() {
    windowColor = ::GetSysColor(COLOR_WINDOW);
    windowTextColor = ::GetSysColor(COLOR_WINDOWTEXT);
    windowFrameColor = ::GetSysColor(COLOR_WINDOWFRAME);
    grayTextColor = ::GetSysColor(COLOR_GRAYTEXT);
    // Without a readable theme both take their non-themed values.
    if (!themeActive || !fw::ReadThemeColor(L"TEXTSTYLE", TEXT_HYPERLINKTEXT, TS_HYPERLINK_NORMAL,
                                            TMT_TEXTCOLOR, linkColor))
        linkColor = windowColor;
    // If the theme has no such colour, groupHeaderTextColor keeps its previous value.
    if (themeActive) {
        COLORREF c;
        if (fw::ReadThemeColor(L"EXPLORERBAR", EBP_NORMALGROUPBACKGROUND, 0, TMT_TEXTCOLOR, c))
            groupHeaderTextColor = c;
    }
    // The first call makes a brush from windowColor, which ownWindowBrush_ owns while windowBrush
    // borrows it. A later call releases that brush and switches to the system's, which must not be
    // deleted.
    if (!windowBrush) {
        ownWindowBrush_.reset(::CreateSolidBrush(windowColor));
        windowBrush = ownWindowBrush_.get();
    } else {
        ownWindowBrush_.reset();
        windowBrush = ::GetSysColorBrush(COLOR_WINDOW);
    }
}

bool CVeyraApp::IsAnotherInstanceRunning() {
    veyra::InstanceSemaphoreSecurity security;
    // CreateSemaphoreW also succeeds when the name exists and tells so through GetLastError alone,
    // so no other system call may come between a successful creation and that check.
    instanceSemaphore_.reset(::CreateSemaphoreW(security.attributes(), 1, 1, kInstanceName));
    if (!instanceSemaphore_) {
        ::MessageBoxW(nullptr, L"Error: CreateSemaphore()", nullptr, MB_OK);
        // A failed creation counts as a running instance, so this start ends after the message.
        return true;
    }
    // A copy started to take over from the running window keeps the semaphore for the
    // instances after it and does not hand over to the window it replaces.
    if (::GetLastError() != ERROR_ALREADY_EXISTS || veyra::StartedToTakeOver()) return false;
    // Releases this copy's hold on the name, which lasts only as long as some handle to it is
    // open.
    instanceSemaphore_.reset();
    for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); ::IsWindow(w);
         w = ::GetWindow(w, GW_HWNDNEXT)) {
        // The running window is recognised by a property with the instance name, not by its title
        // or class.
        if (!::GetPropW(w, kInstanceName)) continue;
        if (::IsIconic(w)) ::ShowWindow(w, SW_RESTORE);
        ::SetForegroundWindow(w);
        return true;
    }
    // The name was taken but no window carries the property, so start-up goes on.
    return false;
}

void CVeyraApp::LoadSettings() {
    auto bytes = fw::ReadFileBytes(settingsPath, veyra::kSettingsFileSize);
    const bool fromFile = bytes ? veyra::LoadSettings(settings, std::span<const uint8_t>(*bytes))
                                : veyra::LoadSettings(settings, std::nullopt);
    // Only default sizes are scaled to the screen density; sizes read from the file are taken as
    // they are.
    if (!fromFile) veyra::ScaleDefaultSizes(settings, fw::SystemDpi());
    ComputeMemoryTotals();
}

bool CVeyraApp::ReloadColors() {
    auto bytes = fw::ReadFileBytes(settingsPath, veyra::kSettingsFileSize);
    // An unreadable file returns false before the settings are touched.
    return bytes && veyra::ReloadGraphColors(settings, *bytes);
}

void CVeyraApp::SaveSettings() {
    settings.magic = veyra::kSettingsMagic;
    fw::WriteFileReplacing(settingsPath, veyra::SerializeSettings(settings));
}

void CVeyraApp::ComputeMemoryTotals() {
    using InstalledMemoryFn = BOOL(WINAPI*)(PULONGLONG);
    ULONGLONG kb = 0;
    auto installed = Resolve<InstalledMemoryFn>(L"kernel32.dll", "GetPhysicallyInstalledSystemMemory");
    if (installed && installed(&kb)) {
        systemLoad.installedMemoryKb = kb;
    } else {
        MEMORYSTATUSEX status{sizeof status};
        if (::GlobalMemoryStatusEx(&status)) systemLoad.totalPhysicalBytes = status.ullTotalPhys;
        // Brings bytes to the kilobytes of the other branch: 8,589,934,592 >> 10 = 8,388,608. This
        // figure is the memory Windows can use, which may be less than what is installed.
        systemLoad.installedMemoryKb = systemLoad.totalPhysicalBytes.load() >> 10;
    }
    systemLoad.networkLoadPercent = 0;
    systemLoad.diskLoadPercent = 0;
}
