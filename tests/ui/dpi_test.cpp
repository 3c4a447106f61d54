// Veyra at 150 % display scaling (144 DPI): every fixed pixel size of the layout is written for
// 96 DPI and scaled by the window's density. The test starts Veyra for the first time (no
// settings file) with the prefix at 144 DPI, switches through every tab and the compact list with
// real clicks, opens the summary window, reads the geometry of rows, header bands, buttons and
// windows against the scaled sizes, checks on the screen that the row icons lie inside their rows,
// and keeps a picture of each.
//
// How Wine takes the density: every process reads HKCU\Control Panel\Desktop\LogPixels once, as
// it starts (GetDeviceCaps(LOGPIXELSY), GetDpiForSystem and GetDpiForWindow then give it), and
// the value does not need to be there before the wineserver or the desktop process start. So the
// test writes the value into the prefix's registry, starts Veyra, and puts the old value back
// when it ends, so the tests that share the prefix after it start at 96 DPI again; programs that
// were already running (this test among them, the desktop, the taskbar) keep 96 DPI throughout. Wine has one density for all monitors and never sends WM_DPICHANGED on
// its own: the per-monitor path is exercised by posting that message, as the system would send
// it when the window moves to another monitor.
//
// The test program itself is not DPI-aware, and Wine would hand it every rectangle of a 144-DPI
// window scaled down to 96 DPI; its thread is made per-monitor aware first, so it reads the
// window's real pixels.

#include <gtest/gtest.h>

#include <windows.h>
#include <prsht.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "driver.h"

namespace veyra::ui {
namespace {

constexpr int kDpi = 144;
constexpr int Scaled(int px) { return (px * kDpi + 48) / 96; }

constexpr int kTabControlId = 1001;
constexpr int kToggleId = 1025;
constexpr int kCompactListId = 1028;
constexpr int kProcessListId = 1000, kEndTaskId = 1017;
constexpr int kPerfItemListId = 1010;
constexpr int kUserListId = 1004, kDisconnectId = 1019;
constexpr int kDetailsListId = 1016, kEndProcessId = 1011;
constexpr int kServiceListId = 1003, kOpenServicesId = 1027;
constexpr int kStartupListId = 1044;
constexpr int kResourceMonitorId = 1023;
constexpr int kDetailsPidColumn = 2;
constexpr int kImageIconId = 1051;
constexpr UINT kCmdAbout = 32774;
constexpr int kConfListId = 1000;
constexpr int kSummaryCpuBar = 1035;
constexpr UINT kMsgTrayIcon = WM_USER + 110;

std::wstring CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return Widen(std::string(info->test_suite_name()) + "." + info->name());
}

SIZE SizeOf(const RECT& r) { return {r.right - r.left, r.bottom - r.top}; }
POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A system metric at the test's density.
int GetSystemMetricsForDpiOf(int index) {
    using Fn = int(WINAPI*)(int, UINT);
    auto get = reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetSystemMetricsForDpi")));
    return get ? get(index, kDpi) : 0;
}

// LogPixels of the prefix for the life of the object; the old value (or none) comes back.
class LogPixels {
public:
    explicit LogPixels(DWORD dpi) {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                            KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_, nullptr) != ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        DWORD type = 0, size = sizeof old_;
        hadOld_ = RegQueryValueExW(key_, L"LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&old_), &size) ==
                      ERROR_SUCCESS &&
                  type == REG_DWORD;
        set_ = RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi) ==
               ERROR_SUCCESS;
    }
    ~LogPixels() {
        if (!key_) return;
        if (hadOld_)
            RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof old_);
        else
            RegDeleteValueW(key_, L"LogPixels");
        RegCloseKey(key_);
    }
    LogPixels(const LogPixels&) = delete;
    LogPixels& operator=(const LogPixels&) = delete;
    bool Set() const { return set_; }

private:
    HKEY key_ = nullptr;
    DWORD old_ = 0;
    bool hadOld_ = false;
    bool set_ = false;
};

class DpiTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto set = reinterpret_cast<SetContextFn>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
        ASSERT_TRUE(set) << "no SetThreadDpiAwarenessContext";
        setContext_ = set;
        oldContext_ = set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        ASSERT_TRUE(logPixels_.Set());
    }

    void TearDown() override {
        if (HasFailure()) SaveScreenPng(JoinPath(OutputDir(CurrentTestName()), L"failure.png"));
        // The tests after this one read windows as before.
        if (setContext_ && oldContext_) setContext_(oldContext_);
    }

    // A real click, at least a double-click time after the one before: Wine makes two clicks on
    // one window within that time a double-click, wherever they are.
    bool Click(POINT screen) {
        const auto gap = Millis(GetDoubleClickTime() + 100);
        const auto since = std::chrono::steady_clock::now() - lastClick_;
        if (since < gap) Sleep(static_cast<DWORD>(std::chrono::duration_cast<Millis>(gap - since).count()));
        const bool sent = RealClick(screen);
        lastClick_ = std::chrono::steady_clock::now();
        return sent;
    }

    // Clicks until `done` holds, three times at most. Now and then Wine loses a click sent
    // through the input queue (the pointer moves, the button never reaches the window); a click
    // that arrives and does not work fails all three times.
    bool ClickUntil(POINT screen, const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!Click(screen)) return false;
            if (WaitFor(done, Millis(3000))) return true;
            std::cout << "click at " << screen.x << "," << screen.y << " lost, again\n";
        }
        return false;
    }

    void Shot(HWND window, const wchar_t* name) {
        EXPECT_TRUE(SaveWindowPng(window, JoinPath(OutputDir(CurrentTestName()), name))) << Narrow(name);
    }

    using SetContextFn = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
    SetContextFn setContext_ = nullptr;
    DPI_AWARENESS_CONTEXT oldContext_ = nullptr;
    LogPixels logPixels_{kDpi};
    std::chrono::steady_clock::time_point lastClick_{};
    TempDir dir_;
    VeyraProcess veyra_;
};

// The list's header control: for the Processes, Users and Startup lists the band above the rows.
HWND HeaderOf(HWND list) {
    LRESULT header = 0;
    SendWithTimeout(list, LVM_GETHEADER, 0, 0, &header);
    return reinterpret_cast<HWND>(header);
}

int RowHeight(HWND list, int row = 0) {
    const std::optional<RECT> r = ListRowRect(list, row);
    return r ? static_cast<int>(r->bottom - r->top) : -1;
}

// What the icon column of a row shows: the rows of the screen, from the row's top, that hold
// anything but the background between x = left and right (screen coordinates).
struct IconExtent {
    int first = -1, last = -1;  // -1: nothing drawn
    int Height() const { return first < 0 ? 0 : last - first + 1; }
};

IconExtent IconExtentInRow(const RECT& rowOnScreen, int left, int right) {
    const RECT area{left, rowOnScreen.top, right, rowOnScreen.bottom};
    const std::vector<uint32_t> pixels = ScreenPixels(area);
    const int w = right - left, h = rowOnScreen.bottom - rowOnScreen.top;
    IconExtent e;
    if (w <= 0 || h <= 0 || pixels.size() != static_cast<size_t>(w) * h) return e;
    const uint32_t background = pixels[0];  // the row's top left corner, where no icon reaches
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (pixels[static_cast<size_t>(y * w + x)] != background) {
                if (e.first < 0) e.first = y;
                e.last = y;
                break;
            }
    return e;
}

