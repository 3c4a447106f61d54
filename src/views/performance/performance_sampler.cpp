// The sockets headers must come before <windows.h>.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include "views/performance/performance_sampler.h"

#include "framework/slow_log.h"
#include "procinfo/process_sampler.h"

#include <winioctl.h>
#include <powrprof.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

constexpr ULONG kSystemBasicInformation = 0;
constexpr ULONG kSystemPerformanceInformation = 2;
constexpr ULONG kSystemProcessorPerformanceInformation = 8;

// Byte offsets of the figures read from the system's basic and performance
// information (classes 0 and 2); every one is a 32-bit count.
constexpr size_t kBasicPageSize = 8, kBasicPhysicalPages = 12;
constexpr size_t kPerfAvailablePages = 44, kPerfCommittedPages = 48, kPerfCommitLimit = 52,
                 kPerfPeakCommitment = 56, kPerfPagedPoolPages = 112, kPerfNonPagedPoolPages = 116;

// How long the names and speeds of the adapters read from the table serve
// the counters read under Wine before the table is asked again.
constexpr ULONGLONG kAdapterTableMs = 30000;

struct ProcessorPower {
    ULONG number, maxMhz, currentMhz, mhzLimit, maxIdleState, currentIdleState;
};
static_assert(sizeof(ProcessorPower) == 24);

ULONG ReadUlong(const unsigned char* data, size_t offset) {
    ULONG v = 0;
    std::memcpy(&v, data + offset, sizeof v);
    return v;
}

// A disk's counters; all zero when the device cannot be opened or answers
// nothing (Wine).
DISK_PERFORMANCE ReadDiskPerformance(int disk) {
    DISK_PERFORMANCE perf{};
    wchar_t path[64];
    std::swprintf(path, 64, L"\\\\.\\PhysicalDrive%d", disk);
    HANDLE h = ::CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) return perf;
    DWORD bytes = 0;
    if (!::DeviceIoControl(h, IOCTL_DISK_PERFORMANCE, nullptr, 0, &perf, sizeof perf, &bytes,
                           nullptr))
        perf = {};
    ::CloseHandle(h);
    return perf;
}

uint64_t AsU64(const LARGE_INTEGER& v) {
    return v.QuadPart > 0 ? static_cast<uint64_t>(v.QuadPart) : 0;
}

veyra::DiskCounters CountersOf(const DISK_PERFORMANCE& perf) {
    veyra::DiskCounters c;
    c.bytesRead = AsU64(perf.BytesRead);
    c.bytesWritten = AsU64(perf.BytesWritten);
    c.readTime = AsU64(perf.ReadTime);
    c.writeTime = AsU64(perf.WriteTime);
    c.idleTime = AsU64(perf.IdleTime);
    c.queryTime = AsU64(perf.QueryTime);
    c.readCount = perf.ReadCount;
    c.writeCount = perf.WriteCount;
    return c;
}

veyra::MemoryPages PagesOf(const PERFORMANCE_INFORMATION& info) {
    veyra::MemoryPages m;
    m.pageSize = info.PageSize;
    m.physicalTotal = info.PhysicalTotal;
    m.physicalAvailable = info.PhysicalAvailable;
    m.commitTotal = info.CommitTotal;
    m.commitLimit = info.CommitLimit;
    m.commitPeak = info.CommitPeak;
    m.kernelPaged = info.KernelPaged;
    m.kernelNonpaged = info.KernelNonpaged;
    return m;
}

}  // namespace

