// The Startup tab as a user meets it: Run values added with reg.exe (a quoted program path with
// arguments, a REG_EXPAND_SZ value that must not be listed, a Wow6432Node value that must follow
// the native ones, a quoted helper with one argument whose publisher shows through the cut at the
// last space) and files in the all-users Startup folder (a shortcut to the helper, whose publisher
// comes from the helper's version resource, a sub-folder and a "Desktop.ini" in a letter case the
// tab does not leave out) are shown as the tab promises; the jump to a registry entry leaves no
// favourite behind; a picture of the tab. Every value, file and folder a test adds goes again.

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "driver.h"

namespace veyra::ui {
namespace {

constexpr int kStartupTab = 5;
constexpr int kStartupListId = 1044;
constexpr UINT kCmdJumpToEntry = 32934;

constexpr int kColName = 0, kColStatus = 1, kColPublisher = 2, kColSource = 3, kColCommand = 4;

const wchar_t kRunKey[] = L"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kRunKeyWow[] = L"HKLM\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kRunSubKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kRunSubKeyWow[] = L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kFavoritesKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Regedit\\Favorites";

const wchar_t kQuotedValue[] = L"VeyraTestQuoted";
const wchar_t kQuotedData[] = L"\"C:\\Program Files\\Veyra Test\\tool.exe\" --tray --quiet";
const wchar_t kQuotedCommand[] = L"C:\\Program Files\\Veyra Test\\tool.exe --tray --quiet";
const wchar_t kExpandValue[] = L"VeyraTestExpand";
const wchar_t kWowValue[] = L"VeyraTestWow";
const wchar_t kWowData[] = L"C:\\windows\\syswow64\\notepad.exe";
const wchar_t kHelperValue[] = L"VeyraTestHelper";

const wchar_t kShortcutName[] = L"Veyra Helper.lnk";
const wchar_t kSubFolderName[] = L"Veyra Test Folder";
const wchar_t kDesktopIniName[] = L"Desktop.ini";
const wchar_t kHelperCompany[] = L"Veyra Tests";

std::wstring CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return Widen(std::string(info->test_suite_name()) + "." + info->name());
}

std::wstring SystemDirectory() {
    wchar_t dir[MAX_PATH] = {};
    GetSystemDirectoryW(dir, MAX_PATH);
    return dir;
}

// reg.exe of the prefix, as a user would run it; true when it exits with 0.
bool Reg(const std::vector<std::wstring>& args) {
    Process reg;
    if (!reg.Start(JoinPath(SystemDirectory(), L"reg.exe"), args)) return false;
    if (!reg.WaitExit(Millis(30000))) return false;
    return reg.ExitCode() == 0u;
}

bool KeyExists(const wchar_t* subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// The REG_SZ value names of a key, in enumeration order.
std::vector<std::wstring> StringValueNames(const wchar_t* subKey) {
    std::vector<std::wstring> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
        wchar_t name[260];
        DWORD chars = 260, type = 0;
        const LONG rc = RegEnumValueW(key, i, name, &chars, nullptr, &type, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc == ERROR_SUCCESS && type == REG_SZ) names.emplace_back(name, chars);
    }
    RegCloseKey(key);
    return names;
}

size_t CountValues(HKEY root, const wchar_t* subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
    DWORD count = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    return count;
}

std::wstring StartupFolder() {
    return SystemDirectory().substr(0, 3) + L"ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\";
}

bool MakeShortcut(const std::wstring& link, const std::wstring& target) {
    bool ok = false;
    IShellLinkW* shell = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&shell)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(shell->SetPath(target.c_str())) &&
            SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            ok = SUCCEEDED(file->Save(link.c_str(), TRUE));
            file->Release();
        }
        shell->Release();
    }
    return ok;
}

class StartupTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        comReady_ = SUCCEEDED(CoInitialize(nullptr));
        wowKeyExisted_ = KeyExists(kRunSubKeyWow);
        runKeyExisted_ = KeyExists(kRunSubKey);
    }

    void TearDown() override {
        for (const auto& [key, value] : values_) Reg({L"delete", key, L"/v", value, L"/f"});
        if (!wowKeyExisted_ && KeyExists(kRunSubKeyWow)) Reg({L"delete", kRunKeyWow, L"/f"});
        if (!runKeyExisted_ && KeyExists(kRunSubKey)) Reg({L"delete", kRunKey, L"/f"});
        for (auto it = files_.rbegin(); it != files_.rend(); ++it) DeleteFileW(it->c_str());
        for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) RemoveDirectoryW(it->c_str());
        if (comReady_) CoUninitialize();
    }

    void AddValue(const wchar_t* key, const wchar_t* name, const wchar_t* type, const std::wstring& data) {
        values_.emplace_back(key, name);
        ASSERT_TRUE(Reg({L"add", key, L"/v", name, L"/t", type, L"/d", data, L"/f"}))
            << "reg add " << Narrow(key) << " " << Narrow(name);
    }

    // The Startup folder, made (and later removed) where the prefix has none.
    std::wstring Folder() {
        const std::wstring folder = StartupFolder();
        std::wstring partial;
        size_t from = 3;
        while (from < folder.size()) {
            const size_t slash = folder.find(L'\\', from);
            partial = folder.substr(0, slash);
            if (GetFileAttributesW(partial.c_str()) == INVALID_FILE_ATTRIBUTES && CreateDirectoryW(partial.c_str(), nullptr))
                folders_.push_back(partial);
            from = slash + 1;
        }
        return folder;
    }

    void AddStartupFiles() {
        const std::wstring folder = Folder();
        ASSERT_EQ(GetFileAttributesW((folder + kDesktopIniName).c_str()), INVALID_FILE_ATTRIBUTES)
            << "the Startup folder already holds a desktop.ini";
        ASSERT_TRUE(comReady_);
        files_.push_back(folder + kShortcutName);
        ASSERT_TRUE(MakeShortcut(folder + kShortcutName, HelperExePath()));
        folders_.push_back(folder + kSubFolderName);
        ASSERT_TRUE(CreateDirectoryW((folder + kSubFolderName).c_str(), nullptr));
        files_.push_back(folder + kDesktopIniName);
        ASSERT_TRUE(WriteFileBytes(folder + kDesktopIniName, {'[', '.', ']', '\r', '\n'}));
    }

    bool Start() {
        list_ = StartOnTab(veyra_, dir_.Path(), kStartupTab, kStartupListId, &main_);
        if (!list_) {
            ADD_FAILURE() << "Veyra did not start on the Startup tab"
                          << (veyra_.Running() ? "" : " (Veyra.exe ended)");
            return false;
        }
        view_ = GetParent(list_);
        return true;
    }

    // The list once the worker's rows have arrived: they come in one go, so any row means all.
    Table Rows() {
        WaitFor([&] { return ListRowCount(list_) > 0; }, kFirstWindowTimeout);
        return ReadList(list_);
    }

    static int RowOf(const Table& t, const std::wstring& name) {
        for (size_t i = 0; i < t.size(); ++i)
            if (!t[i].empty() && t[i][kColName] == name) return static_cast<int>(i);
        return -1;
    }

    bool comReady_ = false;
    bool wowKeyExisted_ = false, runKeyExisted_ = false;
    std::vector<std::pair<std::wstring, std::wstring>> values_;
    std::vector<std::wstring> files_, folders_;
    TempDir dir_;
    VeyraProcess veyra_;
    HWND main_ = nullptr, list_ = nullptr, view_ = nullptr;
};

