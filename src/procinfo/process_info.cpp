/*
 * Reads what Windows can tell about a process: times, memory, owner, image path, command line,
 * version strings and priority. Constructing a CProcessInfo looks up two ntdll entry points and
 * stores them in globals shared by all instances; the command line and working-set list readers
 * depend on that having happened. Processor times come either through a process handle or from one
 * system-wide snapshot, and both routes end in the same usage calculation, which keeps its
 * previous reading in the caller's record. Failures come back as empty text or zero figures rather
 * than exceptions, so a caller cannot tell them from a real empty or zero answer.
 */
#include "procinfo/process_info.h"

#include "app/veyra_app.h"
#include "framework/access_gate.h"
#include "framework/handles.h"
#include "procinfo/command_line_reader.h"
#include "procinfo/process_counters.h"
#include "procinfo/process_format.h"

#include <psapi.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <span>

namespace veyra {

namespace {

constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);
// Also returned by QueryWorkingSetList itself when it has no entry point to call, so that case is
// handled like a refusal from the system.
constexpr LONG kStatusProcedureNotFound = static_cast<LONG>(0xC000007A);
constexpr ULONG kProcessBasicInformation = 0;
constexpr ULONG kMemoryWorkingSetInformation = 1;
constexpr ULONG kSystemProcessInformation = 5;

// The list buffer starts at 32 KB and doubles up to 16 MB, ten tries at most. With 8-byte entries
// and 4 KB pages the largest one describes a working set of about 8 GB.
constexpr size_t kWorkingSetListFirstBytes = 0x8000;
constexpr size_t kWorkingSetListMaxBytes = 0x1000000;

// Account names and domains are read into buffers of this many characters.
constexpr DWORD kAccountChars = 260;

using NtQuerySystemInformationFn = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);

// Relaxed order is enough for both: a pointer stands alone, with no other data published along
// with it, and each lookup stores the same value again.
std::atomic<NtQueryInformationProcessFn> g_queryInformationProcess{nullptr};
std::atomic<NtQueryVirtualMemoryFn> g_queryVirtualMemory{nullptr};

// Set once the system has said it has no working-set list at all (Wine): the
// answer holds for every process, and asking again would open each process
// on every tick for nothing.
std::atomic<bool> g_noWorkingSetList{false};

// These codes say that the query itself is missing, which holds for every process. A failure such
// as denied access concerns one process and must not match, or the caller would give up on all of
// them.
bool MeansNoSuchQuery(LONG status) {
    constexpr LONG kNotImplemented = static_cast<LONG>(0xC0000002);
    constexpr LONG kInvalidInfoClass = static_cast<LONG>(0xC0000003);
    constexpr LONG kNotSupported = static_cast<LONG>(0xC00000BB);
    return status == kNotImplemented || status == kInvalidInfoClass || status == kNotSupported ||
           status == kStatusProcedureNotFound;
}

// The page size never changes while the program runs.
double PageBytes() {
    static const double bytes = [] {
        SYSTEM_INFO info{};
        ::GetSystemInfo(&info);
        return static_cast<double>(info.dwPageSize);
    }();
    return bytes;
}

// ntdll is loaded in every Windows process, so GetModuleHandleW finds it without adding a
// reference and there is nothing to release. The result is null when the name is not exported, and
// callers test for that.
template <typename Fn>
Fn NtdllEntry(const char* name) {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(ntdll, name)))
                 : nullptr;
}

void LookUpEntryPoints() {
    g_queryInformationProcess.store(
        NtdllEntry<NtQueryInformationProcessFn>("NtQueryInformationProcess"),
        std::memory_order_relaxed);
    g_queryVirtualMemory.store(NtdllEntry<NtQueryVirtualMemoryFn>("NtQueryVirtualMemory"),
                               std::memory_order_relaxed);
}

