// The Startup tab's data, against the registry and the file system of the
// test prefix: Run values added with reg.exe as a user's installer would,
// registry data that is not what it claims to be, the all-users Startup
// folder with a shortcut, a sub-folder and a "Desktop.ini", and the jump into
// the registry editor through a temporary favourite.

#include "framework/handles.h"
#include "views/startup/startup_entries.h"
#include "helper_process.h"
#include "win_test_support.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using wintest::HelperPath;

constexpr wchar_t kRunKeyName[] = L"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kWowRunKeyName[] = L"HKLM\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kCompany[] = L"Veyra Tests";

std::wstring SystemProgram(const wchar_t* name) {
    wchar_t dir[MAX_PATH] = {};
    ::GetSystemDirectoryW(dir, MAX_PATH);
    return std::wstring(dir) + L"\\" + name;
}

// Runs a program to its end; its exit code, or none when it did not start or end in time.
std::optional<DWORD> RunToEnd(const std::wstring& exe, const std::wstring& commandLine) {
    PROCESS_INFORMATION pi{};
    if (!wintest::StartProcess(exe, commandLine, pi)) return std::nullopt;
    fw::UniqueHandle process(pi.hProcess), thread(pi.hThread);
    if (::WaitForSingleObject(process.get(), 30000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.get(), 1);
        return std::nullopt;
    }
    DWORD code = 1;
    ::GetExitCodeProcess(process.get(), &code);
    return code;
}

// `reg add KEY /v NAME /t TYPE /d DATA /f`, with DATA quoted so that reg.exe reads it back as
// one argument (inner quotes escaped).
bool RegAdd(const std::wstring& key, const std::wstring& name, const std::wstring& type, const std::wstring& data) {
    std::wstring quoted = L"\"";
    for (wchar_t c : data) {
        if (c == L'"') quoted += L'\\';
        quoted += c;
    }
    quoted += L"\"";
    const std::wstring line =
        L"reg.exe add \"" + key + L"\" /v " + name + L" /t " + type + L" /d " + quoted + L" /f";
    const std::optional<DWORD> code = RunToEnd(SystemProgram(L"reg.exe"), line);
    return code && *code == 0;
}

// Removes a value of HKLM at scope end.
class MachineValue {
public:
    MachineValue(std::wstring keyPath, std::wstring name) : keyPath_(std::move(keyPath)), name_(std::move(name)) {}
    ~MachineValue() { ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, keyPath_.c_str(), name_.c_str()); }
    MachineValue(const MachineValue&) = delete;
    MachineValue& operator=(const MachineValue&) = delete;

private:
    std::wstring keyPath_, name_;
};

const veyra::StartupEntry* FindEntry(const std::vector<veyra::StartupEntry>& entries, const std::wstring& name) {
    for (const auto& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

int IndexOf(const std::vector<veyra::StartupEntry>& entries, const std::wstring& name) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name) return static_cast<int>(i);
    return -1;
}

// COM on the test's thread for the shortcut it writes.
class ComOnThread {
public:
    ComOnThread() : hr_(::CoInitialize(nullptr)) {}
    ~ComOnThread() {
        if (SUCCEEDED(hr_)) ::CoUninitialize();
    }
    bool ok() const { return SUCCEEDED(hr_); }

private:
    HRESULT hr_;
};

bool WriteShortcut(const std::wstring& lnk, const std::wstring& target) {
    IShellLinkW* link = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link))))
        return false;
    bool ok = SUCCEEDED(link->SetPath(target.c_str()));
    IPersistFile* file = nullptr;
    ok = ok && SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
    ok = ok && SUCCEEDED(file->Save(lnk.c_str(), TRUE));
    if (file) file->Release();
    link->Release();
    return ok;
}

