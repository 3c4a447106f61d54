// The notification-area icon and the window options of the Options menu, and the graph summary
// window that the icon opens, as a user meets them in Wine's taskbar: the icon's picture read
// back from the screen, the icon clicked with real input, the summary window's figures and link.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "driver.h"
#include "views/tray_logic.h"

namespace veyra::ui {
namespace {

constexpr UINT kMsgTrayIcon = WM_USER + 110;
constexpr UINT kMsgReloadColors = WM_USER + 116;
constexpr UINT kCmdSpeedHigh = 32783;
constexpr UINT kCmdPaused = 32786;
constexpr UINT kCmdTopmost = 32790;
constexpr UINT kCmdMinimizeOnUse = 32929;
constexpr UINT kCmdHideWhenMinimized = 32856;
constexpr UINT kCmdRestore = 32927;

constexpr int kSummaryCpuBar = 1035;
constexpr int kSummaryBars[4] = {1035, 1036, 1037, 1038};
constexpr int kSummaryValues[4] = {1039, 1040, 1041, 1042};
constexpr int kSummaryWidth = 259;
constexpr int kSummaryHeight = 311;

constexpr uint32_t kFrameRgb = 0x636363;  // RGB(99,99,99) as the screen reads it

std::wstring CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return Widen(std::string(info->test_suite_name()) + "." + info->name());
}

// A COLORREF (0x00BBGGRR) as ScreenPixels reports it (0x00RRGGBB).
uint32_t ScreenRgb(COLORREF c) {
    return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) |
           GetBValue(c);
}

std::string Describe(HWND hwnd, int depth) {
    std::ostringstream out;
    const RECT r = WindowRect(hwnd);
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << Narrow(ClassName(hwnd)) << " \""
        << Narrow(WindowText(hwnd)) << "\" " << r.left << "," << r.top << "-" << r.right << ","
        << r.bottom << (IsVisible(hwnd) ? "" : " hidden") << "\n";
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        out << Describe(child, depth + 1);
    return out.str();
}

HWND Taskbar() { return FindWindowW(L"Shell_TrayWnd", nullptr); }

// Wine's explorer draws the notification icons straight onto its taskbar, right of the task
// buttons; they are no windows. Veyra's icon is the only one in a test prefix and always has
// its grey 16 x 16 frame, so it is found on the screen by that frame.
std::optional<RECT> TrayIconRect() {
    HWND taskbar = Taskbar();
    if (!taskbar) return std::nullopt;
    RECT area = WindowRect(taskbar);
    for (HWND w : Descendants(taskbar))
        if (IsVisible(w)) area.left = std::max(area.left, WindowRect(w).right);
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return std::nullopt;
    const std::vector<uint32_t> pixels = ScreenPixels(area);
    if (pixels.size() != static_cast<size_t>(width) * height) return std::nullopt;
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[static_cast<size_t>(y * width + x)] == kFrameRgb) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right - left + 1 < 16 || bottom - top + 1 < 16) return std::nullopt;
    return RECT{area.left + left, area.top + top, area.left + right + 1, area.top + bottom + 1};
}

std::optional<RECT> WaitForTrayIcon(Millis timeout = kFirstWindowTimeout) {
    std::optional<RECT> rect;
    WaitFor([&] { return (rect = TrayIconRect()).has_value(); }, timeout);
    if (!rect) {
        ADD_FAILURE() << "no notification icon in the taskbar:\n"
                      << (Taskbar() ? Describe(Taskbar(), 0) : std::string("no Shell_TrayWnd"));
        SaveScreenPng(JoinPath(OutputDir(CurrentTestName()), L"no_icon.png"));
    }
    return rect;
}

POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// What the icon shows, read from the screen: the 16 x 16 picture is found by its grey frame.
struct IconPicture {
    bool framed = false;
    int barPixels = 0;     // pixels of the bar colour inside the frame
    int tallestBar = 0;    // pixels of the bar colour in the fullest column
    int barColumns = 0;    // columns with any pixel of the bar colour
    int frameHeight = 0;
    std::vector<uint32_t> pixels;
};

