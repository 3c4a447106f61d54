#include "views/startup/startup_entries.h"

#include "framework/handles.h"
#include "procinfo/process_info.h"

#include <shlobj.h>

#include <cstdlib>

namespace veyra {

namespace {

inline void CloseKey(HKEY key) { ::RegCloseKey(key); }
using UniqueKey = fw::Unique<HKEY, CloseKey>;
inline void CloseFind(HANDLE h) { ::FindClose(h); }
using UniqueFind = fw::Unique<HANDLE, CloseFind, fw::MinusOneIsInvalid>;

// The editor is started on the window thread, which must not wait for it for
// ever when it never becomes idle.
constexpr DWORD kEditorIdleTimeoutMs = 30000;
constexpr UINT kEditorCommandTimeoutMs = 10000;
constexpr DWORD kEditorWindowPollMs = 100;

// Releases a COM interface pointer at scope end.
template <typename T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (p_) p_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    void** put() { return reinterpret_cast<void**>(&p_); }

private:
    T* p_ = nullptr;
};

StartupEntry MakeEntry(std::wstring name, std::wstring command, std::wstring path, std::wstring location,
                       const wchar_t* source, int icon, const CProcessInfo& info) {
    StartupEntry e;
    e.name = std::move(name);
    e.command = std::move(command);
    e.path = std::move(path);
    e.location = std::move(location);
    e.source = source;
    e.iconIndex = icon;
    e.publisher = info.GetFileVersionString(PublisherTarget(e.path), L"CompanyName");
    return e;
}

}  // namespace

int SmallIconIndexOf(const std::wstring& path) {
    SHFILEINFOW info{};
    if (!::SHGetFileInfoW(path.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                          SHGFI_SYSICONINDEX | SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON))
        return 0;
    // Only the index is kept; the icon handle that came with it is ours to free.
    if (info.hIcon) ::DestroyIcon(info.hIcon);
    return info.iIcon;
}

std::wstring PublisherTarget(const std::wstring& path) {
    if (!IsShortcutPath(path)) return path;
    ComRef<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put())))
        return {};
    ComRef<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.put())) || FAILED(file->Load(path.c_str(), STGM_READ)))
        return {};
    wchar_t target[MAX_PATH] = {};
    if (FAILED(link->GetPath(target, MAX_PATH, nullptr, 0))) return {};
    target[MAX_PATH - 1] = L'\0';
    return target;
}

void AppendRunKeyEntries(HKEY root, const std::wstring& keyPath, std::vector<StartupEntry>& out) {
    UniqueKey key;
    if (::RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) return;
    const std::wstring location = RunKeyLocation(keyPath);
    const CProcessInfo info;
    for (DWORD index = 0;; ++index) {
        wchar_t name[kRunValueBufferChars] = {};
        wchar_t data[kRunValueBufferChars] = {};
        DWORD nameChars = kRunValueBufferChars;
        DWORD dataBytes = sizeof data;
        DWORD type = REG_NONE;
        const LONG rc = ::RegEnumValueW(key.get(), index, name, &nameChars, nullptr, &type,
                                        reinterpret_cast<BYTE*>(data), &dataBytes);
        if (rc == ERROR_MORE_DATA) continue;  // a name or data longer than the buffers
        if (rc != ERROR_SUCCESS) break;       // the end, or a key that went away
        const std::optional<std::wstring> text = RunValueText(type, data, dataBytes, sizeof data);
        if (!text) continue;
        std::wstring command = RemoveDoubleQuotes(*text);
        std::wstring path = command;
        int icon = SmallIconIndexOf(path);
        // A command with arguments names no file as a whole; its part before
        // the last space may (and may still carry arguments). A command that
        // names an existing file is that file, whatever icon the lookup gave
        // (under Wine it answers the first icon for every name).
        const DWORD attributes = ::GetFileAttributesW(command.c_str());
        const bool namesFile = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        if (icon < 1 && !namesFile) {
            path = CutAtLastSpace(command);
            icon = SmallIconIndexOf(path);
        }
        out.push_back(MakeEntry(std::wstring(name, std::min<DWORD>(nameChars, kRunValueBufferChars - 1)),
                                std::move(command), std::move(path), location, kStartupSourceRegistry, icon, info));
    }
}

std::wstring AllUsersStartupFolder() {
    wchar_t system[MAX_PATH] = {};
    const UINT chars = ::GetSystemDirectoryW(system, MAX_PATH);
    return StartupFolderOfSystemDirectory(std::wstring_view(system, chars < MAX_PATH ? chars : 0));
}

void AppendStartupFolderEntries(const std::wstring& folder, std::vector<StartupEntry>& out) {
    WIN32_FIND_DATAW found{};
    UniqueFind find(::FindFirstFileW((folder + L"*.*").c_str(), &found));
    if (!find) return;
    const CProcessInfo info;
    do {
        const std::wstring name = found.cFileName;
        if (!IsListedStartupName(name)) continue;
        const std::wstring full = folder + name;
        out.push_back(MakeEntry(name, full, full, folder, kStartupSourceFolder, SmallIconIndexOf(full), info));
    } while (::FindNextFileW(find.get(), &found));
}