// A copy of vhelper (which carries a version resource) in a folder whose name has a space.
// The folder's name is plain ASCII: Wine's shortcuts keep their target in the ANSI code page, so
// a target under a Chinese folder name would not resolve there.
class HelperCopy {
public:
    HelperCopy() {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        root_ = std::wstring(temp) + L"veyra-startup-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                std::to_wstring(++serial_);
        folder_ = root_ + L"\\My Tools";
        ::CreateDirectoryW(root_.c_str(), nullptr);
        ::CreateDirectoryW(folder_.c_str(), nullptr);
        exe_ = folder_ + L"\\vhelper.exe";
        copied_ = ::CopyFileW(HelperPath().c_str(), exe_.c_str(), FALSE) != FALSE;
    }
    ~HelperCopy() {
        ::DeleteFileW(exe_.c_str());
        ::RemoveDirectoryW(folder_.c_str());
        ::RemoveDirectoryW(root_.c_str());
    }
    HelperCopy(const HelperCopy&) = delete;
    HelperCopy& operator=(const HelperCopy&) = delete;
    bool copied() const { return copied_; }
    const std::wstring& exe() const { return exe_; }

private:
    static inline int serial_ = 0;
    std::wstring root_, folder_, exe_;
    bool copied_ = false;
};

// ---- Run keys ------------------------------------------------------------------------------

TEST(StartupRunKeys, RegAddValuesShowAsTheTabListsThem) {
    HelperCopy helper;
    ASSERT_TRUE(helper.copied());
    const std::wstring runPath = veyra::kRunKeyPath, wowPath = veyra::kRunKeyPathWow64;
    MachineValue quoted(runPath, L"VeyraTestQuoted"), expand(runPath, L"VeyraTestExpand"),
        plain(runPath, L"VeyraTestPlain"), wow(wowPath, L"VeyraTestWow");
    ASSERT_TRUE(RegAdd(kRunKeyName, L"VeyraTestQuoted", L"REG_SZ", L"\"" + helper.exe() + L"\" --background"));
    ASSERT_TRUE(RegAdd(kRunKeyName, L"VeyraTestExpand", L"REG_EXPAND_SZ", L"%SystemRoot%\\notepad.exe"));
    ASSERT_TRUE(RegAdd(kRunKeyName, L"VeyraTestPlain", L"REG_SZ", helper.exe()));
    ASSERT_TRUE(RegAdd(kWowRunKeyName, L"VeyraTestWow", L"REG_SZ", helper.exe()));

    const std::vector<veyra::StartupEntry> entries = veyra::ReadStartupEntries();

    const veyra::StartupEntry* q = FindEntry(entries, L"VeyraTestQuoted");
    ASSERT_NE(q, nullptr);
    // Quotes gone, arguments kept.
    EXPECT_EQ(q->command, helper.exe() + L" --background");
    EXPECT_EQ(q->source, L"Registry");
    EXPECT_EQ(q->location, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
    // The command as a whole names no file with an icon of its own (under Wine no name does), so
    // the entry's file is the command cut at its last space: the program, with its publisher.
    if (q->path == helper.exe()) {
        EXPECT_EQ(q->publisher, kCompany);
    } else {
        EXPECT_EQ(q->path, q->command) << "neither the command nor its cut";
        EXPECT_GE(q->iconIndex, 1);
    }

    EXPECT_EQ(FindEntry(entries, L"VeyraTestExpand"), nullptr) << "a REG_EXPAND_SZ value was listed";

    const veyra::StartupEntry* p = FindEntry(entries, L"VeyraTestPlain");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->command, helper.exe());
    // The whole value names the program (in a folder with a space): that is the entry's file,
    // whatever icon the lookup answers (under Wine always the first), with its publisher.
    EXPECT_EQ(p->path, helper.exe());
    EXPECT_EQ(p->publisher, kCompany);
    const veyra::StartupEntry* w = FindEntry(entries, L"VeyraTestWow");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->location, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run");
    EXPECT_EQ(w->command, helper.exe());

    // Every native entry comes before every Wow6432Node entry, and both before the folder's.
    const int wowIndex = IndexOf(entries, L"VeyraTestWow");
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].location == q->location) {
            EXPECT_LT(static_cast<int>(i), wowIndex) << i;
        }
        if (entries[i].source == L"Startup Group") {
            EXPECT_GT(static_cast<int>(i), wowIndex) << i;
        }
    }
}

// Values written with the registry calls themselves, which can store what reg.exe cannot.
class RunKeyValues : public ::testing::Test {
protected:
    static constexpr wchar_t kKey[] = L"Software\\VeyraTest\\Run";
    void SetUp() override {
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key_.put(),
                                    nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        key_.reset();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VeyraTest");
    }
    void Set(const wchar_t* name, DWORD type, const void* data, size_t bytes) {
        ASSERT_EQ(::RegSetValueExW(key_.get(), name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(bytes)),
                  ERROR_SUCCESS)
            << wintest::Narrow(name);
    }
    void SetText(const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ, bool terminated = true) {
        Set(name, type, text.c_str(), (text.size() + (terminated ? 1 : 0)) * sizeof(wchar_t));
    }
    std::vector<veyra::StartupEntry> Read() {
        std::vector<veyra::StartupEntry> entries;
        veyra::AppendRunKeyEntries(HKEY_CURRENT_USER, kKey, entries);
        return entries;
    }
    static inline void CloseKey(HKEY k) { ::RegCloseKey(k); }
    fw::Unique<HKEY, CloseKey> key_;
};

