// vhelper: a small stand-in program that the Windows and end-to-end tests start
// in place of a real application. Everything is chosen on the command line;
// the options combine freely:
//
//   --windows N          N visible top-level windows titled "vhelper 1" .. "vhelper N"
//   --hidden-window      one hidden top-level window ("vhelper hidden")
//   --title T            base title instead of "vhelper" (a single window is titled T exactly)
//   --listview           a window "vhelper list" with a tab control (id 101, tabs "甲" "乙" "丙"),
//                        a report list view (id 100, 3 rows x 2 columns of Chinese text) and a
//                        push button (id 102, "切换") that appends " clicked" to the caption
//   --msgbox TEXT        after setting up, show a message box (OK/Cancel, caption = base title);
//                        the program then ends with the button's id as exit code
//   --children N         start N copies of this program, each with the arguments that follow
//   --child-args ...     (all remaining arguments; nothing after it is read by this copy)
//   --depth D            without --child-args: a tree, every copy below starts N children until
//                        depth D is reached (default 1); --exit-after is passed down the tree
//   --burn P             keep one thread busy for about P percent of one core
//   --burn-threads N     with --burn: N such threads instead of one (a load of N cores x P %)
//   --private-mb MB      commit MB megabytes of private memory and write every page, so all of
//                        it is resident (in the working set) before the helper is ready
//   --event NAME         create a named manual-reset event and keep it open
//   --thread-on-event NAME
//                        create a named auto-reset event; each time it is set, start one more
//                        thread that waits for ever
//   --hang-after MS      stop pumping messages after MS ms, so the windows stop responding
//   --exit-after MS      end with exit code 0 after MS ms, also while hanging
//   --exit-code N        with --exit-after: end with exit code N instead of 0
//   --ready-event NAME   signal this named event once everything above is set up, children
//                        included (may be given more than once)
//   --deny-terminate     give the process a security descriptor that refuses PROCESS_TERMINATE
//                        to everyone (what a service or an elevated program looks like to a
//                        normal user); every other right stays granted
//   --pending-pipe-read  keep an anonymous pipe whose read end a thread reads synchronously,
//                        with nothing ever written: the read stays pending for good
//
// Without --exit-after it runs until it is ended or its last window is closed. It never writes
// to a console. A bad command line ends it with exit code 87, a child that cannot be started
// with exit code 3.

#include <windows.h>
#include <aclapi.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cwchar>
#include <string>
#include <vector>

#include "start_process.h"

namespace {

constexpr int kExitBadArguments = 87;
constexpr int kExitChildFailed = 3;
constexpr DWORD kChildReadyTimeoutMs = 30000;

constexpr int kListId = 100;
constexpr int kTabId = 101;
constexpr int kButtonId = 102;

constexpr wchar_t kWindowClass[] = L"VHelperWindow";
constexpr wchar_t kListWindowClass[] = L"VHelperListWindow";

struct Options {
    int windows = 0;
    bool hiddenWindow = false;
    bool listView = false;
    std::wstring title = L"vhelper";
    bool hasTitle = false;
    bool msgbox = false;
    std::wstring msgboxText;
    int children = 0;
    int depth = 1;
    bool hasChildArgs = false;
    std::vector<std::wstring> childArgs;
    int burnPercent = 0;
    int burnThreads = 1;
    int privateMiB = 0;  // private memory written before the helper is ready
    std::vector<std::wstring> events;
    std::wstring threadEvent;
    int hangAfterMs = -1;
    int exitAfterMs = -1;
    int exitCode = 0;
    std::vector<std::wstring> readyEvents;
    bool denyTerminate = false;
    bool pendingPipeRead = false;
};

bool ParseInt(const wchar_t* text, int minValue, int maxValue, int& out) {
    if (!text || !*text) return false;
    wchar_t* end = nullptr;
    long value = std::wcstol(text, &end, 10);
    if (*end != L'\0' || value < minValue || value > maxValue) return false;
    out = static_cast<int>(value);
    return true;
}

bool ParseOptions(int argc, wchar_t** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::wstring arg = argv[i];
        const wchar_t* next = i + 1 < argc ? argv[i + 1] : nullptr;
        auto takeInt = [&](int minValue, int maxValue, int& out) {
            if (!ParseInt(next, minValue, maxValue, out)) return false;
            ++i;
            return true;
        };
        auto takeText = [&](std::wstring& out) {
            if (!next) return false;
            out = next;
            ++i;
            return true;
        };
        bool ok = true;
        if (arg == L"--windows") {
            ok = takeInt(0, 64, o.windows);
        } else if (arg == L"--hidden-window") {
            o.hiddenWindow = true;
        } else if (arg == L"--listview") {
            o.listView = true;
        } else if (arg == L"--title") {
            ok = takeText(o.title);
            o.hasTitle = true;
        } else if (arg == L"--msgbox") {
            ok = takeText(o.msgboxText);
            o.msgbox = true;
        } else if (arg == L"--children") {
            ok = takeInt(0, 64, o.children);
        } else if (arg == L"--depth") {
            ok = takeInt(1, 16, o.depth);
        } else if (arg == L"--child-args") {
            o.hasChildArgs = true;
            o.childArgs.assign(argv + i + 1, argv + argc);
            i = argc;
        } else if (arg == L"--burn") {
            ok = takeInt(0, 100, o.burnPercent);
        } else if (arg == L"--burn-threads") {
            ok = takeInt(1, 1024, o.burnThreads);
        } else if (arg == L"--private-mb") {
            ok = takeInt(0, 65536, o.privateMiB);
        } else if (arg == L"--event") {
            std::wstring name;
            ok = takeText(name);
            o.events.push_back(name);
        } else if (arg == L"--thread-on-event") {
            ok = takeText(o.threadEvent);
        } else if (arg == L"--hang-after") {
            ok = takeInt(0, 0x7fffffff, o.hangAfterMs);
        } else if (arg == L"--exit-after") {
            ok = takeInt(0, 0x7fffffff, o.exitAfterMs);
        } else if (arg == L"--exit-code") {
            ok = takeInt(0, 0x7fffffff, o.exitCode);
        } else if (arg == L"--deny-terminate") {
            o.denyTerminate = true;
        } else if (arg == L"--pending-pipe-read") {
            o.pendingPipeRead = true;
        } else if (arg == L"--ready-event") {
            std::wstring name;
            ok = takeText(name);
            o.readyEvents.push_back(name);
        } else {
            ok = false;
        }
        if (!ok) return false;
    }
    return true;
}