std::vector<StartupEntry> ReadStartupEntries() {
    std::vector<StartupEntry> entries;
    // S_FALSE (already initialised the same way on this thread) is as good as
    // S_OK; another apartment kind is not, and leaves the list empty.
    const HRESULT com = ::CoInitialize(nullptr);
    if (FAILED(com)) return entries;
    AppendRunKeyEntries(HKEY_LOCAL_MACHINE, kRunKeyPath, entries);
    AppendRunKeyEntries(HKEY_LOCAL_MACHINE, kRunKeyPathWow64, entries);
    AppendStartupFolderEntries(AllUsersStartupFolder(), entries);
    ::CoUninitialize();
    return entries;
}

RegistryJumpOutcome JumpToRegistryEntry(const std::wstring& location, const std::wstring& editorPath) {
    RegistryJumpOutcome outcome;
    UniqueKey favorites;
    size_t favoriteCount = 0;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kRegeditFavoritesKey, 0, KEY_WRITE | KEY_QUERY_VALUE,
                        favorites.put()) != ERROR_SUCCESS)
        favorites.reset();
    // Whatever happens below, the temporary favourite goes again.
    fw::ScopeExit removeFavorite([&] {
        if (favorites && outcome.favoriteWritten)
            ::RegDeleteValueW(favorites.get(), outcome.favoriteName.c_str());
    });
    if (favorites) {
        const uint32_t seed = static_cast<uint32_t>(std::rand()) + static_cast<uint32_t>(::GetTickCount());
        outcome.favoriteName = UnusedFavoriteName(seed, [&](const std::wstring& name) {
            return ::RegQueryValueExW(favorites.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) ==
                   ERROR_SUCCESS;
        });
        const std::wstring target = FavoriteTarget(location);
        outcome.favoriteWritten =
            ::RegSetValueExW(favorites.get(), outcome.favoriteName.c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(target.c_str()),
                             static_cast<DWORD>((target.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
        for (DWORD index = 0;; ++index) {
            wchar_t name[kRunValueBufferChars];
            wchar_t data[kRunValueBufferChars];
            DWORD nameChars = kRunValueBufferChars, dataBytes = sizeof data;
            const LONG rc = ::RegEnumValueW(favorites.get(), index, name, &nameChars, nullptr, nullptr,
                                            reinterpret_cast<BYTE*>(data), &dataBytes);
            if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) break;
            ++favoriteCount;
        }
    }
    outcome.commandId = FavoriteCommandId(favoriteCount);

    std::wstring editor = editorPath;
    if (editor.empty()) {
        wchar_t windows[MAX_PATH] = {};
        const UINT chars = ::GetWindowsDirectoryW(windows, MAX_PATH);
        editor = std::wstring(windows, chars < MAX_PATH ? chars : 0) + L"\\regedit.exe";
    }
    // The editor asks for the highest rights its user has: CreateProcessW
    // would fail for an administrator (elevation required), where the shell
    // brings up the consent prompt and starts it.
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof execute;
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    execute.lpVerb = L"open";
    execute.lpFile = editor.c_str();
    execute.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&execute)) return outcome;
    outcome.editorStarted = true;
    fw::UniqueHandle process(execute.hProcess);
    outcome.editorProcessId = process ? ::GetProcessId(process.get()) : 0;
    // Without its id (the shell may hand the start to a running copy) no
    // window is looked for: the editor opens without the jump.
    if (outcome.editorProcessId == 0) return outcome;
    // An elevated editor may not let this program wait on it; its window
    // is then looked for until the same time limit.
    const ULONGLONG deadline = ::GetTickCount64() + kEditorIdleTimeoutMs;
    const bool idle = ::WaitForInputIdle(process.get(), kEditorIdleTimeoutMs) == 0;

    for (;;) {
        for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
            if (!::IsWindowVisible(w) || (::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW)) continue;
            DWORD pid = 0;
            ::GetWindowThreadProcessId(w, &pid);
            if (pid != outcome.editorProcessId) continue;
            outcome.windowFound = true;
            outcome.editorWindow = w;
            break;
        }
        if (outcome.windowFound || idle || ::GetTickCount64() >= deadline) break;
        const DWORD waited = ::WaitForSingleObject(process.get(), kEditorWindowPollMs);
        if (waited == WAIT_OBJECT_0) break;  // it handed over to a running copy and ended
        if (waited == WAIT_FAILED) ::Sleep(kEditorWindowPollMs);
    }
    if (!outcome.windowFound) return outcome;
    HWND w = outcome.editorWindow;
    ::ShowWindow(w, SW_SHOWMAXIMIZED);
    HMENU bar = ::GetMenu(w);
    if (bar && ::GetSubMenu(bar, 3)) {
        // An editor with higher rights than this program refuses the
        // command: it stays open where it opens, without the jump.
        DWORD_PTR ignored = 0;
        outcome.commandSent = ::SendMessageTimeoutW(w, WM_COMMAND, static_cast<WPARAM>(outcome.commandId), 0,
                                                    SMTO_ABORTIFHUNG, kEditorCommandTimeoutMs, &ignored) != 0;
    }
    return outcome;
}

}  // namespace veyra