TEST_F(RunKeyValues, DataThatIsNoTerminatedShortStringIsSkippedAndTheRestStillRead) {
    SetText(L"a-first", L"C:\\first.exe");
    SetText(L"b-unterminated", L"C:\\open.exe", REG_SZ, false);
    SetText(L"c-too-long", L"C:\\" + std::wstring(300, L'x') + L".exe");
    const uint8_t binary[] = {0x43, 0, 0x3A, 0};
    Set(L"d-binary", REG_BINARY, binary, sizeof binary);
    const DWORD number = 7;
    Set(L"e-dword", REG_DWORD, &number, sizeof number);
    SetText(L"f-multi", std::wstring(L"C:\\a.exe\0", 9), REG_MULTI_SZ);
    SetText(L"g-expand", L"%TEMP%\\x.exe", REG_EXPAND_SZ);
    SetText(std::wstring(300, L'n').c_str(), L"C:\\long-name.exe");
    SetText(L"h-empty", L"");
    SetText(L"i-last", L"\"C:\\last one.exe\" /a /b");

    // Some registries (Wine's) store a terminator with every REG_SZ, whatever size was given;
    // the value then is a proper string and is listed.
    wchar_t probe[64] = {};
    DWORD probeBytes = sizeof probe;
    ASSERT_EQ(::RegQueryValueExW(key_.get(), L"b-unterminated", nullptr, nullptr, reinterpret_cast<BYTE*>(probe),
                                 &probeBytes),
              ERROR_SUCCESS);
    const bool storedOpen = probeBytes == std::wcslen(L"C:\\open.exe") * sizeof(wchar_t);
    if (!storedOpen) std::cout << "note: the registry terminated the open REG_SZ itself\n";

    const std::vector<veyra::StartupEntry> entries = Read();
    std::vector<std::wstring> names;
    for (const auto& e : entries) names.push_back(e.name);
    std::vector<std::wstring> expected = {L"a-first", L"h-empty", L"i-last"};
    if (!storedOpen) expected.insert(expected.begin() + 1, L"b-unterminated");
    EXPECT_EQ(names, expected);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().command, L"C:\\last one.exe /a /b");
    EXPECT_EQ(entries[0].location, L"HKEY_LOCAL_MACHINE\\Software\\VeyraTest\\Run");
}

TEST_F(RunKeyValues, AMissingKeyGivesNothing) {
    std::vector<veyra::StartupEntry> entries;
    veyra::AppendRunKeyEntries(HKEY_CURRENT_USER, L"Software\\VeyraTest\\Missing", entries);
    EXPECT_TRUE(entries.empty());
}

// ---- the Startup folder ----------------------------------------------------------------------

class StartupFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(com_.ok());
        folder_ = veyra::AllUsersStartupFolder();
        if (::GetFileAttributesW(folder_.c_str()) == INVALID_FILE_ATTRIBUTES) {
            ASSERT_EQ(::SHCreateDirectoryExW(nullptr, folder_.c_str(), nullptr), ERROR_SUCCESS);
            created_ = true;
        }
    }
    void TearDown() override {
        for (const std::wstring& f : files_) ::DeleteFileW(f.c_str());
        for (const std::wstring& d : dirs_) ::RemoveDirectoryW(d.c_str());
        if (created_) ::RemoveDirectoryW(folder_.substr(0, folder_.size() - 1).c_str());
    }
    std::wstring AddFile(const std::wstring& name, const std::string& text) {
        const std::wstring path = folder_ + name;
        EXPECT_TRUE(wintest::WriteWholeFile(path, wintest::Bytes(text)));
        files_.push_back(path);
        return path;
    }

    ComOnThread com_;
    std::wstring folder_;
    bool created_ = false;
    std::vector<std::wstring> files_, dirs_;
};