// The halves are joined as unsigned, so the high part can be shifted without touching a sign bit:
// high 1 and low 5 give 4294967301.
int64_t FileTimeValue(const FILETIME& ft) {
    return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) |
                                ft.dwLowDateTime);
}

// Fields of one SystemProcessInformation entry in the 64-bit layout.
constexpr size_t kSpiThreadCount = 4;
constexpr size_t kSpiUserTime = 40;
constexpr size_t kSpiKernelTime = 48;
constexpr size_t kSpiProcessId = 80;
// The process id at offset 80 takes 8 bytes and is the furthest field read, so 88 bytes cover
// every load from an entry. Reading a field beyond it means raising this.
constexpr size_t kSpiMinimumSize = 88;

// Copying the bytes avoids any demand on the alignment of base + offset, and reading through a
// cast pointer would break the aliasing rules.
template <typename T>
T LoadAt(const uint8_t* base, size_t offset) {
    T value;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}

ProcessTimesMap ParseProcessSnapshot(std::span<const uint8_t> buffer) {
    ProcessTimesMap times;
    size_t offset = 0;
    // Testing offset against the size first keeps the subtraction from wrapping when an entry
    // points past the end. In a buffer of 1000 bytes, an entry at 0 whose next is 400 leads to one
    // at 400, where 600 bytes remain; a next of 0 there ends the walk.
    while (offset <= buffer.size() && buffer.size() - offset >= kSpiMinimumSize) {
        const uint8_t* entry = buffer.data() + offset;
        // The id is stored pointer-sized, so it is loaded at that width and then narrowed to the
        // 32 bits used as the key.
        const auto pid = static_cast<uint32_t>(LoadAt<ULONG_PTR>(entry, kSpiProcessId));
        times[pid] = {static_cast<uint64_t>(LoadAt<int64_t>(entry, kSpiKernelTime)),
                      static_cast<uint64_t>(LoadAt<int64_t>(entry, kSpiUserTime)),
                      LoadAt<ULONG>(entry, kSpiThreadCount)};
        // The distance is relative to this entry, not to the start of the buffer, and being above
        // 0 it always moves the walk forward.
        const ULONG next = LoadAt<ULONG>(entry, 0);
        if (next == 0) break;
        offset += next;
    }
    return times;
}

}  // namespace

SystemLoadFigures ReadAppSystemLoad() {
    // The cast gives null when there is no current application or it is of another type; the
    // caller then gets default figures.
    auto* app = dynamic_cast<CVeyraApp*>(fw::Application::Current());
    if (!app) return {};
    return {app->systemLoad.cpuLoadPercent.load(), app->systemLoad.totalPhysicalBytes.load()};
}

NtQueryInformationProcessFn NtQueryInformationProcessEntry() {
    return g_queryInformationProcess.load(std::memory_order_relaxed);
}

NtQueryVirtualMemoryFn NtQueryVirtualMemoryEntry() {
    return g_queryVirtualMemory.load(std::memory_order_relaxed);
}

// Looks the entry point up itself when none is stored, so it works before any CProcessInfo exists.
// The id is the one recorded at creation: that parent may have exited since and its id may belong
// to another process.
uint32_t QueryParentProcessId(HANDLE process) {
    auto query = NtQueryInformationProcessEntry();
    if (!query) query = NtdllEntry<NtQueryInformationProcessFn>("NtQueryInformationProcess");
    if (!query || !process) return 0;
    ProcessBasicInfo info{};
    ULONG returned = 0;
    if (query(process, kProcessBasicInformation, &info, sizeof info, &returned) < 0) return 0;
    return static_cast<uint32_t>(info.inheritedFromUniqueProcessId);
}

// The order of the braces matters, kernel before user, although GetProcessTimes also hands back
// two times that are not used here.
ProcessTimes ReadProcessTimes(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!process || !::GetProcessTimes(process, &created, &exited, &kernel, &user)) return {};
    return {static_cast<uint64_t>(FileTimeValue(kernel)),
            static_cast<uint64_t>(FileTimeValue(user))};
}

