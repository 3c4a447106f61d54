// The rules of the Startup tab that need no system call: which registry data
// is taken as a Run command, how a command becomes the file the entry's
// commands act on, which names of the Startup folder are listed, and the
// temporary favourite through which the registry editor is opened at a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace veyra {

// One program the machine starts at log-on: one row of the Startup tab.
struct StartupEntry {
    std::wstring name;       // registry value name, or file name in the Startup folder
    std::wstring publisher;  // "CompanyName" of the target's version resource, or empty
    std::wstring source;     // kStartupSourceRegistry or kStartupSourceFolder
    std::wstring command;    // the command line (registry) or the full file path (folder)
    // The file that "open file location" and "properties" act on; for a
    // shortcut the shortcut itself, not its target.
    std::wstring path;
    // The registry key ("HKEY_LOCAL_MACHINE\...") or the folder (with its
    // trailing backslash) that holds the entry.
    std::wstring location;
    int iconIndex = 0;  // in the system's small-icon image list
};

inline constexpr wchar_t kStartupSourceRegistry[] = L"Registry";
inline constexpr wchar_t kStartupSourceFolder[] = L"Startup Group";

// The two Run keys of HKEY_LOCAL_MACHINE, native first.
inline constexpr wchar_t kRunKeyPath[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kRunKeyPathWow64[] =
    L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";

// Name and data buffers of the value enumeration, in characters.
inline constexpr size_t kRunValueBufferChars = 260;

// Registry data is outside input. The text of a Run value when it is a
// REG_SZ (type 1) whose `byteCount` bytes fit a buffer of `bufferBytes` and
// hold a terminating NUL; the text ends at the first NUL. Anything else is
// none, and nothing past `byteCount` is read.
std::optional<std::wstring> RunValueText(uint32_t type, const void* data, size_t byteCount,
                                         size_t bufferBytes = kRunValueBufferChars * sizeof(wchar_t));

// The command shown for a Run value: its data with every double quote removed.
std::wstring RemoveDoubleQuotes(std::wstring_view text);
// The command up to (not including) its last space; empty without a space.
// Used as the file of an entry when the command as a whole names no file.
std::wstring CutAtLastSpace(std::wstring_view command);

// "HKEY_LOCAL_MACHINE\" followed by the key path.
std::wstring RunKeyLocation(std::wstring_view keyPath);

// The all-users Startup folder, with its trailing backslash, on the drive of
// the system directory (its first three characters, such as "C:\").
std::wstring StartupFolderOfSystemDirectory(std::wstring_view systemDirectory);
// Whether a name found in the Startup folder is listed: everything but ".",
// ".." and "desktop.ini" in exactly that case. Folders are listed too.
bool IsListedStartupName(std::wstring_view name);
// Whether the path names a shortcut: ".lnk" at its end, in any case.
bool IsShortcutPath(std::wstring_view path);

// ---- jump to the registry entry ----------------------------------------------

// The registry editor numbers the items of its Favorites menu from 1282 in
// the order of the Favorites key's values, so with `favoriteCount` values
// (the temporary one included, enumerated last) the last item is this.
inline constexpr int kFirstFavoriteCommand = 1281;
int FavoriteCommandId(size_t favoriteCount);

// The temporary favourite's value name: "%d" of `seed` read as a signed
// 32-bit number, the first one after it that `taken` does not report, so a
// favourite of the user is never overwritten (nor deleted afterwards).
std::wstring UnusedFavoriteName(uint32_t seed, const std::function<bool(const std::wstring&)>& taken);
// The favourite's data: "Computer\" and the key path.
std::wstring FavoriteTarget(std::wstring_view location);

}  // namespace veyra