void PerformanceSampler::Start(int processorCount) {
    processorCount_ = std::max(1, processorCount);
    if (HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll"))
        ntQuerySystemInformation_ = reinterpret_cast<NtQuerySystemInformationFn>(
            reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtQuerySystemInformation")));
    ReadProcessorTimes(history_.processors);
}

void PerformanceSampler::ReadProcessorTimes(std::vector<veyra::ProcessorTimes>& out) const {
    out.assign(static_cast<size_t>(processorCount_), veyra::ProcessorTimes{});
    if (ntQuerySystemInformation_)
        ntQuerySystemInformation_(kSystemProcessorPerformanceInformation, out.data(),
                                  static_cast<ULONG>(out.size() * sizeof(veyra::ProcessorTimes)),
                                  nullptr);
}

double PerformanceSampler::ReadClockGhz() const {
    std::vector<ProcessorPower> power(static_cast<size_t>(processorCount_));
    if (::CallNtPowerInformation(ProcessorInformation, nullptr, 0, power.data(),
                                 static_cast<ULONG>(power.size() * sizeof(ProcessorPower))) != 0)
        return 0;
    return static_cast<double>(power[0].currentMhz) / 1000.0;
}

// The memory half of the performance information, straight from the two
// system classes it is made of. GetPerformanceInfo adds the process, thread and
// handle counts, for which it walks every process and thread of the machine
// (under Wine a long request to the server that grows with the process
// count); only the processor statistics box shows those. GlobalMemoryStatusEx
// is no substitute: Wine answers it from a copy up to a second old.
bool PerformanceSampler::ReadMemoryPages(veyra::MemoryPages& out) const {
    if (!ntQuerySystemInformation_) return false;
    alignas(8) unsigned char basic[64] = {};
    alignas(8) unsigned char perf[512] = {};
    ULONG got = 0;
    if (ntQuerySystemInformation_(kSystemBasicInformation, basic, sizeof basic, &got) < 0 ||
        got < kBasicPhysicalPages + sizeof(ULONG))
        return false;
    got = 0;
    if (ntQuerySystemInformation_(kSystemPerformanceInformation, perf, sizeof perf, &got) < 0 ||
        got < kPerfNonPagedPoolPages + sizeof(ULONG))
        return false;
    out = {};
    out.pageSize = ReadUlong(basic, kBasicPageSize);
    out.physicalTotal = ReadUlong(basic, kBasicPhysicalPages);
    out.physicalAvailable = ReadUlong(perf, kPerfAvailablePages);
    out.commitTotal = ReadUlong(perf, kPerfCommittedPages);
    out.commitLimit = ReadUlong(perf, kPerfCommitLimit);
    out.commitPeak = ReadUlong(perf, kPerfPeakCommitment);
    out.kernelPaged = ReadUlong(perf, kPerfPagedPoolPages);
    out.kernelNonpaged = ReadUlong(perf, kPerfNonPagedPoolPages);
    return out.pageSize != 0;
}

bool PerformanceSampler::ReadPerformanceInfo(SystemFigures& out) {
    // The process, thread and handle counts are the sums of the system's
    // process list, which GetPerformanceInfo reads to add them up. Read here,
    // the same list also serves the process pass, which then reads none of
    // its own: under Wine each read is a walk of every process and thread.
    auto list = std::make_shared<std::vector<veyra::ListedProcess>>();
    if (ReadMemoryPages(out.memory) && ProcessSampler::ReadProcessList(*list, listBuffer_)) {
        uint64_t threads = 0, handles = 0;
        for (const veyra::ListedProcess& p : *list) {
            threads += p.threads;
            handles += p.handles;
        }
        out.counts =
            veyra::ProcessCounts{static_cast<uint32_t>(list->size()),
                                 static_cast<uint32_t>(threads), static_cast<uint32_t>(handles)};
        out.processList = std::move(list);
        return true;
    }
    PERFORMANCE_INFORMATION info{};
    info.cb = sizeof info;
    ::GetPerformanceInfo(&info, sizeof info);
    out.memory = PagesOf(info);
    out.counts = veyra::ProcessCounts{info.ProcessCount, info.ThreadCount, info.HandleCount};
    return true;
}

PerformanceSampler::SystemFigures PerformanceSampler::ReadSystemFigures(bool processCounts) {
    SystemFigures out;
    if (processCounts || !ReadMemoryPages(out.memory)) ReadPerformanceInfo(out);
    return out;
}

std::optional<veyra::MemoryParts> PerformanceSampler::ReadKernelMemory() {
    // Wine has no memory-list counters; the kernel's own figures say how the
    // memory divides. Tried once: on Windows the file does not open.
    if (!kernelMemoryTried_) {
        kernelMemoryTried_ = true;
        meminfo_.Open("/proc/meminfo");
    }
    if (!meminfo_.IsOpen() || !meminfo_.Read(meminfoText_)) return std::nullopt;
    const std::optional<veyra::KernelMemory> memory = veyra::ParseMeminfo(meminfoText_);
    if (!memory) return std::nullopt;
    return veyra::MemoryPartsOf(*memory);
}

void PerformanceSampler::ReadMemory(
    const SampleRequest& request, veyra::SystemReadings& out,
    std::shared_ptr<const std::vector<veyra::ListedProcess>>& list) {
    const SystemFigures figures = ReadSystemFigures(request.processCounts);
    out.memory = figures.memory;
    out.counts = figures.counts;
    list = figures.processList;
    out.kernelMemory = ReadKernelMemory();
    if (out.kernelMemory) return;
    out.modifiedCounter = modifiedBytes_.Read();
    if (request.standby) out.freeAndZeroCounter = freeAndZeroBytes_.Read();
}

void PerformanceSampler::ReadDisks(const SampleRequest& request, veyra::SystemReadings& out) {
    out.disksRead = request.disks;
    if (!request.disks) return;
    kernelDisks_.Refresh();
    for (int32_t disk : request.diskNumbers)
        out.disks.push_back({disk, kernelDisks_.Active() ? kernelDisks_.Counters(disk)
                                                         : CountersOf(ReadDiskPerformance(disk))});
}

bool PerformanceSampler::ReadAdapterTable(const SampleRequest& request,
                                          std::vector<veyra::AdapterReading>& out) {
    MIB_IF_TABLE2* table = nullptr;
    if (::GetIfTable2(&table) != NO_ERROR || !table) return false;
    const std::set<int32_t> wanted(request.adapterIndices.begin(), request.adapterIndices.end());
    // Under Wine the table also tells the name each adapter has in the file.
    // Only when every adapter's alias names a line there is the file read
    // until the next table; otherwise every tick asks the table.
    bool named = unixNet_.IsOpen() && unixNet_.Read(netDev_);
    std::map<int32_t, AdapterIdentity> identities;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IF_ROW2& entry = table->Table[i];
        if (entry.Type != IF_TYPE_ETHERNET_CSMACD && entry.Type != IF_TYPE_IEEE80211) continue;
        const auto index = static_cast<int32_t>(entry.InterfaceIndex);
        if (!wanted.count(index)) continue;
        out.push_back({index, entry.InOctets, entry.OutOctets, entry.TransmitLinkSpeed});
        if (!named) continue;
        std::string name = UnixNetCounters::NameOfAlias(entry.Alias);
        named = !name.empty() && veyra::FindNetDev(netDev_, name);
        if (named) identities[index] = {std::move(name), entry.TransmitLinkSpeed};
    }
    ::FreeMibTable(table);
    if (unixNet_.IsOpen()) {
        if (!named) identities.clear();
        adapterIdentities_ = std::move(identities);
        identitiesReadAt_ = ::GetTickCount64();
    }
    return true;
}

bool PerformanceSampler::ReadAdaptersFromUnix(std::vector<veyra::AdapterReading>& out) {
    if (!unixNetTried_) {
        unixNetTried_ = true;
        unixNet_.Open();
    }
    if (!unixNet_.IsOpen() || adapterIdentities_.empty() ||
        ::GetTickCount64() - identitiesReadAt_ >= kAdapterTableMs || !unixNet_.Read(netDev_))
        return false;
    for (const auto& [index, identity] : adapterIdentities_)
        if (const veyra::NetDevCounters* c = veyra::FindNetDev(netDev_, identity.unixName))
            out.push_back({index, c->received, c->sent, identity.linkSpeed});
    return true;
}

veyra::PerformanceSample PerformanceSampler::Sample(const SampleRequest& request) {
    veyra::SystemReadings readings;
    std::shared_ptr<const std::vector<veyra::ListedProcess>> list;
    {
        fw::SlowScope scope("performance: memory");
        ReadMemory(request, readings, list);
    }
    if (request.disks) {
        fw::SlowScope scope("performance: disks");
        ReadDisks(request, readings);
    }
    {
        fw::SlowScope scope("performance: adapters");
        // Without an adapter to read no reading could match one.
        readings.adaptersRead =
            !request.adapterIndices.empty() && (ReadAdaptersFromUnix(readings.adapters) ||
                                                ReadAdapterTable(request, readings.adapters));
        // What the file gave may name an adapter no longer asked for.
        std::erase_if(readings.adapters, [&request](const veyra::AdapterReading& r) {
            return std::find(request.adapterIndices.begin(), request.adapterIndices.end(),
                             r.index) == request.adapterIndices.end();
        });
    }
    {
        fw::SlowScope scope("performance: processors");
        ReadProcessorTimes(readings.processors);
    }
    if (request.clock) readings.clockGhz = ReadClockGhz();
    veyra::PerformanceSample sample =
        veyra::BuildSample(readings, history_, request.intervalSeconds, request.totalPhysicalBytes);
    sample.processList = std::move(list);
    return sample;
}