IconPicture ReadIcon(const RECT& icon, uint32_t barRgb) {
    IconPicture picture;
    picture.pixels = ScreenPixels(icon);
    const int width = icon.right - icon.left, height = icon.bottom - icon.top;
    if (picture.pixels.size() != static_cast<size_t>(width) * height) return picture;
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (picture.pixels[static_cast<size_t>(y * width + x)] == kFrameRgb) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < 0) return picture;
    picture.framed = true;
    picture.frameHeight = bottom - top + 1;
    for (int x = left; x <= right; ++x) {
        int column = 0;
        for (int y = top; y <= bottom; ++y)
            if (picture.pixels[static_cast<size_t>(y * width + x)] == barRgb) ++column;
        picture.barPixels += column;
        if (column > 0) ++picture.barColumns;
        picture.tallestBar = std::max(picture.tallestBar, column);
    }
    return picture;
}

// The graph summary window of Veyra: its top-level dialog with the processor bar.
HWND FindSummary(DWORD pid, HWND main) {
    for (HWND w : TopLevelWindows(pid, true))
        if (w != main && GetDlgItem(w, kSummaryCpuBar)) return w;
    return nullptr;
}

HWND WaitForSummary(DWORD pid, HWND main, Millis timeout = kDefaultTimeout) {
    HWND found = nullptr;
    WaitFor([&] { return (found = FindSummary(pid, main)) != nullptr; }, timeout);
    return found;
}

// "37.86%" → 37.86; nullopt for anything else.
std::optional<double> ParsePercent(const std::wstring& text) {
    if (text.size() < 2 || text.back() != L'%') return std::nullopt;
    const std::wstring number = text.substr(0, text.size() - 1);
    const size_t dot = number.find(L'.');
    if (dot == std::wstring::npos || number.size() - dot != 3) return std::nullopt;
    wchar_t* end = nullptr;
    const double value = wcstod(number.c_str(), &end);
    if (end != number.c_str() + number.size()) return std::nullopt;
    return value;
}

HCURSOR CurrentCursor() {
    CURSORINFO info{sizeof info};
    return GetCursorInfo(&info) ? info.hCursor : nullptr;
}

bool Topmost(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

class TrayTest : public ::testing::Test {
protected:
    HWND Start(const veyra::SettingsRecord& record) {
        if (!veyra_.Start(dir_.Path(), SettingsFileBytes(record))) {
            ADD_FAILURE() << "Veyra.exe could not be started";
            return nullptr;
        }
        HWND main = veyra_.MainWindow();
        if (!main) ADD_FAILURE() << "Veyra showed no main window";
        return main;
    }

    static veyra::SettingsRecord Defaults() {
        veyra::SettingsRecord record = veyra::MakeDefaultSettings();
        record.moreDetails = 1;
        return record;
    }

    // Minimises the window as its caption button would; with Hide when minimised on it goes.
    static bool MinimiseAndWaitHidden(HWND main) {
        return PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0) &&
               WaitFor([&] { return !IsWindowVisible(main); });
    }

    // Real clicks wait a moment between them: Wine turns two quick clicks into a double-click.
    static bool ClickIcon(const RECT& icon) { return RealClick(Centre(icon)); }

    // Clicks an empty spot of the desktop, away from every window of the test.
    static bool ClickDesktop() { return RealClick(POINT{40, 40}); }

    TempDir dir_;
    VeyraProcess veyra_;
};

