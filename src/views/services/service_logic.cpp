#include "views/services/service_logic.h"

namespace veyra {

std::wstring ServiceGroupOfBinaryPath(std::wstring_view binaryPath) {
    const size_t at = binaryPath.find(L"-k");
    if (at == std::wstring_view::npos) return {};
    // "-k" and the separator after it; a path ending in "-k" has nothing left.
    const size_t start = at + 3;
    if (start >= binaryPath.size()) return {};
    return std::wstring(binaryPath.substr(start));
}

int ServiceStateTextIndex(uint32_t currentState) {
    if (currentState >= 1 && currentState <= 7) return static_cast<int>(currentState) - 1;
    return kServiceStateTextCount - 1;
}

int StartTypeTextIndex(uint32_t startType) {
    if (startType <= 4) return static_cast<int>(startType);
    return kStartTypeTextCount - 1;
}

std::wstring ServicePidText(uint32_t pid) {
    // Process ids fit in an int; "%d" of the value is what the cell shows.
    return pid == 0 ? std::wstring() : std::to_wstring(static_cast<int32_t>(pid));
}

int64_t ServicePidValue(std::wstring_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    int64_t value = 0;
    // Stops before the value could overflow: no cell holds more than ten digits.
    for (int digits = 0; i < text.size() && text[i] >= L'0' && text[i] <= L'9' && digits < 18;
         ++i, ++digits)
        value = value * 10 + (text[i] - L'0');
    return negative ? -value : value;
}

int CompareServiceCells(int column, const std::wstring& a, const std::wstring& b, bool ascending,
                        const TextComparison& compareText) {
    int result;
    if (column == kServiceColPid) {
        // The sign of the difference, without the overflow of subtracting.
        const int64_t x = ServicePidValue(a), y = ServicePidValue(b);
        result = x < y ? -1 : (x > y ? 1 : 0);
    } else {
        result = compareText(a, b);
    }
    return ascending ? result : -result;
}

std::wstring ServiceSearchText(std::wstring_view name, std::wstring_view displayName) {
    std::wstring text(name);
    text += L' ';
    text += displayName;
    return text;
}

}  // namespace veyra
