#include "procinfo/process_format.h"

#include <cmath>
#include <cstdio>

namespace veyra {

namespace {

// Formats with the C library's narrow printf and widens the ASCII result, so the
// texts are the same wherever wchar_t has another size.
template <typename... Args>
std::wstring Format(const char* format, Args... args) {
    char buffer[128];
    int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n < 0) return {};
    if (static_cast<size_t>(n) >= sizeof buffer) n = sizeof buffer - 1;
    return std::wstring(buffer, buffer + n);
}

constexpr double kKilobyte = 1024.0;
constexpr double kHundredNsPerSecond = 10'000'000.0;

wchar_t AsciiLower(wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c;
}

}  // namespace

double ClampPercent(double value) {
    if (!(value > 0)) return 0;  // also NaN
    return value > 100 ? 100 : value;
}

CpuUsage ComputeCpuUsage(uint32_t pid, const CpuReading& previous, const CpuReading& current,
                         int cpuCount, double machineCpuPercent) {
    CpuUsage usage;
    if (pid == 0) {
        usage.unclamped = 100.0 - machineCpuPercent;
    } else if (pid <= 3) {
        usage.unclamped = 0;
    } else {
        // A process's times never run backwards: a reading below the previous
        // one is a failed read (counted as 0), not a process that used the
        // whole machine, so that part counts as no usage.
        const auto since = [](int64_t now, int64_t before) -> uint64_t {
            return static_cast<uint64_t>(now) >= static_cast<uint64_t>(before)
                       ? static_cast<uint64_t>(now) - static_cast<uint64_t>(before)
                       : 0;
        };
        const uint64_t kernel = since(current.kernel, previous.kernel);
        const uint64_t user = since(current.user, previous.user);
        const uint64_t elapsed =
            static_cast<uint64_t>(current.time) - static_cast<uint64_t>(previous.time);
        // The system clock ticks in steps of several milliseconds: two samples in
        // the same step have no elapsed time and no usage to show.
        if (elapsed != 0) {
            const double cpus = cpuCount > 0 ? cpuCount : 1;
            usage.unclamped = (static_cast<double>(kernel) + static_cast<double>(user)) /
                              static_cast<double>(elapsed) / cpus * 100.0;
        }
    }
    usage.clamped = ClampPercent(usage.unclamped);
    return usage;
}

std::wstring CpuPercentText(double percent) {
    return Format("%02.0f", percent);
}

std::wstring CpuTimeText(double hundredNanoseconds) {
    double t = hundredNanoseconds / kHundredNsPerSecond;
    if (!std::isfinite(t) || t < 0) t = 0;
    const auto s = static_cast<long long>(t);
    long long hours = 0, minutes = 0, seconds = s;
    if (s >= 60) {
        minutes = s / 60;
        seconds = s % 60;
        if (minutes >= 60) {
            hours = minutes / 60;
            minutes %= 60;
        }
    }
    // The fraction keeps the printf rounding of the remainder, so 59.9996 s shows
    // as 59.000 rather than carrying into the minutes.
    std::wstring remainder = Format("%0.3f", t - static_cast<double>(seconds));
    std::wstring fraction =
        remainder.size() > 4 ? remainder.substr(remainder.size() - 4) : remainder;
    return Format("%lld:%.2lld:%.2lld", hours, minutes, seconds) + fraction;
}

std::optional<uint32_t> NumberFormatGrouping(std::wstring_view localeGrouping) {
    // The locale writes one digit per group from the decimal point leftwards;
    // a final 0 repeats the group before it. The number format writes the
    // same digits as one number, and repeats its last group unless it ends
    // in 0: the two meanings of a final 0 are opposite.
    uint32_t grouping = 0;
    int groups = 0;
    bool repeat = false;
    for (size_t i = 0; i < localeGrouping.size(); ++i) {
        const wchar_t c = localeGrouping[i];
        if (c < L'0' || c > L'9' || groups == 8) return std::nullopt;
        const bool last = i + 1 == localeGrouping.size();
        if (!last && localeGrouping[i + 1] != L';') return std::nullopt;
        if (c == L'0' && last && groups > 0) {
            repeat = true;
        } else {
            grouping = grouping * 10 + static_cast<uint32_t>(c - L'0');
            ++groups;
        }
        ++i;  // past the semicolon
        if (i + 1 == localeGrouping.size()) return std::nullopt;  // a text that ends in ';'
    }
    if (groups == 0) return std::nullopt;
    if (grouping == 0) return 0u;
    return repeat ? grouping : grouping * 10;
}