TEST_F(TrayTest, IconBarsFollowLoadAndColourAndHoldStillWhilePaused) {
    constexpr COLORREF kFirst = RGB(20, 120, 200);
    constexpr COLORREF kSecond = RGB(200, 30, 30);
    veyra::SettingsRecord record = Defaults();
    record.updateInterval = -1.0f;  // paused: the icon keeps its first picture
    record.graphColors[0].border = kFirst;

    // The bars show the machine's load, all processors together: keep half of them busy, so
    // that the load the check below asks for comes from this test on any number of processors.
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const DWORD busyThreads = std::max<DWORD>((system.dwNumberOfProcessors + 1) / 2, 1);
    Process burner;
    ASSERT_TRUE(StartHelper(burner, {L"--burn", L"100", L"--burn-threads", std::to_wstring(busyThreads)}));
    HWND main = Start(record);
    ASSERT_TRUE(main);
    const std::optional<RECT> icon = WaitForTrayIcon();
    ASSERT_TRUE(icon);

    // Added before any sample exists: the empty framed square.
    IconPicture first = ReadIcon(*icon, ScreenRgb(kFirst));
    ASSERT_TRUE(first.framed) << "the icon's grey frame is not on the screen";
    EXPECT_EQ(first.barPixels, 0);

    // Running, the bars climb with the load: half the processors busy is half the height, and
    // 6/16 leaves room for a tick that caught the helper between its threads' turns.
    ASSERT_TRUE(SendCommand(main, kCmdSpeedHigh));
    IconPicture loaded;
    EXPECT_TRUE(WaitFor(
        [&] {
            loaded = ReadIcon(*icon, ScreenRgb(kFirst));
            return loaded.framed && loaded.tallestBar * 16 >= loaded.frameHeight * 6;
        },
        Millis(15000)))
        << "tallest bar " << loaded.tallestBar << " of " << loaded.frameHeight << " with "
        << busyThreads << " of " << system.dwNumberOfProcessors << " processors busy";
    // A few ticks more for the picture, so that it shows a row of bars.
    WaitFor([&] { return ReadIcon(*icon, ScreenRgb(kFirst)).barColumns >= 6; }, Millis(8000));
    RECT area = *icon;
    InflateRect(&area, 24, 4);
    const RECT bar = WindowRect(Taskbar());
    IntersectRect(&area, &area, &bar);
    EXPECT_TRUE(SaveScreenRectPng(area, JoinPath(OutputDir(CurrentTestName()), L"tray_icon.png")));

    // Paused, neither the load nor a new colour from VeyraConf changes the picture.
    ASSERT_TRUE(SendCommand(main, kCmdPaused));
    ASSERT_TRUE(WaitUntilIdle(main));
    const std::vector<uint32_t> paused = ReadIcon(*icon, 0).pixels;
    record.graphColors[0].border = kSecond;
    ASSERT_TRUE(WriteFileBytes(veyra_.SettingsPath(), SettingsFileBytes(record)));
    ASSERT_TRUE(PostMessageW(main, kMsgReloadColors, 0, 0));
    ASSERT_TRUE(WaitUntilIdle(main));
    EXPECT_FALSE(WaitFor([&] { return ReadIcon(*icon, 0).pixels != paused; }, Millis(2500)))
        << "the icon changed while paused";

    // Running again, the bars take the new colour.
    ASSERT_TRUE(SendCommand(main, kCmdSpeedHigh));
    IconPicture recoloured;
    EXPECT_TRUE(WaitFor(
        [&] {
            recoloured = ReadIcon(*icon, ScreenRgb(kSecond));
            return recoloured.barPixels > 0 && ReadIcon(*icon, ScreenRgb(kFirst)).barPixels == 0;
        },
        Millis(10000)))
        << "bars in the new colour: " << recoloured.barPixels;

    // While running, a colour change shows at once, without waiting for a tick's sample.
    ASSERT_TRUE(SendCommand(main, kCmdSpeedHigh));
    record.graphColors[0].border = kFirst;
    ASSERT_TRUE(WriteFileBytes(veyra_.SettingsPath(), SettingsFileBytes(record)));
    ASSERT_TRUE(PostMessageW(main, kMsgReloadColors, 0, 0));
    EXPECT_TRUE(WaitFor([&] { return ReadIcon(*icon, ScreenRgb(kFirst)).barPixels > 0; }));
}

// The texts of the tools of the shell's tooltips: what each shows when the pointer rests on
// its tool (Wine's taskbar keeps one tool per notification icon), read in the shell's process.
std::vector<std::wstring> ShellTipTexts(HWND* visibleTip) {
    std::vector<std::wstring> texts;
    HWND taskbar = Taskbar();
    if (!taskbar) return texts;
    const DWORD shell = WindowPid(taskbar);
    constexpr size_t kChars = 256;
    for (HWND w : TopLevelWindows(shell, false)) {
        if (ClassName(w) != L"tooltips_class32") continue;
        if (visibleTip && IsVisible(w)) *visibleTip = w;
        LRESULT count = 0;
        if (!SendWithTimeout(w, TTM_GETTOOLCOUNT, 0, 0, &count)) continue;
        RemoteBuffer remote(shell, sizeof(TTTOOLINFOW) + kChars * sizeof(wchar_t));
        if (!remote.Valid()) continue;
        auto* text = static_cast<wchar_t*>(remote.Address(sizeof(TTTOOLINFOW)));
        for (LRESULT i = 0; i < count; ++i) {
            TTTOOLINFOW info{};
            info.cbSize = sizeof info;
            const wchar_t none[1] = {};
            LRESULT ok = 0;
            if (!remote.Write(0, &info, sizeof info) || !remote.Write(sizeof info, none, sizeof none) ||
                !SendWithTimeout(w, TTM_ENUMTOOLSW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(remote.Address()), &ok) ||
                !ok || !remote.Read(0, &info, sizeof info))
                continue;
            info.lpszText = text;
            if (!remote.Write(0, &info, sizeof info) ||
                !SendWithTimeout(w, TTM_GETTEXTW, kChars, reinterpret_cast<LPARAM>(remote.Address())))
                continue;
            texts.push_back(remote.ReadString(text, kChars));
        }
    }
    return texts;
}

