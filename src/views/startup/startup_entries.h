// Reading the programs the machine starts at log-on: the two Run keys of
// HKEY_LOCAL_MACHINE (native, then Wow6432Node) and the all-users Startup
// folder, into plain entries that the Startup view shows row by row. Nothing
// here touches a window, so a worker thread calls it and hands the result
// over; nothing is reported: what cannot be read contributes no entry or an
// empty field.
//
// Registry data is outside input: a value whose name or data does not fit the
// 260-character buffers, whose data is not a terminated REG_SZ, or that is of
// another type (REG_EXPAND_SZ included) is skipped, and no byte past the data
// the system returned is read.
//
// Also the jump to a Run key in the registry editor through a temporary
// favourite, which runs on the window thread.
#pragma once

#include "framework/win.h"
#include "views/startup/startup_logic.h"

#include <string>
#include <vector>

namespace veyra {

// Every entry in the order the tab lists them. Initialises COM on the calling
// thread for the shortcut resolution and returns nothing when that fails (as
// on a thread that already uses another apartment kind).
std::vector<StartupEntry> ReadStartupEntries();

// The pieces of ReadStartupEntries, for a thread that has COM initialised.
// Appends the REG_SZ values of one Run key (`root` and `keyPath`, named in
// the entries' location as under HKEY_LOCAL_MACHINE) in enumeration order.
void AppendRunKeyEntries(HKEY root, const std::wstring& keyPath, std::vector<StartupEntry>& out);
// Appends one entry per name in `folder` (with its trailing backslash).
void AppendStartupFolderEntries(const std::wstring& folder, std::vector<StartupEntry>& out);
// The all-users Startup folder on the system drive.
std::wstring AllUsersStartupFolder();

// The file whose publisher an entry shows: a shortcut's target (empty when it
// cannot be resolved), otherwise the path itself.
std::wstring PublisherTarget(const std::wstring& path);
// The icon index of a file name in the system's small-icon list; the file
// need not exist.
int SmallIconIndexOf(const std::wstring& path);

// ---- jump to the entry in the registry editor ----------------------------------

inline constexpr wchar_t kRegeditFavoritesKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Regedit\\Favorites";

// What happened, for the tests; the command itself reports nothing.
struct RegistryJumpOutcome {
    bool favoriteWritten = false;
    std::wstring favoriteName;
    int commandId = 0;          // the Favorites command chosen, 1281 + count
    bool editorStarted = false;
    unsigned long editorProcessId = 0;
    HWND editorWindow = nullptr;  // the window that was maximised
    bool windowFound = false;
    bool commandSent = false;   // the window had a Favorites menu and took the command
};

// Opens the registry editor at `location` (a key path under its root key
// name): adds a temporary favourite to the editor's Favorites key of
// HKEY_CURRENT_USER, starts the editor through the shell (so an editor that
// asks for elevation gets its prompt), waits until it is idle, maximises its
// first visible window and picks the last favourite from its Favorites menu.
// An editor that refuses the command (it runs with higher rights) stays open
// without the jump.
// The temporary favourite is removed on every path out. `editorPath` empty
// means the Windows folder's regedit.exe.
RegistryJumpOutcome JumpToRegistryEntry(const std::wstring& location, const std::wstring& editorPath = {});

}  // namespace veyra
