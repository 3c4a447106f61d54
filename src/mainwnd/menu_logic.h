// Texts of the main menu's commands and of the About box that need no window.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace veyra {

// "Veyra_(YYYYMMDD-HHMMSS)" for a 24-hour time format: the date and the
// current locale's time of `local`, with the characters a file name cannot
// hold (the time separators ":" above all) left out.
std::wstring ScreenshotFileName(const std::tm& local);

// "Aug  6 2014  13:18:09  [1.0.4.73]" from the compiler's __DATE__ and
// __TIME__ and the build number.
std::wstring BuildLine(std::string_view date, std::string_view time, std::string_view number);

// The address a link of the About box opens: `configured` when it is a web
// address (http or https, no spaces or control characters), otherwise
// `fallback`. The value comes from a file anyone may edit, and whatever it
// holds is handed to the shell, so nothing but a web page may get through.
std::wstring LinkAddress(std::wstring_view configured, std::wstring_view fallback);

// Order of the compact list: by description, code unit by code unit as
// unsigned 16-bit values; the first difference decides and a prefix sorts
// first. Negative, zero or positive.
int CompareTaskDescriptions(std::wstring_view a, std::wstring_view b);

// The text of a compact-list row: the description unless it is blank, else
// the image name less its last four characters (".exe").
std::wstring TaskText(std::wstring_view name, std::wstring_view description);

}  // namespace veyra