ProcessTimesMap ReadProcessTimesSnapshot() {
    static const auto query = NtdllEntry<NtQuerySystemInformationFn>("NtQuerySystemInformation");
    if (!query) return {};
    // The list grows while it is read; ask again with what the system says it
    // needs plus room for a few more processes.
    ULONG size = 256 * 1024;
    constexpr ULONG kLimit = 64 * 1024 * 1024;
    for (;;) {
        // Pointer-sized elements give the entries the alignment the system writes them with, and
        // the zero fill makes an unwritten next field read as the end of the list.
        std::vector<ULONG_PTR> buffer(size / sizeof(ULONG_PTR));
        ULONG needed = 0;
        const LONG status = query(kSystemProcessInformation, buffer.data(), size, &needed);
        if (status == kStatusInfoLengthMismatch) {
            // Doubling guarantees progress even if needed came back as 0. From 262,144 bytes with
            // 600,000 needed, the next try uses 665,536, as that is more than 524,288.
            const ULONG next = std::max(size * 2, needed + 64 * 1024);
            if (next > kLimit) return {};
            size = next;
            continue;
        }
        if (status < 0) return {};
        // needed is used only when it is a plausible length; otherwise the whole buffer is parsed
        // and the entries' own links decide where to stop.
        const size_t used = needed && needed <= size ? needed : size;
        return ParseProcessSnapshot(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(buffer.data()), used));
    }
}

bool ProcessTimesNeedSnapshot() {
    // Wine's ntdll exports this name and Windows' does not. Only its presence is tested, once; the
    // function is never called.
    static const bool underWine = NtdllEntry<void*>("wine_get_version") != nullptr;
    return underWine;
}

// The snapshot needs no handle to any process, so it also covers those that could not be read one
// by one.
bool ProcessTimesFromList(const ProcessTable& table) {
    return ProcessTimesNeedSnapshot() || table.WithoutHandle() > 0;
}

namespace {

// Wine reads the locale's grouping "3;0" as a single group of three
// ("1234,567"). Under Wine the format is therefore spelled out from the
// locale's own grouping and separators, which reads the same on Windows;
// Windows itself keeps the locale's default format.
struct WineNumberFormat {
    wchar_t decimal[8] = L".";
    wchar_t thousand[8] = L",";
    NUMBERFMTW format{};
    // Stays false if any step of the constructor fails, and GroupDigits then uses the locale's
    // default format.
    bool use = false;

    WineNumberFormat() {
        if (!ProcessTimesNeedSnapshot()) return;  // not Wine
        wchar_t grouping[16] = {};
        if (!::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE | LOCALE_SGROUPING, grouping, 16) ||
            !::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE | LOCALE_SDECIMAL, decimal, 8) ||
            !::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE | LOCALE_STHOUSAND, thousand, 8))
            return;
        const std::optional<uint32_t> groups = NumberFormatGrouping(grouping);
        if (!groups) return;
        format.NumDigits = 2;  // as the default format; the decimals are cut below
        format.LeadingZero = 1;
        format.Grouping = *groups;
        // format points into this object's own arrays, so a copy would still refer to the
        // original's text. The one instance is a static that is never copied or moved.
        format.lpDecimalSep = decimal;
        format.lpThousandSep = thousand;
        format.NegativeOrder = 1;
        use = true;
    }
};

}  // namespace

// "1234567" becomes "1,234,567.00" in an English locale, and cutting three characters leaves
// "1,234,567". Input that GetNumberFormatW rejects, or a result longer than the buffer, gives an
// empty string.
std::wstring GroupDigits(const std::wstring& plain) {
    static const WineNumberFormat wine;
    wchar_t buffer[96];
    // The flags must be 0 when a format is passed, so the two arguments switch together.
    const int n = ::GetNumberFormatW(LOCALE_USER_DEFAULT, wine.use ? 0 : LOCALE_NOUSEROVERRIDE, plain.c_str(),
                                     wine.use ? &wine.format : nullptr, buffer, static_cast<int>(std::size(buffer)));
    if (n <= 0) return {};
    std::wstring grouped(buffer);
    // The locale's default format adds a separator and two decimals.
    if (grouped.size() <= 3) return {};
    grouped.resize(grouped.size() - 3);
    return grouped;
}

