// What every list offers for a file or a text: open its folder, show its
// properties, search for it on the web. Each hands its argument to the shell
// and reports nothing.
#pragma once

#include <string>
#include <string_view>

namespace veyra {

// An Explorer window on the file's folder with the file selected.
void OpenFileLocation(std::wstring path);
// The shell's properties dialog of the file.
void ShowFileProperties(std::wstring path);
// Two web searches for the text in the default browser, the first engine's
// page first.
void SearchOnline(std::wstring text);

// Explorer's parameter selecting a file: /select,"path". The path loses any
// double quote (none can occur in a file name) so it cannot end the quoting.
std::wstring ExplorerSelectParameter(std::wstring_view path);

// The two search engines' addresses: [Search] Engine1= and Engine2= of the
// settings file, each replaced by its default unless it is an http:// or
// https:// address of a host.
struct SearchEngines {
    std::wstring first;
    std::wstring second;
};
SearchEngines ReadSearchEngines(const std::wstring& iniPath);
// Veyra.ini beside the executable.
std::wstring SearchSettingsPath();

}  // namespace veyra