RECT RowOnScreen(HWND list, int row) {
    RECT r = ListRowRect(list, row).value_or(RECT{});
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST_F(DpiTest, FirstStartAt150PercentScalesRowsBandsButtonsAndWindows) {
    // No settings file: the first start, in the compact list, with the default window sizes
    // scaled to the system's density.
    ASSERT_TRUE(veyra_.Start(dir_.Path()));
    HWND main = veyra_.MainWindow();
    ASSERT_TRUE(main);
    HWND compact = FindControl(main, kCompactListId);
    ASSERT_TRUE(compact);
    ASSERT_TRUE(WaitFor([&] { return IsVisible(compact) && ListRowCount(compact) >= 2; }));
    EXPECT_EQ(SizeOf(WindowRect(main)).cx, Scaled(490));
    EXPECT_EQ(SizeOf(WindowRect(main)).cy, Scaled(515));
    EXPECT_EQ(RowHeight(compact), Scaled(28));
    // The pointer away from the rows, so that no row is hot.
    ASSERT_TRUE(RealMove(POINT{WindowRect(main).right + 40, WindowRect(main).bottom + 40}));
    WaitUntilIdle(main);
    Shot(main, L"compact.png");
    // The icons are the shell's small icons, 24 pixels at this density: each lies inside its
    // row with room above and below, as large as the 16-pixel icon would not be.
    const int iconSide = GetSystemMetricsForDpiOf(SM_CYSMICON);
    for (int row = 0; row < 2; ++row) {
        const RECT r = RowOnScreen(compact, row);
        const IconExtent icon = IconExtentInRow(r, r.left + Scaled(8), r.left + Scaled(8) + iconSide);
        SCOPED_TRACE("compact row " + std::to_string(row));
        EXPECT_GT(icon.Height(), 16) << "the icon is drawn no larger than at 96 DPI";
        EXPECT_GE(icon.first, 1);
        EXPECT_LE(icon.last, static_cast<int>(r.bottom - r.top) - 2) << "the icon runs to the next row";
    }

    // "More details" with a real click, then every tab with a real click on its item.
    HWND toggle = FindControl(main, kToggleId);
    ASSERT_TRUE(toggle);
    ASSERT_TRUE(Click(Centre(WindowRect(toggle))));
    HWND tabs = FindControl(main, kTabControlId);
    ASSERT_TRUE(tabs);
    ASSERT_TRUE(WaitFor([&] { return IsVisible(tabs); }));
    EXPECT_TRUE(WaitFor([&] { return SizeOf(WindowRect(main)).cx == Scaled(690); }));
    EXPECT_EQ(SizeOf(WindowRect(main)).cy, Scaled(590));

    struct Expect {
        int id;  // a control of the tab
        SIZE size;
    };
    const struct {
        int tab;
        int list;
        const wchar_t* picture;
        int rowHeight;   // 0: not checked
        int bandHeight;  // header band above the rows; 0: none
        Expect button;
    } pages[] = {
        {0, kProcessListId, L"processes.png", Scaled(28), Scaled(56), {kEndTaskId, {Scaled(90), Scaled(24)}}},
        {1, kPerfItemListId, L"performance.png", Scaled(60), 0, {kResourceMonitorId, {Scaled(200), Scaled(25)}}},
        {2, kUserListId, L"users.png", Scaled(28), Scaled(56), {kDisconnectId, {Scaled(90), Scaled(24)}}},
        {3, kDetailsListId, L"details.png", Scaled(22), 0, {kEndProcessId, {Scaled(90), Scaled(24)}}},
        {4, kServiceListId, L"services.png", 0, 0, {kOpenServicesId, {Scaled(200), Scaled(25)}}},
        {5, kStartupListId, L"startup.png", 0, Scaled(45), {0, {}}},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(Narrow(page.picture));
        const std::optional<RECT> item = TabItemRect(tabs, page.tab);
        ASSERT_TRUE(item);
        POINT at = Centre(*item);
        ClientToScreen(tabs, &at);
        HWND list = FindControl(main, page.list);
        ASSERT_TRUE(list);
        ASSERT_TRUE(ClickUntil(at, [&] { return TabSelection(tabs) == page.tab && IsVisible(list); }))
            << "tab " << TabSelection(tabs) << " still selected";
        if (page.rowHeight) {
            ASSERT_TRUE(WaitFor([&] { return ListRowCount(list) > 0; }));
            EXPECT_EQ(RowHeight(list), page.rowHeight);
        }
        if (page.bandHeight) {
            HWND band = HeaderOf(list);
            ASSERT_TRUE(band);
            EXPECT_TRUE(WaitFor([&] { return SizeOf(WindowRect(band)).cy == page.bandHeight; }))
                << SizeOf(WindowRect(band)).cy;
            // The rows begin right under the band.
            EXPECT_EQ(WindowRect(list).top, WindowRect(band).bottom);
        }
        if (page.button.id) {
            HWND button = FindControl(main, page.button.id);
            ASSERT_TRUE(button);
            EXPECT_TRUE(WaitFor([&] {
                const SIZE size = SizeOf(WindowRect(button));
                return size.cx == page.button.size.cx && size.cy == page.button.size.cy;
            })) << SizeOf(WindowRect(button)).cx << " x " << SizeOf(WindowRect(button)).cy;
        }
        WaitUntilIdle(main);
        Shot(main, page.picture);
        if (page.list == kDetailsListId) {
            // The row icon sits left of the name and inside its 33-pixel row.
            const RECT r = RowOnScreen(list, 0);
            const IconExtent icon = IconExtentInRow(r, r.left + Scaled(6) - Scaled(25), r.left);
            EXPECT_GT(icon.Height(), 16);
            EXPECT_GE(icon.first, 1);
            EXPECT_LE(icon.last, static_cast<int>(r.bottom - r.top) - 2) << "the icon runs to the next row";
        }
    }

    // Back on the Performance tab, the memory row for its composition bar.
    {
        const std::optional<RECT> item = TabItemRect(tabs, 1);
        ASSERT_TRUE(item);
        POINT at = Centre(*item);
        ClientToScreen(tabs, &at);
        HWND list = FindControl(main, kPerfItemListId);
        ASSERT_TRUE(ClickUntil(at, [&] { return TabSelection(tabs) == 1 && IsVisible(list); }));
        WaitUntilIdle(main);
        const RECT row = RowOnScreen(list, 1);
        EXPECT_TRUE(ClickUntil(Centre(row), [&] { return SelectedRows(list) == std::vector<int>{1}; }))
            << SelectedRows(list).size() << " selected; row " << row.left << "," << row.top << "-" << row.right << ","
            << row.bottom;
        WaitUntilIdle(main);
        Shot(main, L"performance_memory.png");
    }

    // The summary window, which opens from the notification icon while the main window is hidden.
    // The icon's click arrives as the icon's callback message.
    ASSERT_TRUE(PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0));
    ASSERT_TRUE(WaitFor([&] { return IsIconic(main); }));
    ASSERT_TRUE(PostMessageW(main, kMsgTrayIcon, 0, WM_LBUTTONUP));
    HWND summary = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (HWND w : TopLevelWindows(veyra_.Pid(), true))
            if (w != main && GetDlgItem(w, kSummaryCpuBar)) summary = w;
        return summary != nullptr;
    })) << "no summary window";
    EXPECT_TRUE(WaitFor([&] {
        const SIZE size = SizeOf(WindowRect(summary));
        return size.cx == Scaled(259) && size.cy == Scaled(311);
    })) << SizeOf(WindowRect(summary)).cx << " x " << SizeOf(WindowRect(summary)).cy;
    WaitUntilIdle(summary);
    Shot(summary, L"summary_window.png");
}

