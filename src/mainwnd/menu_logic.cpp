/*
 * Builds and compares the texts behind the menu commands, the About box and the compact list. The
 * functions are independent of each other, keep no state and return new strings, so the views
 * passed in need to live only for the call.
 */
#include "mainwnd/menu_logic.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <iterator>

namespace veyra {

namespace {

bool ForbiddenInFileName(wchar_t c) {
    return c < 0x20 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos;
}

std::wstring Widen(std::string_view text) {
    // __DATE__, __TIME__ and the build number are ASCII.
    return std::wstring(text.begin(), text.end());
}

// Only `text` is folded, and only A to Z, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const wchar_t c = (text[i] >= L'A' && text[i] <= L'Z') ? text[i] - L'A' + L'a' : text[i];
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

std::wstring ScreenshotFileName(const std::tm& local) {
    wchar_t stamp[128] = {};
    // The result is 0 when the stamp does not fit, and the name is then just "Veyra_".
    const size_t n = std::wcsftime(stamp, std::size(stamp), L"(%Y%m%d-%X)", &local);
    std::wstring name = L"Veyra_";
    for (size_t i = 0; i < n; ++i) {
        if (!ForbiddenInFileName(stamp[i])) name += stamp[i];
    }
    return name;
}

std::wstring BuildLine(std::string_view date, std::string_view time, std::string_view number) {
    return Widen(date) + L"  " + Widen(time) + L"  [" + Widen(number) + L"]";
}

std::wstring LinkAddress(std::wstring_view configured, std::wstring_view fallback) {
    const bool web = StartsWithNoCase(configured, L"https://") ||
                     StartsWithNoCase(configured, L"http://");
    bool clean = true;
    for (wchar_t c : configured) {
        if (c <= 0x20 || c == 0x7F) clean = false;
    }
    const size_t scheme = configured.find(L"://");
    const bool hasHost = web && configured.size() > scheme + 3 && configured[scheme + 3] != L'/';
    return std::wstring(web && clean && hasHost ? configured : fallback);
}

int CompareTaskDescriptions(std::wstring_view a, std::wstring_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ua = static_cast<uint16_t>(a[i]);
        const auto ub = static_cast<uint16_t>(b[i]);
        if (ua != ub) return ua < ub ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::wstring TaskText(std::wstring_view name, std::wstring_view description) {
    // Only spaces count as blank.
    if (description.find_first_not_of(L' ') != std::wstring_view::npos)
        return std::wstring(description);
    // Cuts by count without looking at the ending: "a.exe" gives "a", and a name of four
    // characters or fewer gives an empty text.
    return name.size() > 4 ? std::wstring(name.substr(0, name.size() - 4)) : std::wstring();
}

}  // namespace veyra