// This and the two functions below hand GroupDigits over as a callback, so only the digit grouping
// depends on the locale here.
std::wstring GroupedNumber(double value) {
    return GroupedNumberText(value, GroupDigits);
}
std::wstring KilobytesGrouped(double bytes) {
    return KilobytesText(bytes, GroupDigits);
}
std::wstring KilobytesGroupedNumber(double bytes) {
    return KilobytesNumberText(bytes, GroupDigits);
}

}  // namespace veyra

using namespace veyra;

// A caller may supply its own source of load figures; without one they come from the running
// application.
CProcessInfo::CProcessInfo(SystemLoadSource load) : load_(load ? load : ReadAppSystemLoad) {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    // Kept at 1 or more, as the usage calculation takes it as the number of processors.
    cpuCount = info.dwNumberOfProcessors ? static_cast<int32_t>(info.dwNumberOfProcessors) : 1;
    LookUpEntryPoints();
}

// domainOut is written only after a successful lookup. The fixed answer for pids 0 and 4 and each
// early return leave it as it was.
std::wstring CProcessInfo::GetOwnerName(HANDLE handle, uint32_t pid,
                                        std::wstring* domainOut) const {
    if (pid == 0 || pid == 4) return L"SYSTEM";
    if (!handle) return {};
    fw::UniqueHandle token;
    if (!::OpenProcessToken(handle, TOKEN_QUERY, token.put())) return {};

    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size < sizeof(TOKEN_USER)) return {};
    // Whole pointer-sized elements keep the structure aligned.
    std::vector<ULONG_PTR> buffer((size + sizeof(ULONG_PTR) - 1) / sizeof(ULONG_PTR), 0);
    if (!::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return {};
    // The SID lies inside buffer, so buffer has to live until the last lookup is done.
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;

    DWORD nameChars = 0, domainChars = 0;
    SID_NAME_USE use{};
    ::LookupAccountSidW(nullptr, sid, nullptr, &nameChars, nullptr, &domainChars, &use);
    // The sizing call reports lengths with the terminator. Zero means the account was not found,
    // and a length beyond the fixed buffers is refused before they are used.
    if (nameChars < 1 || nameChars >= kAccountChars || domainChars < 1 ||
        domainChars > kAccountChars)
        return {};
    wchar_t name[kAccountChars] = {};
    wchar_t domain[kAccountChars] = {};
    // The sizing call overwrote both counts with lengths, and the next call expects the buffers'
    // capacity.
    nameChars = kAccountChars;
    domainChars = kAccountChars;
    if (!::LookupAccountSidW(nullptr, sid, name, &nameChars, domain, &domainChars, &use)) return {};
    if (domainOut) *domainOut = domain;
    return name;
}

std::wstring CProcessInfo::GetImagePath(HANDLE handle) const {
    if (!handle) return {};
    wchar_t path[MAX_PATH] = {};
    // Goes in as the buffer's capacity and comes back as the length without the terminator, which
    // is what the string is built from. A path that does not fit makes the call fail and gives an
    // empty result.
    DWORD size = MAX_PATH;
    if (!::QueryFullProcessImageNameW(handle, 0, path, &size)) return {};
    return std::wstring(path, size);
}

std::wstring CProcessInfo::GetFileName(const std::wstring& path) {
    return FileNameOfPath(path);
}

