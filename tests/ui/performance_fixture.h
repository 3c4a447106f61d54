// What the end-to-end tests of the Performance tab share: Veyra started in full
// mode on that tab with its page and item list found, a disk registered the way
// Windows registers one (Wine enumerates none of its own), and screenshots named
// after the running test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "driver.h"

namespace veyra::ui {

constexpr int kTabControlId = 1001;
constexpr int kPerformanceTab = 1;
constexpr int kItemListId = 1010;
constexpr int kTitleId = 1006;
constexpr int kCaptionId = 1007;
constexpr int kDescriptionId = 1009;

inline std::wstring CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return Widen(std::string(info->test_suite_name()) + "." + info->name());
}

// The colour of one screen pixel (ScreenPixels gives 0x00RRGGBB; this a COLORREF).
inline COLORREF ScreenPixel(POINT screen) {
    const std::vector<uint32_t> pixels = ScreenPixels(RECT{screen.x, screen.y, screen.x + 1, screen.y + 1});
    if (pixels.empty()) return CLR_INVALID;
    return RGB((pixels[0] >> 16) & 0xFF, (pixels[0] >> 8) & 0xFF, pixels[0] & 0xFF);
}

// The whole text of a Unix file through the drive Wine maps the root to; /proc files report no
// size and are read until they end. Empty when it cannot be read (not under Wine).
inline std::string ReadUnixText(const std::string& unixPath) {
    std::wstring path = L"Z:";
    for (char c : unixPath) path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
    CloseHandle(h);
    return text;
}

// Under Wine the disk rows are the kernel's block devices, named by their model or, when the
// kernel knows none, by the device's name: whether `name` is one of those.
inline bool IsKernelDiskName(const std::wstring& name) {
    const std::string stats = ReadUnixText("/proc/diskstats");
    size_t at = 0;
    while (at < stats.size()) {
        const size_t end = std::min(stats.find('\n', at), stats.size());
        char device[64] = {};
        if (std::sscanf(stats.substr(at, end - at).c_str(), "%*u %*u %63s", device) == 1) {
            std::string model = ReadUnixText(std::string("/sys/block/") + device + "/device/model");
            while (!model.empty() && (model.back() == '\n' || model.back() == ' ')) model.pop_back();
            if (name == Widen(model.empty() ? device : model)) return true;
        }
        at = end + 1;
    }
    return false;
}

class PerformanceTabFixture : public ::testing::Test {
protected:
    void TearDown() override {
        if (veyra_.Running()) veyra_.Close();
        if (!diskInstance_.empty()) {
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, kDiskEnumKey);
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, (kEnumKey + diskInstance_).c_str());
        }
    }

    // Disk 0 as Windows lists it under the disk service's enumeration, with its
    // friendly name under the device's own key; both go at the test's end.
    void RegisterDisk(const std::wstring& instance, const std::wstring& friendlyName) {
        diskInstance_ = instance;
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDiskEnumKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        const DWORD count = 1;
        RegSetValueExW(key, L"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
        SetString(key, L"0", instance);
        RegCloseKey(key);
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (kEnumKey + instance).c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        SetString(key, L"FriendlyName", friendlyName);
        RegCloseKey(key);
    }

    static veyra::SettingsRecord FullModeOnPerformance() {
        veyra::SettingsRecord s = veyra::MakeDefaultSettings();
        s.moreDetails = 1;
        s.selectedTab = kPerformanceTab;
        s.updateInterval = 1.0f;
        return s;
    }

    // Starts Veyra with `settings` (which must open the Performance tab in full
    // mode) and waits until the tab, its page and its item list are shown.
    bool Start(const veyra::SettingsRecord& settings = FullModeOnPerformance()) {
        settings_ = settings;
        if (!veyra_.Start(dir_.Path(), SettingsFileBytes(settings))) {
            ADD_FAILURE() << "Veyra.exe could not be started";
            return false;
        }
        main_ = veyra_.MainWindow();
        if (!main_) {
            ADD_FAILURE() << "no main window appeared";
            return false;
        }
        HWND tab = FindControl(main_, kTabControlId);
        for (HWND w : Descendants(main_))
            if (GetDlgItem(w, kTitleId) && GetDlgItem(w, kDescriptionId) && GetDlgItem(w, kCaptionId)) page_ = w;
        if (!tab || !page_) {
            ADD_FAILURE() << "no tab control or no performance page";
            return false;
        }
        view_ = GetParent(page_);
        list_ = GetDlgItem(view_, kItemListId);
        if (!list_ ||
            !WaitFor([&] { return TabSelection(tab) == kPerformanceTab && IsVisible(list_) && IsVisible(page_); })) {
            ADD_FAILURE() << "the Performance tab is not the one shown";
            return false;
        }
        return true;
    }

    void Screenshot(const std::wstring& name) {
        const std::wstring path = JoinPath(OutputDir(CurrentTestName()), name);
        EXPECT_TRUE(SaveWindowPng(main_, path)) << Narrow(path);
    }

    // The shown static child of the page whose height is `height`: the graphs and bars are
    // statics without an id of their own.
    HWND ShownStatic(int height) {
        constexpr int kNoId = 0xFFFF;
        for (HWND w : Descendants(page_)) {
            const RECT r = WindowRect(w);
            if (GetParent(w) == page_ && ClassName(w) == L"Static" && GetDlgCtrlID(w) == kNoId && IsVisible(w) &&
                r.bottom - r.top == height)
                return w;
        }
        return nullptr;
    }

    TempDir dir_;
    VeyraProcess veyra_;
    veyra::SettingsRecord settings_{};
    HWND main_ = nullptr;
    HWND page_ = nullptr;
    HWND view_ = nullptr;  // the host of the item list, the splitter and the page
    HWND list_ = nullptr;

private:
    static constexpr wchar_t kDiskEnumKey[] = L"SYSTEM\\CurrentControlSet\\services\\Disk\\Enum";
    inline static const std::wstring kEnumKey = L"SYSTEM\\CurrentControlSet\\Enum\\";

    static void SetString(HKEY key, const wchar_t* name, const std::wstring& value) {
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }

    std::wstring diskInstance_;
};

}  // namespace veyra::ui