// Quoting that CommandLineToArgvW and the C runtime both read back unchanged.
std::wstring QuoteArgument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

std::vector<std::wstring> ChildArguments(const Options& o) {
    if (o.hasChildArgs) return o.childArgs;
    std::vector<std::wstring> args;
    if (o.depth > 1) {
        args = {L"--children", std::to_wstring(o.children), L"--depth",
                std::to_wstring(o.depth - 1)};
    }
    if (o.exitAfterMs >= 0) {
        args.push_back(L"--exit-after");
        args.push_back(std::to_wstring(o.exitAfterMs));
    }
    return args;
}

// Starts the children and waits until each has reported itself ready, so that the ready
// event of this copy covers the whole tree below it.
bool StartChildren(const Options& o) {
    if (o.children == 0) return true;
    wchar_t self[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;

    std::vector<HANDLE> waits;
    bool ok = true;
    for (int i = 0; i < o.children && ok; ++i) {
        std::wstring readyName =
            L"vhelper-ready-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(i);
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
        if (!ready) {
            ok = false;
            break;
        }
        waits.push_back(ready);

        std::vector<std::wstring> args = ChildArguments(o);
        args.push_back(L"--ready-event");
        args.push_back(readyName);
        std::wstring commandLine = QuoteArgument(self);
        for (const auto& a : args) commandLine += L" " + QuoteArgument(a);

        PROCESS_INFORMATION pi{};
        if (!vtest::StartProcess(self, commandLine, 0, nullptr, pi)) {
            ok = false;
            break;
        }
        CloseHandle(pi.hThread);
        waits.push_back(pi.hProcess);
    }

    // Each child contributes its ready event and its process handle; a child that dies
    // before it is ready must not keep the parent waiting for the full timeout.
    for (size_t i = 0; ok && i + 1 < waits.size(); i += 2) {
        HANDLE pair[2] = {waits[i], waits[i + 1]};
        DWORD r = WaitForMultipleObjects(2, pair, FALSE, kChildReadyTimeoutMs);
        if (r != WAIT_OBJECT_0) ok = false;
    }
    for (HANDLE h : waits) CloseHandle(h);
    return ok;
}

DWORD WINAPI BurnThread(LPVOID param) {
    const auto percent = static_cast<LONGLONG>(reinterpret_cast<INT_PTR>(param));
    constexpr LONGLONG kPeriodMs = 100;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    for (;;) {
        LARGE_INTEGER start, now;
        QueryPerformanceCounter(&start);
        const LONGLONG busyTicks = frequency.QuadPart * kPeriodMs * percent / 100 / 1000;
        do {
            QueryPerformanceCounter(&now);
        } while (now.QuadPart - start.QuadPart < busyTicks);
        if (percent < 100) Sleep(static_cast<DWORD>(kPeriodMs - kPeriodMs * percent / 100));
    }
}

DWORD WINAPI IdleThreadProc(LPVOID) {
    Sleep(INFINITE);
    return 0;
}

// Starts one idle thread each time the event is set.
DWORD WINAPI ThreadStarterProc(LPVOID param) {
    HANDLE event = param;
    while (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) {
        if (HANDLE t = CreateThread(nullptr, 0, IdleThreadProc, nullptr, 0, nullptr)) CloseHandle(t);
    }
    return 0;
}

UINT g_exitCode = 0;

DWORD WINAPI ExitThreadProc(LPVOID param) {
    Sleep(static_cast<DWORD>(reinterpret_cast<INT_PTR>(param)));
    ExitProcess(g_exitCode);
}

int g_liveWindows = 0;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE:
            ++g_liveWindows;
            return 0;
        case WM_DESTROY:
            if (--g_liveWindows == 0) PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

void FillListWindow(HWND window) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HWND tab = CreateWindowExW(
        0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 8, 8, 360, 28, window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTabId)), instance, nullptr);
    const wchar_t* tabs[] = {L"甲", L"乙", L"丙"};
    for (int i = 0; i < 3; ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(tabs[i]);
        SendMessageW(tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }

    HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                                WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, 8, 44, 360,
                                140, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)),
                                instance, nullptr);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    const wchar_t* headers[] = {L"名称", L"说明"};
    const int widths[] = {120, 160};
    for (int c = 0; c < 2; ++c) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<wchar_t*>(headers[c]);
        column.cx = widths[c];
        column.iSubItem = c;
        SendMessageW(list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
    }
    const wchar_t* rows[3][2] = {
        {L"甲进程", L"第一行"}, {L"乙进程", L"第二行"}, {L"丙进程", L"第三行"}};
    for (int r = 0; r < 3; ++r) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = r;
        item.pszText = const_cast<wchar_t*>(rows[r][0]);
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        item.iSubItem = 1;
        item.pszText = const_cast<wchar_t*>(rows[r][1]);
        SendMessageW(list, LVM_SETITEMTEXTW, r, reinterpret_cast<LPARAM>(&item));
    }

    CreateWindowExW(0, WC_BUTTONW, L"切换", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 8, 192, 100, 28,
                    window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), instance,
                    nullptr);
}