void CProcessInfo::UpdateMemoryCounters(CProcessRecord& record) const {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    // 80 bytes is the structure's size in a 64-bit build, so a 32-bit build stops here.
    static_assert(sizeof counters == 80);
    counters.cb = sizeof counters;
    if (record.handle &&
        ::GetProcessMemoryInfo(record.handle, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                               sizeof counters)) {
        record.workingSet = static_cast<double>(counters.WorkingSetSize);
        record.peakWorkingSet = static_cast<double>(counters.PeakWorkingSetSize);
        record.pagedPool = static_cast<double>(counters.QuotaPagedPoolUsage);
        record.nonPagedPool = static_cast<double>(counters.QuotaNonPagedPoolUsage);
        record.pageFaults = static_cast<double>(counters.PageFaultCount);
        record.commitSize = static_cast<double>(counters.PrivateUsage);
        return;
    }
    // Reached without a handle or when the query failed. Only the working set has a second source;
    // the other fields are set to 0 so that figures from an earlier update do not linger.
    ProcessCounterFigures fromCounters{};
    ReadProcessCounters(record.pid, fromCounters);
    double workingSet = fromCounters.workingSet;
    // Nothing real exceeds the machine's memory; a counter that does is garbage.
    if (workingSet > static_cast<double>(load_().totalPhysicalBytes)) workingSet = 0;
    record.workingSet = workingSet;
    record.peakWorkingSet = 0;
    record.pagedPool = 0;
    record.nonPagedPool = 0;
    record.pageFaults = 0;
    record.commitSize = 0;
}

std::wstring CProcessInfo::ReadCommandLine(uint32_t pid) const {
    // Opens a handle of its own, since reading another process's memory needs PROCESS_VM_READ. The
    // lambda below borrows the raw handle, so process must outlive the call that uses it.
    fw::UniqueHandle process(
        fw::OpenProcessWith(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, pid));
    if (!process) return {};
    auto query = NtQueryInformationProcessEntry();
    if (!query) return {};
    ProcessBasicInfo info{};
    ULONG returned = 0;
    if (query(process.get(), kProcessBasicInformation, &info, sizeof info, &returned) < 0)
        return {};
    HANDLE h = process.get();
    return ReadCommandLineFromPeb(
        reinterpret_cast<uintptr_t>(info.pebBaseAddress),
        [h](uint64_t address, std::span<uint8_t> out) {
            // A partial read counts as a failure, so the reader never works on a half-filled
            // buffer.
            SIZE_T read = 0;
            return ::ReadProcessMemory(h,
                                       reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(address)),
                                       out.data(), out.size(), &read) &&
                   read == out.size();
        });
}

namespace {

using VersionBlock = std::vector<ULONG_PTR>;

// The version resource of each image, read once while the file stays as it
// was: many processes share one image, and every description, publisher and
// refresh pass would otherwise open and map the file again. Shared by the
// worker threads, hence the lock.
std::shared_ptr<const VersionBlock> ReadVersionBlock(const std::wstring& path) {
    // A null block is a valid entry: it records that the file has no readable version resource, so
    // the file is not opened again until its write time changes.
    struct Entry {
        FILETIME written;
        std::shared_ptr<const VersionBlock> block;
    };
    static std::mutex lock;
    static std::map<std::wstring, Entry> cache;
    constexpr size_t kMaxEntries = 1024;

    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes)) return nullptr;
    {
        std::lock_guard guard(lock);
        auto it = cache.find(path);
        if (it != cache.end() && ::CompareFileTime(&it->second.written, &attributes.ftLastWriteTime) == 0)
            return it->second.block;
    }
    // The lock is not held while the file is read, so a slow disk does not stall other threads.
    // Two threads may then read the same image at once; the later one replaces the entry, and both
    // blocks stay valid through their shared_ptr.
    std::shared_ptr<VersionBlock> block;
    DWORD ignored = 0;
    if (const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored)) {
        // The byte count is rounded up to whole elements: with 8-byte elements, 1001 bytes take
        // 126 of them, or 1008 bytes.
        block = std::make_shared<VersionBlock>((size + sizeof(ULONG_PTR) - 1) / sizeof(ULONG_PTR), 0);
        if (!::GetFileVersionInfoW(path.c_str(), 0, size, block->data())) block.reset();
    }
    std::lock_guard guard(lock);
    // Emptying the whole cache bounds its size without tracking use. Callers still holding a block
    // keep it alive.
    if (cache.size() >= kMaxEntries) cache.clear();
    cache[path] = {attributes.ftLastWriteTime, block};
    return block;
}

}  // namespace