TEST_F(StartupFolder, ListsShortcutsSubFoldersAndDesktopIniOtherThanLowerCase) {
    EXPECT_EQ(folder_.substr(1), L":\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\");
    HelperCopy helper;
    ASSERT_TRUE(helper.copied());
    const std::wstring lnk = folder_ + L"VeyraTest helper.lnk";
    ASSERT_TRUE(WriteShortcut(lnk, helper.exe()));
    files_.push_back(lnk);
    const std::wstring sub = folder_ + L"VeyraTest folder";
    ASSERT_TRUE(::CreateDirectoryW(sub.c_str(), nullptr));
    dirs_.push_back(sub);
    AddFile(L"Desktop.ini", "[.ShellClassInfo]\r\n");
    AddFile(L"VeyraTest note.txt", "x");

    std::vector<veyra::StartupEntry> entries;
    veyra::AppendStartupFolderEntries(folder_, entries);

    const veyra::StartupEntry* shortcut = FindEntry(entries, L"VeyraTest helper.lnk");
    ASSERT_NE(shortcut, nullptr);
    // The shortcut itself is the entry's file; the publisher is its target's.
    EXPECT_EQ(shortcut->path, lnk);
    EXPECT_EQ(shortcut->command, lnk);
    EXPECT_EQ(shortcut->location, folder_);
    EXPECT_EQ(shortcut->source, L"Startup Group");
    EXPECT_EQ(shortcut->publisher, kCompany);
    EXPECT_EQ(veyra::PublisherTarget(lnk), helper.exe());

    const veyra::StartupEntry* folderEntry = FindEntry(entries, L"VeyraTest folder");
    ASSERT_NE(folderEntry, nullptr) << "a sub-folder must be listed like a file";
    EXPECT_EQ(folderEntry->path, sub);
    EXPECT_EQ(folderEntry->publisher, L"");

    EXPECT_NE(FindEntry(entries, L"Desktop.ini"), nullptr) << "only \"desktop.ini\" in lower case is left out";
    EXPECT_NE(FindEntry(entries, L"VeyraTest note.txt"), nullptr);
    for (const auto& e : entries) {
        EXPECT_NE(e.name, L".");
        EXPECT_NE(e.name, L"..");
    }

    // The whole reading lists them after the Run keys' entries.
    const std::vector<veyra::StartupEntry> all = veyra::ReadStartupEntries();
    const int shortcutIndex = IndexOf(all, L"VeyraTest helper.lnk");
    ASSERT_GE(shortcutIndex, 0);
    int lastRegistry = -1, firstFolder = static_cast<int>(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].source == L"Registry") lastRegistry = static_cast<int>(i);
        if (all[i].source == L"Startup Group") firstFolder = std::min(firstFolder, static_cast<int>(i));
    }
    EXPECT_LT(lastRegistry, firstFolder);
    EXPECT_LE(firstFolder, shortcutIndex);
}

TEST_F(StartupFolder, AShortcutThatCannotBeResolvedHasNoPublisher) {
    const std::wstring broken = AddFile(L"VeyraTest broken.lnk", "not a shortcut");
    EXPECT_EQ(veyra::PublisherTarget(broken), L"");
    std::vector<veyra::StartupEntry> entries;
    veyra::AppendStartupFolderEntries(folder_, entries);
    const veyra::StartupEntry* e = FindEntry(entries, L"VeyraTest broken.lnk");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->publisher, L"");
    EXPECT_EQ(e->path, broken);
}

TEST(StartupFolderMissing, GivesNothing) {
    std::vector<veyra::StartupEntry> entries;
    veyra::AppendStartupFolderEntries(L"C:\\VeyraNoSuchFolder\\", entries);
    EXPECT_TRUE(entries.empty());
}

// ---- jump to the registry entry ----------------------------------------------------------------