LRESULT CALLBACK ListWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE:
            ++g_liveWindows;
            FillListWindow(hwnd);
            return 0;
        case WM_COMMAND:
            if (LOWORD(wp) == kButtonId && HIWORD(wp) == BN_CLICKED) {
                wchar_t text[256];
                GetWindowTextW(hwnd, text, 256);
                SetWindowTextW(hwnd, (std::wstring(text) + L" clicked").c_str());
                return 0;
            }
            return DefWindowProcW(hwnd, msg, wp, lp);
        case WM_DESTROY:
            if (--g_liveWindows == 0) PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

bool RegisterClasses(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kWindowClass;
    if (!RegisterClassExW(&wc)) return false;
    wc.lpfnWndProc = ListWindowProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kListWindowClass;
    return RegisterClassExW(&wc) != 0;
}

HWND MakeWindow(const wchar_t* cls, const std::wstring& title, int index, int width, int height,
                bool visible) {
    const int offset = 40 + 30 * index;
    HWND hwnd = CreateWindowExW(0, cls, title.c_str(), WS_OVERLAPPEDWINDOW, offset, offset, width,
                                height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (hwnd && visible) {
        ShowWindow(hwnd, SW_SHOWNORMAL);
        UpdateWindow(hwnd);
    }
    return hwnd;
}

// A DACL of two entries: PROCESS_TERMINATE denied to everyone, then every
// process right granted to everyone.
bool DenyTerminate() {
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone))
        return false;
    EXPLICIT_ACCESSW entries[2] = {};
    entries[0].grfAccessPermissions = PROCESS_TERMINATE;
    entries[0].grfAccessMode = DENY_ACCESS;
    entries[0].Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entries[0].Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    entries[0].Trustee.ptstrName = static_cast<LPWSTR>(everyone);
    entries[1] = entries[0];
    entries[1].grfAccessPermissions = PROCESS_ALL_ACCESS;
    entries[1].grfAccessMode = GRANT_ACCESS;
    PACL acl = nullptr;
    bool ok = SetEntriesInAclW(2, entries, nullptr, &acl) == ERROR_SUCCESS;
    ok = ok && SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT,
                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                               nullptr, nullptr, acl, nullptr) == ERROR_SUCCESS;
    if (acl) LocalFree(acl);
    FreeSid(everyone);
    return ok;
}

