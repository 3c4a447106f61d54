/*
 * Turns raw Run key data, folder names and key paths into the strings and yes-or-no answers that
 * reading the entries and jumping to the registry editor depend on. The functions keep no state,
 * and the one outside question, whether a favourite's name is in use, is put through a callback.
 */
#include "views/startup/startup_logic.h"

#include <cstring>
#include <vector>

namespace veyra {

std::optional<std::wstring> RunValueText(uint32_t type, const void* data, size_t byteCount,
                                         size_t bufferBytes) {
    constexpr uint32_t kRegSz = 1;
    if (type != kRegSz || byteCount > bufferBytes || (byteCount > 0 && !data)) return std::nullopt;
    // Copied out rather than cast: the data need not be aligned for wchar_t.
    const size_t chars = byteCount / sizeof(wchar_t);
    // The division drops an odd last byte: 7 bytes give 3 characters.
    std::vector<wchar_t> text(chars);
    if (chars > 0) std::memcpy(text.data(), data, chars * sizeof(wchar_t));
    for (size_t i = 0; i < chars; ++i)
        if (text[i] == L'\0') return std::wstring(text.data(), i);
    return std::nullopt;  // not terminated
}

std::wstring RemoveDoubleQuotes(std::wstring_view text) {
    std::wstring result;
    result.reserve(text.size());
    for (wchar_t c : text)
        if (c != L'"') result += c;
    return result;
}

std::wstring CutAtLastSpace(std::wstring_view command) {
    const size_t space = command.rfind(L' ');
    // "C:\a.exe /x /y" becomes "C:\a.exe /x": only the last argument goes.
    return space == std::wstring_view::npos ? std::wstring() : std::wstring(command.substr(0, space));
}

std::wstring RunKeyLocation(std::wstring_view keyPath) {
    return L"HKEY_LOCAL_MACHINE\\" + std::wstring(keyPath);
}

std::wstring StartupFolderOfSystemDirectory(std::wstring_view systemDirectory) {
    // An empty argument does not throw, since position 0 is valid; the result then has no drive.
    return std::wstring(systemDirectory.substr(0, 3)) +
           L"ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\";
}

bool IsListedStartupName(std::wstring_view name) {
    return name != L"." && name != L".." && name != L"desktop.ini";
}

bool IsShortcutPath(std::wstring_view path) {
    if (path.size() < 4) return false;
    const std::wstring_view tail = path.substr(path.size() - 4);
    const wchar_t lnk[] = L".lnk";
    for (size_t i = 0; i < 4; ++i) {
        wchar_t c = tail[i];
        // Only A to Z are folded, so the answer does not depend on the locale.
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != lnk[i]) return false;
    }
    return true;
}

int FavoriteCommandId(size_t favoriteCount) {
    // Three values, the temporary one included, give 1281 + 3 = 1284.
    return kFirstFavoriteCommand + static_cast<int>(favoriteCount);
}

std::wstring UnusedFavoriteName(uint32_t seed, const std::function<bool(const std::wstring&)>& taken) {
    // The wrap-around of the unsigned sum gives the signed value "%d" shows.
    for (uint32_t step = 0;; ++step) {
        // A seed of 4294967295 gives "-1"; if that is taken, the sum wraps and "0" is tried next.
        std::wstring name = std::to_wstring(static_cast<int32_t>(seed + step));
        if (!taken || !taken(name) || step == UINT32_MAX) return name;
    }
}

std::wstring FavoriteTarget(std::wstring_view location) { return L"Computer\\" + std::wstring(location); }

}  // namespace veyra