// The editor's Favorites key with three favourites of the user, restored afterwards.
class RegistryJump : public ::testing::Test {
protected:
    void SetUp() override {
        DWORD disposition = 0;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, veyra::kRegeditFavoritesKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                    nullptr, key_.put(), &disposition),
                  ERROR_SUCCESS);
        createdKey_ = disposition == REG_CREATED_NEW_KEY;
        before_ = Values();
        for (const wchar_t* name : {L"VeyraFav1", L"VeyraFav2", L"VeyraFav3"}) {
            const std::wstring data = L"Computer\\HKEY_CURRENT_USER\\Software";
            ASSERT_EQ(::RegSetValueExW(key_.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                       static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
                      ERROR_SUCCESS);
        }
        withOurs_ = Values();
    }
    void TearDown() override {
        for (const wchar_t* name : {L"VeyraFav1", L"VeyraFav2", L"VeyraFav3"}) ::RegDeleteValueW(key_.get(), name);
        key_.reset();
        if (createdKey_) ::RegDeleteKeyW(HKEY_CURRENT_USER, veyra::kRegeditFavoritesKey);
    }
    std::vector<std::wstring> Values() const {
        std::vector<std::wstring> names;
        for (DWORD i = 0;; ++i) {
            wchar_t name[512];
            DWORD chars = 512;
            if (::RegEnumValueW(key_.get(), i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names.emplace_back(name, chars);
        }
        return names;
    }
    static void EndEditor(const veyra::RegistryJumpOutcome& outcome) {
        if (!outcome.editorProcessId) return;
        fw::UniqueHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, outcome.editorProcessId));
        if (!process) return;
        ::TerminateProcess(process.get(), 0);
        ::WaitForSingleObject(process.get(), 10000);
    }
    static inline void CloseKey(HKEY k) { ::RegCloseKey(k); }
    fw::Unique<HKEY, CloseKey> key_;
    bool createdKey_ = false;
    std::vector<std::wstring> before_, withOurs_;
    const std::wstring location_ = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
};

TEST_F(RegistryJump, AnEditorThatCannotStartStillLosesTheFavourite) {
    const veyra::RegistryJumpOutcome outcome = veyra::JumpToRegistryEntry(location_, L"C:\\VeyraNoSuchEditor.exe");
    EXPECT_TRUE(outcome.favoriteWritten);
    EXPECT_FALSE(outcome.editorStarted);
    // Three favourites and the temporary one: the menu's fourth item.
    if (before_.empty()) {
        EXPECT_EQ(outcome.commandId, 1285);
    }
    EXPECT_EQ(outcome.commandId, 1281 + static_cast<int>(withOurs_.size()) + 1);
    EXPECT_EQ(Values(), withOurs_);
}

TEST_F(RegistryJump, AnEditorWithoutAWindowStillLosesTheFavourite) {
    // vhelper without arguments runs a message loop and shows no window.
    const veyra::RegistryJumpOutcome outcome = veyra::JumpToRegistryEntry(location_, HelperPath());
    EndEditor(outcome);
    EXPECT_TRUE(outcome.favoriteWritten);
    EXPECT_TRUE(outcome.editorStarted);
    EXPECT_FALSE(outcome.windowFound);
    EXPECT_FALSE(outcome.commandSent);
    EXPECT_EQ(Values(), withOurs_);
}

TEST_F(RegistryJump, TheRealEditorComesUpMaximisedAndTheFavouriteGoes) {
    const veyra::RegistryJumpOutcome outcome = veyra::JumpToRegistryEntry(location_);
    const bool zoomed = outcome.editorWindow && ::IsZoomed(outcome.editorWindow);
    EndEditor(outcome);
    ASSERT_TRUE(outcome.editorStarted) << "regedit.exe did not start";
    EXPECT_TRUE(outcome.windowFound);
    EXPECT_TRUE(zoomed);
    EXPECT_EQ(Values(), withOurs_);
    // The menu of another process cannot be read here under Wine, so whether the command went
    // out depends on the system; when it did, it named the temporary favourite.
    if (outcome.commandSent) {
        EXPECT_EQ(outcome.commandId, 1281 + static_cast<int>(withOurs_.size()) + 1);
    }
}

TEST(RegistryJumpWithoutFavorites, WritesNothingAndUsesTheFirstCommand) {
    HKEY probe = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, veyra::kRegeditFavoritesKey, 0, KEY_READ, &probe) == ERROR_SUCCESS) {
        ::RegCloseKey(probe);
        GTEST_SKIP() << "the Favorites key exists here";
    }
    const veyra::RegistryJumpOutcome outcome =
        veyra::JumpToRegistryEntry(L"HKEY_LOCAL_MACHINE\\SOFTWARE", L"C:\\VeyraNoSuchEditor.exe");
    EXPECT_FALSE(outcome.favoriteWritten);
    EXPECT_EQ(outcome.commandId, 1281);
}

}  // namespace
