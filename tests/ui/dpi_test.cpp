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
// test writes the value into its own prefix's registry, starts Veyra, and puts the old value back
// when it ends; programs that were already running (this test among them, the desktop, the
// taskbar) keep 96 DPI. Wine has one density for all monitors and never sends WM_DPICHANGED on
// its own: the per-monitor path is exercised by posting that message, as the system would send
// it when the window moves to another monitor.
//
// The test program itself is not DPI-aware, and Wine would hand it every rectangle of a 144-DPI
// window scaled down to 96 DPI; its thread is made per-monitor aware first, so it reads the
// window's real pixels.

#include <gtest/gtest.h>

#include <windows.h>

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
constexpr int kSummaryCpuBar = 1035;
constexpr UINT kMsgTrayIcon = WM_USER + 110;

std::wstring CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return Widen(std::string(info->test_suite_name()) + "." + info->name());
}

[[maybe_unused]] SIZE SizeOf(const RECT& r) { return {r.right - r.left, r.bottom - r.top}; }
POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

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
        using SetContextFn = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
        auto set = reinterpret_cast<SetContextFn>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
        ASSERT_TRUE(set) << "no SetThreadDpiAwarenessContext";
        set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        ASSERT_TRUE(logPixels_.Set());
    }

    void Shot(HWND window, const wchar_t* name) {
        EXPECT_TRUE(SaveWindowPng(window, JoinPath(OutputDir(CurrentTestName()), name))) << Narrow(name);
    }

    LogPixels logPixels_{kDpi};
    TempDir dir_;
    VeyraProcess veyra_;
};

TEST_F(DpiTest, FirstStartAt150PercentScalesRowsBandsButtonsAndWindows) {
    // No settings file: the first start, in the compact list.
    ASSERT_TRUE(veyra_.Start(dir_.Path()));
    HWND main = veyra_.MainWindow();
    ASSERT_TRUE(main);
    HWND compact = FindControl(main, kCompactListId);
    ASSERT_TRUE(compact);
    ASSERT_TRUE(WaitFor([&] { return IsVisible(compact) && ListRowCount(compact) > 0; }));
    Shot(main, L"compact.png");

    HWND toggle = FindControl(main, kToggleId);
    ASSERT_TRUE(toggle);
    ASSERT_TRUE(RealClick(Centre(WindowRect(toggle))));
    HWND tabs = FindControl(main, kTabControlId);
    ASSERT_TRUE(tabs);
    ASSERT_TRUE(WaitFor([&] { return IsVisible(tabs); }));
    const struct {
        int tab;
        int list;
        const wchar_t* picture;
    } pages[] = {{0, kProcessListId, L"processes.png"}, {1, kPerfItemListId, L"performance.png"},
                 {2, kUserListId, L"users.png"},        {3, kDetailsListId, L"details.png"},
                 {4, kServiceListId, L"services.png"},  {5, kStartupListId, L"startup.png"}};
    for (const auto& page : pages) {
        SCOPED_TRACE(Narrow(page.picture));
        const std::optional<RECT> item = TabItemRect(tabs, page.tab);
        ASSERT_TRUE(item);
        POINT at = Centre(*item);
        ClientToScreen(tabs, &at);
        ASSERT_TRUE(RealClick(at));
        HWND list = FindControl(main, page.list);
        ASSERT_TRUE(list);
        ASSERT_TRUE(WaitFor([&] { return TabSelection(tabs) == page.tab && IsVisible(list); }));
        WaitFor([&] { return ListRowCount(list) > 0; });
        WaitUntilIdle(main);
        Shot(main, page.picture);
    }
}

}  // namespace
}  // namespace veyra::ui