std::wstring GroupedNumberText(double value, const NumberGrouping& group) {
    std::wstring plain = Format("%.0f", value);
    if (!(value > 0) || !group) return plain;
    std::wstring grouped = group(plain);
    return grouped.empty() ? plain : grouped;
}

std::wstring KilobytesText(double bytes, const NumberGrouping& group) {
    return GroupedNumberText(bytes / kKilobyte, group) + L" KB";
}

std::wstring KilobytesNumberText(double bytes, const NumberGrouping& group) {
    return GroupedNumberText(bytes / kKilobyte, group);
}

std::wstring WorkingSetDeltaText(double oldBytes, double newBytes) {
    const double delta = newBytes - oldBytes;
    if (delta == 0) return {};
    return Format("%.0f KB", delta / kKilobyte);
}

std::wstring PageFaultDeltaText(double oldCount, double newCount) {
    const double delta = newCount - oldCount;
    if (delta == 0) return {};
    return Format("%.0f", delta);
}

std::wstring IoCountText(uint64_t value) {
    return Format("%llu", static_cast<unsigned long long>(value));
}

uint64_t DiskBytes(const IoTransferBytes& io) {
    return io.read + io.written;
}

uint64_t AllTransferBytes(const IoTransferBytes& io) {
    return io.read + io.written + io.other;
}

std::wstring DepPolicyText(ProcessBits bits, std::optional<uint32_t> flags) {
    constexpr uint32_t kDepEnable = 1;  // PROCESS_DEP_ENABLE
    if (bits == ProcessBits::k64) return L"Enabled";
    return flags && (*flags & kDepEnable) ? L"Enabled" : L"Disabled";
}

std::wstring PriorityClassName(uint32_t priorityClass) {
    switch (priorityClass) {
        case 0x100:
            return L"Realtime";
        case 0x80:
            return L"High";
        case 0x8000:
            return L"Above Normal";
        case 0x20:
            return L"Normal";
        case 0x4000:
            return L"Below Normal";
        case 0x40:
            return L"Low";
        default:
            return L"N/A";
    }
}

std::wstring FileNameOfPath(std::wstring_view path) {
    const size_t slash = path.rfind(L'\\');
    return std::wstring(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

std::wstring CounterInstanceName(std::wstring_view name, int32_t instanceIndex, uint32_t pid) {
    if (pid == 0) return L"Idle";
    if (pid == 4) return L"System";
    constexpr std::wstring_view kExe = L".exe";
    std::wstring instance(name);
    if (instance.size() >= kExe.size()) {
        bool isExe = true;
        const size_t start = instance.size() - kExe.size();
        for (size_t i = 0; i < kExe.size(); ++i) {
            if (AsciiLower(instance[start + i]) != kExe[i]) isExe = false;
        }
        if (isExe) instance.resize(start);
    }
    if (instanceIndex != 0) instance += L"#" + Format("%d", static_cast<int>(instanceIndex));
    return instance;
}

std::wstring PrivateWorkingSetCounterPath(std::wstring_view instance) {
    return L"\\Process(" + std::wstring(instance) + L")\\Working Set - Private";
}

std::wstring WorkingSetCounterPath(std::wstring_view instance) {
    return L"\\Process(" + std::wstring(instance) + L")\\Working Set";
}

bool ComparesAsText(int column) {
    switch (column) {
        case 0:
        case 1:
        case 3:
        case 4:
        case 17:
        case 28:
        case 29:
        case 31:
        case 32:
            return true;
        default:
            return false;
    }
}

bool SkipsPeriodicSort(int column) {
    return column == 0 || column == 1 || column == 2 || column == 4 || column == 5 ||
           (column >= 28 && column <= 32);
}

std::wstring PaddedSortText(std::wstring_view text) {
    constexpr size_t kWidth = 16;
    if (text.size() >= kWidth) return std::wstring(text);
    return std::wstring(kWidth - text.size(), L' ') + std::wstring(text);
}

int CompareColumnTexts(int column, const std::wstring& a, const std::wstring& b, bool ascending,
                       const TextCompare& compare) {
    const int result =
        ComparesAsText(column) ? compare(a, b) : compare(PaddedSortText(a), PaddedSortText(b));
    return ascending ? result : -result;
}

}  // namespace veyra