// The tip follows the machine's load on every tick, also while the icon's picture stays the
// same: here the bars are white on the white square, so the picture never changes, as on an
// idle machine where every bar is one pixel high.
TEST_F(TrayTest, TipShowsTheUsageFiguresWhileThePictureStaysTheSame) {
    veyra::SettingsRecord record = Defaults();
    record.graphColors[0].border = RGB(255, 255, 255);
    HWND main = Start(record);
    ASSERT_TRUE(main);
    ASSERT_TRUE(SendCommand(main, kCmdSpeedHigh));
    const std::optional<RECT> icon = WaitForTrayIcon();
    ASSERT_TRUE(icon);
    const POINT centre = Centre(*icon);
    // "Quelt Task Manager\nCPU Usage: 12.34%  \nMemory Usage:56.78%"
    const std::wregex usage(LR"(Quelt Task Manager\nCPU Usage: [0-9]+\.[0-9]{2}%  \nMemory Usage:[0-9]+\.[0-9]{2}%)");
    std::wstring seen;
    HWND tipWindow = nullptr;
    // The pointer rests on the icon, as a user's would to read the tip.
    ASSERT_TRUE(RealMove(centre));
    const bool shown = WaitFor(
        [&] {
            for (const std::wstring& text : ShellTipTexts(&tipWindow)) {
                seen = text;
                if (std::regex_match(text, usage)) return true;
            }
            return false;
        },
        Millis(15000), Millis(300));
    EXPECT_TRUE(shown) << "the tip reads \"" << Narrow(seen) << "\"";
    // Each tick brings the figures of its sample: the tip does not stay as it first read.
    const std::wstring first = seen;
    EXPECT_TRUE(WaitFor([&] {
        for (const std::wstring& text : ShellTipTexts(nullptr))
            if (std::regex_match(text, usage) && text != first) return true;
        return false;
    }, Millis(15000), Millis(300))) << "the tip stayed \"" << Narrow(first) << "\"";
    // What the shell shows of it, once the tip is up.
    WaitFor([&] {
        ShellTipTexts(&tipWindow);
        return tipWindow != nullptr;
    }, Millis(3000));
    if (tipWindow) SaveScreenRectPng(WindowRect(tipWindow), JoinPath(OutputDir(CurrentTestName()), L"tray_tip.png"));
    RealMove({40, 40});
}

TEST_F(TrayTest, MenuRestoresAndTogglesAlwaysOnTop) {
    veyra::SettingsRecord record = Defaults();
    record.hideWhenMinimized = 1;
    HWND main = Start(record);
    ASSERT_TRUE(main);
    const std::optional<RECT> icon = WaitForTrayIcon();
    ASSERT_TRUE(icon);
    ASSERT_FALSE(Topmost(main));

    // The menu of the icon, opened with the right button; its items answer their mnemonics.
    // The taskbar is another process that hands the click on to Veyra; a click that arrives
    // while it is still busy (settling its icons, just after a menu closed) can go nowhere,
    // so like a user the test clicks again where the icon now is.
    auto openMenu = [&]() -> HWND {
        HWND menu = nullptr;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::optional<RECT> at = TrayIconRect();
            if (!at || !RealRightClick(Centre(*at))) continue;
            if (WaitFor(
                    [&] {
                        menu = FindWindowW(L"#32768", nullptr);
                        return menu && IsVisible(menu);
                    },
                    Millis(3000)))
                return menu;
        }
        return nullptr;
    };
    HWND menu = openMenu();
    ASSERT_TRUE(menu) << "the icon's menu did not open";
    const RECT menuRect = WindowRect(menu);
    const std::vector<uint32_t> unchecked = ScreenPixels(menuRect);
    ASSERT_TRUE(RealKeyChord({'A'}));
    EXPECT_TRUE(WaitFor([&] { return Topmost(main); })) << "Always on top did not set WS_EX_TOPMOST";

    // The item now carries its check mark: the menu looks different in that one respect.
    menu = openMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(WindowRect(menu).bottom - WindowRect(menu).top, menuRect.bottom - menuRect.top);
    std::vector<uint32_t> checked;
    EXPECT_TRUE(WaitFor([&] { return (checked = ScreenPixels(WindowRect(menu))) != unchecked; }))
        << "no check mark appeared beside Always on top";
    SaveWindowPng(menu, JoinPath(OutputDir(CurrentTestName()), L"tray_menu.png"));
    ASSERT_TRUE(RealKeyChord({'A'}));
    EXPECT_TRUE(WaitFor([&] { return !Topmost(main); })) << "Always on top did not clear WS_EX_TOPMOST";

    // Restore brings the hidden window back.
    ASSERT_TRUE(MinimiseAndWaitHidden(main));
    menu = openMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(RealKeyChord({'R'}));
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(main) && !IsIconic(main); }))
        << "Restore did not bring the window back";

    // The same commands from the main menu, as posted commands.
    ASSERT_TRUE(SendCommand(main, kCmdTopmost));
    EXPECT_TRUE(WaitFor([&] { return Topmost(main); }));
    ASSERT_TRUE(MinimiseAndWaitHidden(main));
    ASSERT_TRUE(SendCommand(main, kCmdRestore));
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(main) && !IsIconic(main); }));
    EXPECT_TRUE(Topmost(main));
}