DWORD WINAPI PipeReadThread(LPVOID readEnd) {
    char byte = 0;
    DWORD read = 0;
    ReadFile(static_cast<HANDLE>(readEnd), &byte, 1, &read, nullptr);
    return 0;
}

// The write end stays open too, so the read never ends with a broken pipe.
bool StartPendingPipeRead() {
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) return false;
    HANDLE t = CreateThread(nullptr, 0, PipeReadThread, readEnd, 0, nullptr);
    if (!t) return false;
    CloseHandle(t);
    // Give the read a moment to be pending before the tests look.
    Sleep(50);
    return true;
}

void SignalReady(const Options& o) {
    for (const auto& name : o.readyEvents) {
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
        if (event) {
            SetEvent(event);
            CloseHandle(event);
        }
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    Options o;
    if (!argv || !ParseOptions(argc, argv, o)) return kExitBadArguments;
    LocalFree(argv);

    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&icc);

    if (o.exitAfterMs >= 0) {
        g_exitCode = static_cast<UINT>(o.exitCode);
        HANDLE t =
            CreateThread(nullptr, 0, ExitThreadProc,
                         reinterpret_cast<LPVOID>(static_cast<INT_PTR>(o.exitAfterMs)), 0, nullptr);
        if (t) CloseHandle(t);
    }

    std::vector<HANDLE> keptEvents;
    for (const auto& name : o.events) {
        if (HANDLE e = CreateEventW(nullptr, TRUE, FALSE, name.c_str())) keptEvents.push_back(e);
    }
    if (!o.threadEvent.empty()) {
        HANDLE e = CreateEventW(nullptr, FALSE, FALSE, o.threadEvent.c_str());
        HANDLE t = e ? CreateThread(nullptr, 0, ThreadStarterProc, e, 0, nullptr) : nullptr;
        if (t) CloseHandle(t);
    }

    if (!RegisterClasses(instance)) return 1;
    for (int i = 0; i < o.windows; ++i) {
        std::wstring title =
            (o.hasTitle && o.windows == 1) ? o.title : o.title + L" " + std::to_wstring(i + 1);
        MakeWindow(kWindowClass, title, i, 320, 200, true);
    }
    if (o.hiddenWindow) MakeWindow(kWindowClass, o.title + L" hidden", 0, 320, 200, false);
    if (o.listView) MakeWindow(kListWindowClass, o.title + L" list", o.windows, 400, 270, true);

    if (o.privateMiB > 0) {
        // Every page written, so all of it is resident and private.
        const SIZE_T bytes = static_cast<SIZE_T>(o.privateMiB) << 20;
        if (auto* memory = static_cast<volatile char*>(
                VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)))
            for (SIZE_T i = 0; i < bytes; i += 4096) memory[i] = 1;
    }
    for (int i = 0; o.burnPercent > 0 && i < o.burnThreads; ++i) {
        HANDLE t =
            CreateThread(nullptr, 0, BurnThread,
                         reinterpret_cast<LPVOID>(static_cast<INT_PTR>(o.burnPercent)), 0, nullptr);
        if (t) CloseHandle(t);
    }

    if (o.denyTerminate && !DenyTerminate()) return 1;
    if (o.pendingPipeRead && !StartPendingPipeRead()) return 1;
    if (!StartChildren(o)) return kExitChildFailed;
    // A thread timer gets its id from the system, so remember it.
    UINT_PTR hangTimer = 0;
    if (o.hangAfterMs >= 0) {
        hangTimer = SetTimer(nullptr, 0, static_cast<UINT>(o.hangAfterMs), nullptr);
    }

    SignalReady(o);

    if (o.msgbox) {
        return MessageBoxW(nullptr, o.msgboxText.c_str(), o.title.c_str(), MB_OKCANCEL);
    }

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.hwnd == nullptr && msg.message == WM_TIMER && hangTimer != 0 &&
            msg.wParam == hangTimer) {
            // Never returns: the queue fills up and the windows turn "not responding";
            // only --exit-after or the test can end the process now.
            Sleep(INFINITE);
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    for (HANDLE e : keptEvents) CloseHandle(e);
    return static_cast<int>(msg.wParam);
}