TEST_F(DpiTest, MainWindowFollowsADensityChangeToTheSuggestedRectangle) {
    // What the system sends when the window moves to a monitor of another density: the new
    // density and the rectangle it suggests. Wine has one density for every monitor, so the
    // window's own stays 144 and the sizes scaled by it stay; what is checked is that the window
    // takes the rectangle and lays itself out again in it.
    veyra::SettingsRecord settings = veyra::MakeDefaultSettings();
    settings.moreDetails = 1;
    settings.selectedTab = 0;
    ASSERT_TRUE(veyra_.Start(dir_.Path(), SettingsFileBytes(settings)));
    HWND main = veyra_.MainWindow();
    ASSERT_TRUE(main);
    HWND list = FindControl(main, kProcessListId);
    HWND button = FindControl(main, kEndTaskId);
    ASSERT_TRUE(list && button);
    ASSERT_TRUE(WaitFor([&] { return IsVisible(list) && ListRowCount(list) > 0; }));
    HWND view = GetParent(list);
    // The start-up layout done: the list spans its view.
    ASSERT_TRUE(WaitFor([&] { return SizeOf(WindowRect(list)).cx == ClientRect(view).right; }));
    WaitUntilIdle(main);

    const RECT before = WindowRect(main);
    const RECT suggested{before.left + 30, before.top + 20, before.left + 30 + Scaled(600), before.top + 20 + Scaled(520)};
    RemoteBuffer remote(veyra_.Pid(), sizeof suggested);
    ASSERT_TRUE(remote.Valid() && remote.Write(0, &suggested, sizeof suggested));
    ASSERT_TRUE(SendWithTimeout(main, WM_DPICHANGED, MAKEWPARAM(kDpi, kDpi),
                                reinterpret_cast<LPARAM>(remote.Address())));
    WaitUntilIdle(main);
    const RECT after = WindowRect(main);
    EXPECT_EQ(after.left, suggested.left);
    EXPECT_EQ(after.top, suggested.top);
    EXPECT_EQ(SizeOf(after).cx, SizeOf(suggested).cx);
    EXPECT_EQ(SizeOf(after).cy, SizeOf(suggested).cy);

    // The view was laid out in the new client area: the list spans it and the button keeps its
    // scaled size and its place 110 pixels (at 96 DPI) left of the right edge.
    EXPECT_TRUE(WaitFor([&] { return SizeOf(WindowRect(list)).cx == ClientRect(view).right; }))
        << SizeOf(WindowRect(list)).cx << " against " << ClientRect(view).right;
    EXPECT_EQ(SizeOf(WindowRect(button)).cx, Scaled(90));
    EXPECT_EQ(SizeOf(WindowRect(button)).cy, Scaled(24));
    RECT place = WindowRect(button);
    MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&place), 2);
    EXPECT_EQ(place.left, ClientRect(view).right - Scaled(110));
    EXPECT_EQ(RowHeight(list), Scaled(28));
    Shot(main, L"after_density_change.png");

    // To a 200 % monitor and back: the column widths, which are the user's own pixels, grow by
    // 192 / 144 and come back, so that the same columns show the same texts on both monitors.
    const std::vector<int> widths = ListColumnWidths(list);
    ASSERT_FALSE(widths.empty());
    auto sendChange = [&](int dpi) {
        return remote.Write(0, &suggested, sizeof suggested) &&
               SendWithTimeout(main, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote.Address())) &&
               WaitUntilIdle(main);
    };
    ASSERT_TRUE(sendChange(192));
    const std::vector<int> wider = ListColumnWidths(list);
    ASSERT_EQ(wider.size(), widths.size());
    for (size_t c = 0; c < widths.size(); ++c)
        EXPECT_EQ(wider[c], (widths[c] * 192 + kDpi / 2) / kDpi) << "column " << c;
    ASSERT_TRUE(sendChange(kDpi));
    const std::vector<int> back = ListColumnWidths(list);
    ASSERT_EQ(back.size(), widths.size());
    for (size_t c = 0; c < widths.size(); ++c) EXPECT_NEAR(back[c], widths[c], 1) << "column " << c;
}