TEST_F(TrayTest, HiddenWhenMinimisedAndBackByDoubleClickAtItsPlace) {
    HWND main = Start(Defaults());
    ASSERT_TRUE(main);
    const std::optional<RECT> icon = WaitForTrayIcon();
    ASSERT_TRUE(icon);
    ASSERT_TRUE(SetWindowPos(main, nullptr, 150, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    ASSERT_TRUE(WaitFor([&] { return WindowRect(main).left == 150 && WindowRect(main).top == 90; }));
    const RECT before = WindowRect(main);

    // Option off: minimising leaves the window iconic but shown.
    ASSERT_TRUE(PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0));
    ASSERT_TRUE(WaitFor([&] { return IsIconic(main); }));
    EXPECT_TRUE(IsWindowVisible(main));
    ASSERT_TRUE(PostMessageW(main, WM_SYSCOMMAND, SC_RESTORE, 0));
    ASSERT_TRUE(WaitFor([&] { return !IsIconic(main); }));

    // Option on: minimising hides it; only the icon remains.
    ASSERT_TRUE(SendCommand(main, kCmdHideWhenMinimized));
    ASSERT_TRUE(WaitUntilIdle(main));
    ASSERT_TRUE(MinimiseAndWaitHidden(main)) << "the window stayed visible";
    EXPECT_TRUE(TrayIconRect().has_value());

    // A double-click on the icon shows it in its normal size at its previous place.
    const POINT at = Centre(*icon);
    ASSERT_TRUE(SettlePointer(at));
    INPUT clicks[4]{};
    for (INPUT& in : clicks) in.type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = clicks[2].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = clicks[3].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ASSERT_EQ(SendInput(4, clicks, sizeof(INPUT)), 4u);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(main) && !IsIconic(main); }))
        << "the double-click did not bring the window back";
    const RECT after = WindowRect(main);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    // The first click of the two may have opened the summary window; showing the main window
    // takes its activation away, which closes it.
    EXPECT_TRUE(WaitFor([&] { return FindSummary(veyra_.Pid(), main) == nullptr; }));

    // The option is a setting: toggled off, it is saved off.
    ASSERT_TRUE(SendCommand(main, kCmdHideWhenMinimized));
    ASSERT_TRUE(SendCommand(main, kCmdMinimizeOnUse));
    ASSERT_TRUE(WaitUntilIdle(main));
    ASSERT_TRUE(veyra_.Close());
    const std::optional<veyra::SettingsRecord> saved = veyra_.Settings();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->hideWhenMinimized, 0);
    EXPECT_EQ(saved->minimizeOnUse, 1);
}

