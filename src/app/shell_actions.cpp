/*
 * Builds the strings that the shell is handed, then starts Explorer, the properties dialog or the
 * browser with them. A search goes through SearchSettingsPath, ReadSearchEngines and SearchAddress
 * each time, so the engines are not kept between searches.
 */
#include "app/shell_actions.h"

#include "app/url_encode.h"
#include "framework/win.h"

#include <iterator>

namespace veyra {

namespace {

// The lookup's own default is empty, so a missing key reaches SearchEngineBase as an empty text
// beside `fallback`.
std::wstring ReadEngine(const std::wstring& iniPath, const wchar_t* key, const wchar_t* fallback) {
    // Far longer than any host name.
    wchar_t value[512] = {};
    ::GetPrivateProfileStringW(L"Search", key, L"", value, static_cast<DWORD>(std::size(value)),
                               iniPath.c_str());
    return SearchEngineBase(value, fallback);
}

}  // namespace

void OpenFileLocation(std::wstring path) {
    const std::wstring parameter = ExplorerSelectParameter(path);
    ::ShellExecuteW(::GetDesktopWindow(), L"open", L"explorer.exe", parameter.c_str(), L"",
                    SW_SHOW);
}

void ShowFileProperties(std::wstring path) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // "properties" is a verb of the file's shortcut menu; without this flag the shell looks for it
    // among the registered verbs only.
    info.fMask = SEE_MASK_INVOKEIDLIST;
    info.hwnd = nullptr;
    info.lpVerb = L"properties";
    info.lpFile = path.c_str();
    info.nShow = 0;
    ::ShellExecuteExW(&info);
}

void SearchOnline(std::wstring text) {
    const SearchEngines engines = ReadSearchEngines(SearchSettingsPath());
    for (const std::wstring* engine : {&engines.first, &engines.second}) {
        const std::wstring address = SearchAddress(*engine, text);
        ::ShellExecuteW(::GetDesktopWindow(), L"open", address.c_str(), L"", L"", SW_SHOW);
    }
}

std::wstring ExplorerSelectParameter(std::wstring_view path) {
    std::wstring parameter = L"/select,\"";
    for (wchar_t c : path) {
        if (c != L'"') parameter.push_back(c);
    }
    parameter.push_back(L'"');
    return parameter;
}

SearchEngines ReadSearchEngines(const std::wstring& iniPath) {
    return {ReadEngine(iniPath, L"Engine1", kDefaultSearchEngine1),
            ReadEngine(iniPath, L"Engine2", kDefaultSearchEngine2)};
}

std::wstring SearchSettingsPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A result equal to the buffer's size means the path was cut short: with 260 characters,
        // 259 is the longest whole path, and 260 doubles the buffer to 520 for another try.
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return L"Veyra.ini";
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    // The backslash stays, so `C:\V\Veyra.exe` gives `C:\V\Veyra.ini`.
    const size_t slash = path.rfind(L'\\');
    path.resize(slash == std::wstring::npos ? 0 : slash + 1);
    return path + L"Veyra.ini";
}

}  // namespace veyra