TEST_F(DpiTest, PropertySheetAndAboutBoxAt150Percent) {
    HWND main = nullptr;
    HWND list = StartOnTab(veyra_, dir_.Path(), 3, kDetailsListId, &main);
    ASSERT_TRUE(list && main);

    // Veyra's own row, opened with a real double-click on its name.
    int row = -1;
    ASSERT_TRUE(WaitFor([&] {
        const Table rows = ReadList(list);
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].size() > kDetailsPidColumn && rows[r][kDetailsPidColumn] == std::to_wstring(veyra_.Pid()))
                row = static_cast<int>(r);
        return row >= 0;
    }, kFirstWindowTimeout));
    const RECT r = RowOnScreen(list, row);
    const POINT at{r.left + Scaled(40), (r.top + r.bottom) / 2};
    const std::vector<HWND> before = TopLevelWindows(veyra_.Pid(), true);
    auto sheetShown = [&](HWND& found) {
        for (HWND w : TopLevelWindows(veyra_.Pid(), true)) {
            LRESULT page = 0;
            if (std::find(before.begin(), before.end(), w) == before.end() &&
                SendWithTimeout(w, PSM_GETCURRENTPAGEHWND, 0, 0, &page) && page)
                found = w;
        }
        return found != nullptr;
    };
    HWND sheet = nullptr;
    for (int attempt = 0; attempt < 3 && !sheet; ++attempt) {
        ASSERT_TRUE(RealDoubleClick(at));
        WaitFor([&] { return sheetShown(sheet); }, Millis(4000));
    }
    ASSERT_TRUE(sheet) << "no property sheet after a double-click on Veyra's row";
    EXPECT_TRUE(WaitFor([&] {
        const SIZE size = SizeOf(WindowRect(sheet));
        return size.cx == Scaled(550) && size.cy == Scaled(580);
    })) << SizeOf(WindowRect(sheet)).cx << " x " << SizeOf(WindowRect(sheet)).cy;
    // The image page's 48-pixel icon at (10, 18).
    LRESULT page = 0;
    ASSERT_TRUE(SendWithTimeout(sheet, PSM_GETCURRENTPAGEHWND, 0, 0, &page) && page);
    HWND icon = GetDlgItem(reinterpret_cast<HWND>(page), kImageIconId);
    ASSERT_TRUE(icon);
    RECT place = WindowRect(icon);
    MapWindowPoints(nullptr, reinterpret_cast<HWND>(page), reinterpret_cast<POINT*>(&place), 2);
    EXPECT_EQ(place.left, Scaled(10));
    EXPECT_EQ(place.top, Scaled(18));
    EXPECT_EQ(SizeOf(place).cx, Scaled(48));
    EXPECT_EQ(SizeOf(place).cy, Scaled(48));
    WaitUntilIdle(sheet);
    Shot(sheet, L"properties.png");
    PostMessageW(sheet, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(sheet); }));

    // The About box: its band, logo and badge drawn at the dialog's density.
    ASSERT_TRUE(SendCommand(main, kCmdAbout));
    HWND about = WaitForTopLevelWindow(veyra_.Pid(), L"关于 Quelt Task Manager");
    ASSERT_TRUE(about);
    WaitUntilIdle(about);
    Shot(about, L"about.png");
    PressDialogButton(about, IDOK);
}