TEST_F(TrayTest, SummaryWindowOpensBesideTaskbarShowsFiguresAndCloses) {
    veyra::SettingsRecord record = Defaults();
    record.hideWhenMinimized = 1;
    HWND main = Start(record);
    ASSERT_TRUE(main);
    const std::optional<RECT> icon = WaitForTrayIcon();
    ASSERT_TRUE(icon);
    const DWORD pid = veyra_.Pid();

    // A click while the main window is visible does nothing.
    ASSERT_TRUE(ClickIcon(*icon));
    EXPECT_FALSE(WaitFor([&] { return FindSummary(pid, main) != nullptr; }, Millis(1500)));

    ASSERT_TRUE(MinimiseAndWaitHidden(main));
    ASSERT_TRUE(ClickIcon(*icon));
    HWND summary = WaitForSummary(pid, main);
    ASSERT_TRUE(summary) << "no summary window after a click on the icon";

    // Fixed size, beside the taskbar.
    const RECT r = WindowRect(summary);
    EXPECT_EQ(r.right - r.left, kSummaryWidth);
    EXPECT_EQ(r.bottom - r.top, kSummaryHeight);
    RECT work{}, taskbar{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(Taskbar(), &taskbar);
    const auto expected = veyra::SummaryPlacement({work.left, work.top, work.right, work.bottom},
                                                  {taskbar.left, taskbar.top, taskbar.right, taskbar.bottom},
                                                  kSummaryWidth, kSummaryHeight);
    if (expected) {
        EXPECT_EQ(r.left, expected->x);
        EXPECT_EQ(r.top, expected->y);
    }
    EXPECT_TRUE(r.right <= work.right && r.bottom <= work.bottom) << "the window covers the taskbar";

    // Each figure twice: as a bar in whole percents and as a label with two decimals. The
    // window re-reads the figures every 1.5 s, so bar and label are read until they agree.
    // The label is rounded and the bar cut from the same load, so 1.996 shows "2.00" beside
    // a bar at 1: the bar may stand for any load the label rounds from.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("figure " + std::to_string(i));
        HWND bar = GetDlgItem(summary, kSummaryBars[i]);
        HWND value = GetDlgItem(summary, kSummaryValues[i]);
        ASSERT_TRUE(bar && value);
        EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 100);
        std::wstring label;
        int position = -1;
        EXPECT_TRUE(WaitFor([&] {
            label = WindowText(value);
            position = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
            const auto percent = ParsePercent(label);
            return percent && position >= veyra::SummaryBarPosition(*percent - 0.005) &&
                   position <= veyra::SummaryBarPosition(*percent + 0.00499) && label == WindowText(value);
        })) << Narrow(label) << " against bar position " << position;
    }
    // Memory is never empty: the main window's sampling goes on while the summary shows.
    std::optional<double> memory;
    EXPECT_TRUE(WaitFor([&] {
        memory = ParsePercent(WindowText(GetDlgItem(summary, kSummaryValues[1])));
        return memory && *memory > 0;
    })) << "memory stays at " << (memory ? *memory : -1);
    EXPECT_TRUE(SaveWindowPng(summary, JoinPath(OutputDir(CurrentTestName()), L"summary_window.png")));

    // The link in the bottom strip: over it the text takes its hot look and the pointer another
    // shape (cursor handles are per process under Wine, so the shape is told by its change);
    // off it the look goes back.
    const RECT client = ClientRect(summary);
    auto strip = [&](HWND window) {
        RECT r{0, client.bottom - veyra::kSummaryLinkStripHeight, client.right, client.bottom};
        MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
        return ScreenPixels(r);
    };
    auto at = [&](HWND window, POINT p) {
        ClientToScreen(window, &p);
        return p;
    };
    const POINT link{client.right / 2, client.bottom - veyra::kSummaryLinkStripHeight / 2};
    // A picture of the strip once two readings in a row agree (painting has settled).
    auto settledStrip = [&](HWND window) {
        std::vector<uint32_t> last = strip(window), next;
        WaitFor([&] {
            next = strip(window);
            const bool same = next == last;
            last = next;
            return same;
        }, Millis(3000), Millis(150));
        return last;
    };
    ASSERT_TRUE(RealMove(at(summary, {20, link.y})));
    ASSERT_TRUE(WaitUntilIdle(summary));
    const HCURSOR offCursor = CurrentCursor();
    const std::vector<uint32_t> offStrip = settledStrip(summary);
    ASSERT_TRUE(RealMove(at(summary, {link.x - 2, link.y})));
    ASSERT_TRUE(RealMove(at(summary, link)));
    EXPECT_TRUE(WaitFor([&] { return CurrentCursor() != offCursor; })) << "the pointer kept its shape";
    EXPECT_TRUE(WaitFor([&] { return strip(summary) != offStrip; })) << "the link kept its look";
    const std::vector<uint32_t> hotStrip = settledStrip(summary);
    // Off the link, still in the strip (the controls above would take the mouse messages).
    ASSERT_TRUE(RealMove(at(summary, {20, link.y})));
    EXPECT_TRUE(WaitFor([&] { return strip(summary) != hotStrip; })) << "the link stayed hot";
    // Whether the pointer turns back into an arrow is not checked: under Wine the shape another
    // process reports stays the hand after the leave, whatever the window sets.

    // A click anywhere else takes the activation away and closes it.
    EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == summary; }))
        << "the summary window never had the activation it is to lose";
    // As with the icon, a click the desktop is not yet ready for is given again.
    const auto closed = [&] { return !IsWindow(summary) || !IsVisible(summary); };
    for (int attempt = 0; attempt < 3 && !closed(); ++attempt) {
        ASSERT_TRUE(ClickDesktop());
        WaitFor(closed, Millis(3000));
    }
    EXPECT_TRUE(closed()) << "the summary window stayed open after a click elsewhere";
    EXPECT_FALSE(IsWindowVisible(main));

    // Opened again, its link brings the main window back and closes it. (The first one is gone
    // once its window is destroyed, when the icon's handler has returned.)
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(summary); }));
    ASSERT_TRUE(ClickIcon(*icon));
    summary = WaitForSummary(pid, main);
    ASSERT_TRUE(summary);
    const std::vector<uint32_t> normal = strip(summary);
    // A window that has just opened may miss the first move: the pointer goes on moving over the
    // link, as a user's would, until the link lights.
    ASSERT_TRUE(WaitFor([&] {
        RealMove(at(summary, {link.x - 2, link.y}));
        RealMove(at(summary, link));
        return strip(summary) != normal;
    }, Millis(8000), Millis(400)));
    // The hand shows that the hover was confirmed; only then does the link take a click.
    ASSERT_TRUE(WaitFor([&] { return CurrentCursor() != offCursor; }));
    ASSERT_TRUE(RealClick(at(summary, link)));
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(main) && !IsIconic(main); }))
        << "the link did not bring the main window back";
    EXPECT_TRUE(WaitFor([&] { return FindSummary(pid, main) == nullptr; }));
}