std::wstring CProcessInfo::GetFileVersionString(const std::wstring& path,
                                                const std::wstring& key) const {
    if (path.empty()) return {};
    const std::shared_ptr<const VersionBlock> cached = ReadVersionBlock(path);
    if (!cached) return {};
    // A copy of its own: the version functions take the block as writable.
    VersionBlock block = *cached;

    void* translations = nullptr;
    UINT translationBytes = 0;
    if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &translations,
                          &translationBytes) ||
        !translations)
        return {};

    std::wstring result;
    const auto* words = static_cast<const WORD*>(translations);
    // i counts bytes while words is indexed in 2-byte units, so the pair at byte 4 is words[2] and
    // words[3]. Language 0409 with code page 04b0 gives the sub-block name 040904b0. Each pair
    // that has the key adds its text to the result, with no separator between them.
    for (UINT i = 0; i + 4 <= translationBytes; i += 4) {
        wchar_t subBlock[MAX_PATH];
        const int n = std::swprintf(subBlock, MAX_PATH, L"\\StringFileInfo\\%04x%04x\\%ls",
                                    words[i / 2], words[i / 2 + 1], key.c_str());
        if (n < 0 || n >= MAX_PATH) continue;  // a key too long for the sub-block name
        void* value = nullptr;
        UINT valueChars = 0;
        if (::VerQueryValueW(block.data(), subBlock, &value, &valueChars) && value && valueChars) {
            const auto* text = static_cast<const wchar_t*>(value);
            // The reported length includes the terminator, which must not end up inside the
            // string; the limit also covers a value without one.
            result.append(text, ::wcsnlen(text, valueChars));
        }
    }
    return result;
}

double CProcessInfo::UpdateCpuUsage(CProcessRecord& record, double* cpuTimeOut) const {
    // Pids up to 3 are not queried, since the shared overload below ignores their times.
    const ProcessTimes times = record.pid > 3 ? ReadProcessTimes(record.handle) : ProcessTimes{};
    return UpdateCpuUsage(record, times, cpuTimeOut);
}

double CProcessInfo::UpdateCpuUsage(CProcessRecord& record, const ProcessTimesMap& snapshot,
                                    double* cpuTimeOut) const {
    // A pid the snapshot does not hold goes on with default times instead of being skipped, so its
    // record is still updated.
    auto it = snapshot.find(record.pid);
    return UpdateCpuUsage(record, it != snapshot.end() ? it->second : ProcessTimes{}, cpuTimeOut);
}

double CProcessInfo::UpdateCpuUsage(CProcessRecord& record, const ProcessTimes& times,
                                    double* cpuTimeOut) const {
    // Idle and the pseudo processes have no times of their own.
    if (record.pid <= 3) {
        const CpuUsage usage =
            ComputeCpuUsage(record.pid, {}, {}, cpuCount, load_().cpuLoadPercent);
        record.cpuPercent = usage.unclamped;
        if (cpuTimeOut) *cpuTimeOut = 0;
        return usage.clamped;
    }
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    // The previous reading lives in the record, so the result covers the time since the last call
    // for that record. Calling twice in one tick would leave only the moment between the calls to
    // measure.
    const CpuReading previous{record.lastSampleTime, record.lastKernelTime, record.lastUserTime};
    const CpuReading current{FileTimeValue(now), static_cast<int64_t>(times.kernel),
                             static_cast<int64_t>(times.user)};
    const CpuUsage usage = ComputeCpuUsage(record.pid, previous, current, cpuCount, 0);
    // Replaced only after the usage is computed from the old values. The record keeps the
    // unclamped percentage, while the caller gets the clamped one.
    record.lastSampleTime = current.time;
    record.lastKernelTime = current.kernel;
    record.lastUserTime = current.user;
    record.cpuPercent = usage.unclamped;
    if (cpuTimeOut)
        *cpuTimeOut = static_cast<double>(times.kernel) + static_cast<double>(times.user);
    return usage.clamped;
}