TEST_F(DpiTest, PreferencesProgramAt150Percent) {
    // VeyraConf is system aware: at 144 DPI its margins, the list's top under the template's
    // texts and its smallest size are one and a half times as large.
    const std::wstring exe = dir_.File(L"VeyraConf.exe");
    ASSERT_TRUE(CopyFileW(ToWindowsPath(VEYRA_UI_CONF_EXE).c_str(), exe.c_str(), TRUE));
    ASSERT_TRUE(WriteFileBytes(dir_.File(L"Veyra.CFG"), DefaultSettingsFileBytes()));
    Process conf;
    ASSERT_TRUE(conf.Start(exe, {}, dir_.Path()));
    HWND dialog = WaitForTopLevelWindow(conf.Pid(), L"参数设置", kFirstWindowTimeout);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(WaitFor([&] { return IsVisible(dialog); }));
    WaitUntilIdle(dialog);
    HWND list = GetDlgItem(dialog, kConfListId);
    ASSERT_TRUE(list);
    RECT place = WindowRect(list);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    EXPECT_EQ(place.left, Scaled(15));
    EXPECT_EQ(place.top, Scaled(145));
    EXPECT_EQ(place.right, ClientRect(dialog).right - Scaled(15));
    // Shrunk with the frame as far as it goes: the smallest tracking size.
    const RECT frame = WindowRect(dialog);
    ASSERT_TRUE(SetWindowPos(dialog, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    EXPECT_TRUE(WaitFor([&] { return SizeOf(WindowRect(dialog)).cx == Scaled(450); }))
        << SizeOf(WindowRect(dialog)).cx;
    EXPECT_EQ(SizeOf(WindowRect(dialog)).cy, Scaled(300));
    SetWindowPos(dialog, nullptr, 0, 0, SizeOf(frame).cx, SizeOf(frame).cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    WaitUntilIdle(dialog);
    Shot(dialog, L"conf_dialog.png");
    PressDialogButton(dialog, IDCANCEL);
    EXPECT_TRUE(conf.WaitExit());
}

}  // namespace
}  // namespace veyra::ui