TEST_F(StartupTabTest, ShowsRunValuesAndStartupFolderFilesAsTheyAreRead) {
    AddValue(kRunKey, kQuotedValue, L"REG_SZ", kQuotedData);
    AddValue(kRunKey, kExpandValue, L"REG_EXPAND_SZ", L"%SystemRoot%\\system32\\notepad.exe");
    AddValue(kRunKey, kHelperValue, L"REG_SZ", L"\"" + HelperExePath() + L"\" --tray");
    AddValue(kRunKeyWow, kWowValue, L"REG_SZ", kWowData);
    AddStartupFiles();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Start());
    const Table t = Rows();
    ASSERT_FALSE(t.empty());
    for (const auto& row : t) ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(ListHeaderTexts(list_), (std::vector<std::wstring>{L"名称", L"状态", L"发布者", L"启动类型", L"命令行"}));

    // A quoted path with arguments loses its quotes; nothing names a real file, so no publisher.
    const int quoted = RowOf(t, kQuotedValue);
    ASSERT_GE(quoted, 0);
    EXPECT_EQ(t[quoted][kColCommand], kQuotedCommand);
    EXPECT_EQ(t[quoted][kColSource], L"Registry");
    EXPECT_EQ(t[quoted][kColStatus], L"");
    EXPECT_EQ(t[quoted][kColPublisher], L"");

    // The helper with one argument: cut at the last space, the rest names the helper, whose
    // version resource gives the publisher.
    const int helper = RowOf(t, kHelperValue);
    ASSERT_GE(helper, 0);
    EXPECT_EQ(t[helper][kColCommand], HelperExePath() + L" --tray");
    EXPECT_EQ(t[helper][kColPublisher], kHelperCompany);

    EXPECT_EQ(RowOf(t, kExpandValue), -1) << "a REG_EXPAND_SZ value is listed";

    // Every native Run value comes before the Wow6432Node one.
    const int wow = RowOf(t, kWowValue);
    ASSERT_GE(wow, 0);
    EXPECT_EQ(t[wow][kColCommand], kWowData);
    EXPECT_EQ(t[wow][kColSource], L"Registry");
    for (const std::wstring& name : StringValueNames(kRunSubKey)) {
        const int at = RowOf(t, name);
        EXPECT_GE(at, 0) << Narrow(name) << " is not listed";
        EXPECT_LT(at, wow) << Narrow(name) << " comes after the Wow6432Node value";
    }

    // The folder's entries follow all registry ones.
    const std::wstring folder = StartupFolder();
    int firstFolderRow = static_cast<int>(t.size());
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i][kColSource] == L"Startup Group") firstFolderRow = std::min(firstFolderRow, static_cast<int>(i));
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i][kColSource] == L"Registry") {
            EXPECT_LT(static_cast<int>(i), firstFolderRow) << Narrow(t[i][kColName]);
        }
    }

    const int shortcut = RowOf(t, kShortcutName);
    ASSERT_GE(shortcut, 0) << "the shortcut is not listed";
    EXPECT_EQ(t[shortcut][kColSource], L"Startup Group");
    EXPECT_EQ(t[shortcut][kColCommand], folder + kShortcutName) << "the shortcut itself, not its target";
    EXPECT_EQ(t[shortcut][kColPublisher], kHelperCompany) << "the publisher of the shortcut's target";

    const int sub = RowOf(t, kSubFolderName);
    ASSERT_GE(sub, 0) << "a sub-folder is listed like a file";
    EXPECT_EQ(t[sub][kColCommand], folder + kSubFolderName);
    EXPECT_EQ(t[sub][kColPublisher], L"");
    EXPECT_GE(RowOf(t, kDesktopIniName), 0) << "only \"desktop.ini\" in exactly that case is left out";
    EXPECT_EQ(RowOf(t, L"."), -1);
    EXPECT_EQ(RowOf(t, L".."), -1);

    SaveWindowPng(main_, JoinPath(OutputDir(CurrentTestName()), L"startup.png"));

    // The tab does not sort: a header click leaves the rows in the order they were read.
    constexpr UINT kMsgHeaderSort = WM_USER + 108;
    ASSERT_TRUE(PostMessageW(view_, kMsgHeaderSort, kColName, 0));
    ASSERT_TRUE(WaitUntilIdle(main_));
    EXPECT_EQ(ReadList(list_), t);
}

TEST_F(StartupTabTest, JumpToEntryLeavesNoFavouriteBehind) {
    AddValue(kRunKey, kQuotedValue, L"REG_SZ", kQuotedData);
    ASSERT_TRUE(Start());
    const Table t = Rows();
    const int row = RowOf(t, kQuotedValue);
    ASSERT_GE(row, 0);
    const size_t favoritesBefore = CountValues(HKEY_CURRENT_USER, kFavoritesKey);
    // Editors already running are not ours to end.
    std::vector<DWORD> before;
    for (const ProcessEntry& p : ProcessSnapshot()) before.push_back(p.pid);

    ASSERT_TRUE(SelectRow(list_, row));
    ASSERT_TRUE(SendCommand(view_, kCmdJumpToEntry));
    // The command runs on Veyra's window thread until the editor is idle and has been told.
    DWORD editor = 0;
    WaitFor(
        [&] {
            for (const ProcessEntry& p : ProcessSnapshot())
                if (std::find(before.begin(), before.end(), p.pid) == before.end() &&
                    _wcsicmp(ProcessName(p.pid).c_str(), L"regedit.exe") == 0)
                    editor = p.pid;
            return editor != 0;
        },
        Millis(30000));
    ASSERT_TRUE(WaitUntilIdle(main_, Millis(60000))) << "the jump does not come back";
    EXPECT_EQ(CountValues(HKEY_CURRENT_USER, kFavoritesKey), favoritesBefore) << "the temporary favourite stayed";
    if (editor) {
        UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, editor));
        if (process) {
            TerminateProcess(process.Get(), 0);
            WaitForSingleObject(process.Get(), 5000);
        }
    } else {
        std::cout << "note: no registry editor process was seen\n";
    }
}

}  // namespace
}  // namespace veyra::ui