// The icon's callback message, posted as the shell would, with what the handler does with it.
TEST_F(TrayTest, CallbackMessageFromTheShell) {
    HWND main = Start(Defaults());
    ASSERT_TRUE(main);
    // A left button release while the window shows opens nothing.
    ASSERT_TRUE(PostMessageW(main, kMsgTrayIcon, 1, WM_LBUTTONUP));
    ASSERT_TRUE(WaitUntilIdle(main));
    EXPECT_EQ(FindSummary(veyra_.Pid(), main), nullptr);
    // Hidden by other means than minimising, it opens the summary too.
    ShowWindow(main, SW_HIDE);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(main); }));
    ASSERT_TRUE(PostMessageW(main, kMsgTrayIcon, 1, WM_LBUTTONUP));
    HWND summary = WaitForSummary(veyra_.Pid(), main);
    ASSERT_TRUE(summary);
    // A second release while it is open does not stack another one.
    ASSERT_TRUE(PostMessageW(main, kMsgTrayIcon, 1, WM_LBUTTONUP));
    ASSERT_TRUE(WaitUntilIdle(summary));
    int summaries = 0;
    for (HWND w : TopLevelWindows(veyra_.Pid(), true))
        if (GetDlgItem(w, kSummaryCpuBar)) ++summaries;
    EXPECT_EQ(summaries, 1);
    // Escape closes it, like its hidden Cancel button.
    ASSERT_TRUE(PostMessageW(summary, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0));
    EXPECT_TRUE(WaitFor([&] { return FindSummary(veyra_.Pid(), main) == nullptr; }));
    // A double-click shows the window in its normal size.
    ASSERT_TRUE(PostMessageW(main, kMsgTrayIcon, 1, WM_LBUTTONDBLCLK));
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(main) && !IsIconic(main); }));
    // A mouse move only rewrites the tip.
    ASSERT_TRUE(PostMessageW(main, kMsgTrayIcon, 1, WM_MOUSEMOVE));
    ASSERT_TRUE(WaitUntilIdle(main));
    EXPECT_TRUE(veyra_.Running());
}

}  // namespace
}  // namespace veyra::ui