// On success the first element holds the number of entries and the entries follow it. On failure
// the list is empty and the status tells why.
LONG CProcessInfo::QueryWorkingSetList(HANDLE handle, std::vector<ULONG_PTR>& listOut) {
    listOut.clear();
    auto query = NtQueryVirtualMemoryEntry();
    if (!query) return kStatusProcedureNotFound;
    for (size_t bytes = kWorkingSetListFirstBytes;; bytes *= 2) {
        if (bytes > kWorkingSetListMaxBytes) {
            listOut.clear();
            return kStatusInfoLengthMismatch;
        }
        listOut.assign(bytes / sizeof(ULONG_PTR), 0);
        SIZE_T returned = 0;
        const LONG status =
            query(handle, nullptr, kMemoryWorkingSetInformation, listOut.data(), bytes, &returned);
        // Only a buffer that is too small is worth another try; any other status is final.
        if (status == kStatusInfoLengthMismatch) continue;
        if (status < 0) listOut.clear();
        return status;
    }
}

double CProcessInfo::GetPrivateWorkingSetFromPages(uint32_t pid) const {
    if (g_noWorkingSetList.load(std::memory_order_relaxed)) return 0;
    fw::UniqueHandle process(fw::OpenProcessWith(PROCESS_QUERY_INFORMATION, pid));
    if (!process) return 0;
    std::vector<ULONG_PTR> list;
    const LONG status = QueryWorkingSetList(process.get(), list);
    // Remembered for the whole program, so later calls return 0 before opening a process.
    if (MeansNoSuchQuery(status)) g_noWorkingSetList.store(true, std::memory_order_relaxed);
    if (status < 0 || list.empty()) return 0;

    // Never trust the count beyond the entries the buffer holds.
    const size_t entries = std::min<size_t>(list[0], list.size() - 1);
    uint64_t privatePages = 0;
    for (size_t i = 1; i <= entries; ++i) {
        // Bits 5 to 7 of an entry hold its share count. 0x04 gives 0 and is counted; 0x25 gives 1
        // and is not. With 4 KB pages, 300 counted pages make 1,228,800 bytes.
        if (((list[i] >> 5) & 7) == 0) ++privatePages;  // share count 0
    }
    return static_cast<double>(privatePages) * PageBytes();
}

// Without a handle, or when the query fails, the class is 0, and the name is still set from that
// value.
DWORD CProcessInfo::GetPriorityClassName(HANDLE handle, std::wstring& nameOut) const {
    const DWORD priorityClass = handle ? ::GetPriorityClass(handle) : 0;
    nameOut = PriorityClassName(priorityClass);
    return priorityClass;
}

std::wstring CProcessInfo::GetPriorityClassName(HANDLE handle) const {
    std::wstring name;
    GetPriorityClassName(handle, name);
    return name;
}

// The counter is tried first because the page walk has to open the process and copy its whole
// list. A counter of 0 is taken as no answer and also leads to the walk.
double CProcessInfo::GetPrivateWorkingSet(const CProcessRecord& record) const {
    ProcessCounterFigures counters{};
    if (ReadProcessCounters(record.pid, counters) && counters.privateWorkingSet != 0)
        return counters.privateWorkingSet;
    return GetPrivateWorkingSetFromPages(record.pid);
}
