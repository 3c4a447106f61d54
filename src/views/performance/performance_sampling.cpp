// The measuring half of the Performance page: one sample of the processor,
// memory, disks and adapters per tick, into the graphs, the value lines, the
// statistics boxes and the machine-load summary.
// The sockets headers must come before <windows.h>.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include "views/performance/performance_box.h"

#include "app/veyra_app.h"
#include "framework/slow_log.h"
#include "procinfo/process_sampler.h"
#include "resource.h"
#include "views/performance/hardware_info.h"
#include "views/performance/perf_math.h"

#include <winioctl.h>
#include <pdh.h>
#include <powrprof.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr ULONG kSystemProcessorPerformanceInformation = 8;
constexpr double kGiga = 1073741824.0;
constexpr double kMega = 1048576.0;

struct ProcessorPower {
    ULONG number, maxMhz, currentMhz, mhzLimit, maxIdleState, currentIdleState;
};
static_assert(sizeof(ProcessorPower) == 24);

// A disk's counters; all zero when the device cannot be opened or answers
// nothing (Wine).
DISK_PERFORMANCE ReadDiskPerformance(int disk) {
    DISK_PERFORMANCE perf{};
    wchar_t path[64];
    std::swprintf(path, 64, L"\\\\.\\PhysicalDrive%d", disk);
    HANDLE h = ::CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return perf;
    DWORD bytes = 0;
    if (!::DeviceIoControl(h, IOCTL_DISK_PERFORMANCE, nullptr, 0, &perf, sizeof perf, &bytes, nullptr)) perf = {};
    ::CloseHandle(h);
    return perf;
}

uint64_t AsU64(const LARGE_INTEGER& v) { return v.QuadPart > 0 ? static_cast<uint64_t>(v.QuadPart) : 0; }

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

constexpr ULONG kSystemBasicInformation = 0;
constexpr ULONG kSystemPerformanceInformation = 2;

// Byte offsets of the figures read from the system's basic and performance
// information (classes 0 and 2); every one is a 32-bit count.
constexpr size_t kBasicPageSize = 8, kBasicPhysicalPages = 12;
constexpr size_t kPerfAvailablePages = 44, kPerfCommittedPages = 48, kPerfCommitLimit = 52,
                 kPerfPeakCommitment = 56, kPerfPagedPoolPages = 112, kPerfNonPagedPoolPages = 116;

ULONG ReadUlong(const unsigned char* data, size_t offset) {
    ULONG v = 0;
    std::memcpy(&v, data + offset, sizeof v);
    return v;
}

}  // namespace

// The memory half of the performance information, straight from the two
// system classes it is made of. GetPerformanceInfo adds the process, thread and
// handle counts, for which it walks every process and thread of the machine
// (under Wine a long request to the server that grows with the process
// count); only the processor statistics box shows those. GlobalMemoryStatusEx
// is no substitute: Wine answers it from a copy up to a second old.
bool CPerformanceBox::ReadMemoryFigures(PERFORMANCE_INFORMATION& info) const {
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
    info = {};
    info.cb = sizeof info;
    info.PageSize = ReadUlong(basic, kBasicPageSize);
    info.PhysicalTotal = ReadUlong(basic, kBasicPhysicalPages);
    info.PhysicalAvailable = ReadUlong(perf, kPerfAvailablePages);
    info.CommitTotal = ReadUlong(perf, kPerfCommittedPages);
    info.CommitLimit = ReadUlong(perf, kPerfCommitLimit);
    info.CommitPeak = ReadUlong(perf, kPerfPeakCommitment);
    info.KernelPaged = ReadUlong(perf, kPerfPagedPoolPages);
    info.KernelNonpaged = ReadUlong(perf, kPerfNonPagedPoolPages);
    info.KernelTotal = info.KernelPaged + info.KernelNonpaged;
    return info.PageSize != 0;
}

void CPerformanceBox::ReadPerformanceInfo() {
    // The process, thread and handle counts are the sums of the system's
    // process list, which GetPerformanceInfo reads to add them up. Read here,
    // the same list also serves the process pass, which then reads none of
    // its own: under Wine each read is a walk of every process and thread.
    auto list = std::make_shared<std::vector<veyra::ListedProcess>>();
    if (ReadMemoryFigures(performanceInfo_) && ProcessSampler::ReadProcessList(*list, listBuffer_)) {
        uint64_t threads = 0, handles = 0;
        for (const veyra::ListedProcess& p : *list) {
            threads += p.threads;
            handles += p.handles;
        }
        performanceInfo_.ProcessCount = static_cast<DWORD>(list->size());
        performanceInfo_.ThreadCount = static_cast<DWORD>(threads);
        performanceInfo_.HandleCount = static_cast<DWORD>(handles);
        performanceInfoCounts_ = true;
        if (theApp().offerProcessList) theApp().offerProcessList(std::move(list));
        return;
    }
    performanceInfo_ = {};
    performanceInfo_.cb = sizeof performanceInfo_;
    ::GetPerformanceInfo(&performanceInfo_, sizeof performanceInfo_);
    performanceInfoCounts_ = true;
}

void CPerformanceBox::StartSampling() {
    previousTimes_.assign(static_cast<size_t>(processorCount_), ProcessorTimes{});
    currentTimes_.assign(static_cast<size_t>(processorCount_), ProcessorTimes{});
    if (HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll"))
        ntQuerySystemInformation_ =
            reinterpret_cast<NtQuerySystemInformationFn>(
                reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtQuerySystemInformation")));
    if (ntQuerySystemInformation_)
        ntQuerySystemInformation_(kSystemProcessorPerformanceInformation, previousTimes_.data(),
                                  static_cast<ULONG>(previousTimes_.size() * sizeof(ProcessorTimes)), nullptr);
    clockGhz_ = ReadClockGhz();
}

double CPerformanceBox::ReadClockGhz() const {
    std::vector<ProcessorPower> power(static_cast<size_t>(processorCount_));
    if (::CallNtPowerInformation(ProcessorInformation, nullptr, 0, power.data(),
                                 static_cast<ULONG>(power.size() * sizeof(ProcessorPower))) != 0)
        return 0;
    return static_cast<double>(power[0].currentMhz) / 1000.0;
}

namespace {

// The small graph of a list row looks the same after a push only when every
// sample it shows already equals the new one.
bool MiniGraphMoves(const float* history, float next) {
    if (!history) return false;
    for (int i = 0; i < CWaveBox::kSamples; ++i)
        if (history[i] != next) return true;
    return false;
}

}  // namespace

void CPerformanceBox::SetRowValueText(int row, const std::wstring& text) {
    std::wstring copy = text.substr(0, 259);
    if (list_.ItemText(row, 1) == copy) return;
    MarkRowChanged(row);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.iSubItem = 1;
    item.pszText = copy.data();
    ::SendMessageW(list_.hwnd(), LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void CPerformanceBox::SampleTick() {
    CVeyraApp& app = theApp();
    if (!built_) return;
    std::vector<Sample> rows(static_cast<size_t>(list_.ItemCount()));
    // Only the rows whose value text or small graph the tick changes are
    // repainted; idle disks and adapters keep their picture.
    changedRows_.assign(rows.size(), 0);
    const bool rowGraphs = app.settings.showItemGraphs != 0;

    {
        fw::SlowScope scope("performance: memory");
        SampleMemory(rows);
    }
    if (diskSamplingReady) {
        fw::SlowScope scope("performance: disks");
        SampleDisks(rows);
    }
    {
        fw::SlowScope scope("performance: adapters");
        SampleAdapters(rows);
    }

    double total = 0, kernel = 0;
    {
        fw::SlowScope scope("performance: processors");
        SampleProcessors(total, kernel);
    }
    PerfItem* cpu = list_.Item(0);
    if (cpu && cpu->graph && ::IsWindowVisible(cpu->graph->hwnd())) ::InvalidateRect(cpu->graph->hwnd(), nullptr, FALSE);
    if (app.settings.cpuGraphMode == 2) {
        for (int i = 0; i < processorCount_ && i < static_cast<int>(heatValues_.size()); ++i)
            heatValues_[static_cast<size_t>(i)] = perProcessorGraph_.CellA(i)[CWaveBox::kSamples - 1];
        ::InvalidateRect(heatGrid_.hwnd(), nullptr, FALSE);
    }
    if (rowGraphs && MiniGraphMoves(list_.overallCpuHistory, static_cast<float>(total)))
        MarkRowChanged(0);
    overallCpuGraph_.Push(0, static_cast<float>(total), static_cast<float>(kernel));
    app.systemLoad.cpuLoadPercent = total * 100.0;
    if (!rows.empty()) rows[0] = {total, total, kernel};

    if (pageVisible) {
        clockGhz_ = ReadClockGhz();
        const std::wstring speed = veyra::GhzText(clockGhz_);
        cpuInfoBox_.SetValue(1, speed);
        SetRowValueText(0, veyra::CpuValueLine(app.systemLoad.cpuLoadPercent.load(), clockGhz_));
    }

    // Every other row's graphs move on by one sample.
    for (int row = 1; row < list_.ItemCount(); ++row) {
        PerfItem* item = list_.Item(row);
        if (!item || !item->graph) continue;
        const Sample& s = rows[static_cast<size_t>(row)];
        // The row draws series A of its graph, an adapter row series B too.
        const float nextA = static_cast<float>(item->kind == kItemDisk ? s.primary : s.a);
        if (rowGraphs && (MiniGraphMoves(item->graph->historyA, nextA) ||
                          (item->kind == kItemAdapter &&
                           MiniGraphMoves(item->graph->historyB, static_cast<float>(s.b)))))
            MarkRowChanged(row);
        switch (item->kind) {
            case kItemDisk:
                item->graph->Push(0, static_cast<float>(s.primary), 0.0f);
                if (item->transferGraph) {
                    item->transferGraph->Push(0, static_cast<float>(s.a), static_cast<float>(s.b));
                    if (::IsWindowVisible(item->transferGraph->hwnd()))
                        ::InvalidateRect(item->transferGraph->hwnd(), nullptr, FALSE);
                }
                break;
            case kItemAdapter:
                item->graph->Push(0, static_cast<float>(s.a), static_cast<float>(s.b));
                break;
            default:
                item->graph->Push(0, static_cast<float>(s.a), 0.0f);
                break;
        }
        if (::IsWindowVisible(item->graph->hwnd())) ::InvalidateRect(item->graph->hwnd(), nullptr, FALSE);
    }

    if (pageVisible) {
        RefreshSelectedStatistics();
        for (int row = 0; row < static_cast<int>(changedRows_.size()); ++row)
            if (changedRows_[static_cast<size_t>(row)]) list_.RedrawRowNow(row);
    }
}

void CPerformanceBox::SampleMemory(std::vector<Sample>& rows) {
    veyra::SystemLoadSummary& load = theApp().systemLoad;
    // The process, thread and handle counts only for the processor box on screen.
    if (pageVisible && SelectedRow() == 0) {
        ReadPerformanceInfo();
    } else if (ReadMemoryFigures(performanceInfo_)) {
        performanceInfoCounts_ = false;
    } else {
        ReadPerformanceInfo();
    }
    const double page = static_cast<double>(performanceInfo_.PageSize);
    if (ReadKernelMemory()) {
        load.modifiedBytes = static_cast<double>(kernelMemory_.modified);
        load.standbyBytes = static_cast<double>(kernelMemory_.standby);
        load.memoryInUseBytes = kernelMemory_.inUse;
    } else {
        load.modifiedBytes = modifiedBytes_.Read();
        if (SelectedRow() == 1)
            load.standbyBytes = static_cast<double>(performanceInfo_.PhysicalAvailable) * page -
                                freeAndZeroBytes_.Read();
        // The physical total already leaves out what the hardware reserves.
        load.memoryInUseBytes = veyra::MemoryInUseBytes(
            static_cast<uint64_t>(static_cast<double>(performanceInfo_.PhysicalTotal) * page),
            static_cast<uint64_t>(static_cast<double>(performanceInfo_.PhysicalAvailable) * page),
            static_cast<uint64_t>(load.modifiedBytes.load()));
    }
    const double total = static_cast<double>(load.totalPhysicalBytes.load());
    double f = total > 0 ? static_cast<double>(load.memoryInUseBytes.load()) / total : 0;
    if (f > 1) f = 1;
    if (pageVisible) SetRowValueText(1, veyra::MemoryValueLine(load.memoryInUseBytes.load(), load.totalPhysicalBytes.load(), f));
    if (rows.size() > 1) rows[1] = {f, f, f};
    load.memoryLoadPercent = f * 100.0;
}

bool CPerformanceBox::ReadKernelMemory() {
    // Wine has no memory-list counters; the kernel's own figures say how the
    // memory divides. Tried once: on Windows the file does not open.
    if (!kernelMemoryTried_) {
        kernelMemoryTried_ = true;
        meminfo_.Open("/proc/meminfo");
    }
    kernelMemoryRead_ = false;
    if (!meminfo_.IsOpen() || !meminfo_.Read(meminfoText_)) return false;
    const std::optional<veyra::KernelMemory> memory = veyra::ParseMeminfo(meminfoText_);
    if (!memory) return false;
    kernelMemory_ = veyra::MemoryPartsOf(*memory);
    kernelMemoryRead_ = true;
    return true;
}

void CPerformanceBox::SampleDisks(std::vector<Sample>& rows) {
    const double interval = theApp().settings.updateInterval;
    const bool scaleTick = veyra::IsScaleTick(theApp().uptime.seconds);
    double sum = 0;
    int count = 0;
    kernelDisks_.Refresh();
    for (int row = 2; row < list_.ItemCount(); ++row) {
        PerfItem* item = list_.Item(row);
        if (!item) continue;
        if (item->kind == kItemAdapter) break;
        if (item->kind != kItemDisk) continue;
        const veyra::DiskCounters disk = kernelDisks_.Active() ? kernelDisks_.Counters(item->index)
                                                               : CountersOf(ReadDiskPerformance(item->index));
        const double r = veyra::CounterRate(disk.bytesRead, item->previousA, interval);
        const double w = veyra::CounterRate(disk.bytesWritten, item->previousB, interval);
        const veyra::DiskActivity activity = veyra::DiskActivityOf(disk, item->times);
        if (item->infoBox && pageVisible && ::IsWindowVisible(item->infoBox->hwnd())) {
            item->infoBox->SetValue(0, veyra::PercentText0(activity.active * 100.0));
            item->infoBox->SetValue(1, veyra::ResponseTimeText(activity.responseMs));
            item->infoBox->SetValue(2, veyra::DiskSpeedText(r));
            item->infoBox->SetValue(3, veyra::DiskSpeedText(w));
        }
        if (scaleTick) ChooseDiskScale(*item, row, r, w);
        if (pageVisible) SetRowValueText(row, veyra::DiskValueLine(activity.active));
        rows[static_cast<size_t>(row)] = {activity.active, veyra::NormalisedDiskRate(r, item->scale),
                                          veyra::NormalisedDiskRate(w, item->scale)};
        sum += activity.active;
        ++count;
    }
    theApp().systemLoad.diskLoadPercent = count ? sum / count * 100.0 : 0.0;
}

// How long the names and speeds of the adapters read from the table serve
// the counters read under Wine before the table is asked again.
constexpr ULONGLONG kAdapterTableMs = 30000;

bool CPerformanceBox::ReadAdapterTable(std::vector<AdapterReading>& out) {
    MIB_IF_TABLE2* table = nullptr;
    if (::GetIfTable2(&table) != NO_ERROR || !table) return false;
    // Under Wine the table also tells the name each adapter has in the file.
    // Only when every adapter's alias names a line there is the file read
    // until the next table; otherwise every tick asks the table.
    bool named = unixNet_.IsOpen() && unixNet_.Read(netDev_);
    std::map<int32_t, AdapterIdentity> identities;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IF_ROW2& entry = table->Table[i];
        if (entry.Type != IF_TYPE_ETHERNET_CSMACD && entry.Type != IF_TYPE_IEEE80211) continue;
        const auto index = static_cast<int32_t>(entry.InterfaceIndex);
        if (!adapterRows_.count(index)) continue;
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

bool CPerformanceBox::ReadAdaptersFromUnix(std::vector<AdapterReading>& out) {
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

void CPerformanceBox::SampleAdapters(std::vector<Sample>& rows) {
    veyra::SystemLoadSummary& load = theApp().systemLoad;
    std::vector<AdapterReading> readings;
    // Without an adapter row no reading could match one.
    if (adapterRows_.empty() || (!ReadAdaptersFromUnix(readings) && !ReadAdapterTable(readings))) {
        load.networkLoadPercent = 0;
        return;
    }
    const double interval = theApp().settings.updateInterval;
    const bool scaleTick = veyra::IsScaleTick(theApp().uptime.seconds);
    double sum = 0;
    int matched = 0;
    for (const AdapterReading& reading : readings) {
        const auto found = adapterRows_.find(reading.index);
        if (found == adapterRows_.end()) continue;
        const int row = found->second;
        PerfItem* item = row < list_.ItemCount() ? list_.Item(row) : nullptr;
        if (!item) continue;
        ++matched;
        const double rx = veyra::CounterRate(reading.received, item->previousA, interval);
        const double tx = veyra::CounterRate(reading.sent, item->previousB, interval);
        const double u = veyra::AdapterUtilisation(rx, tx, reading.linkSpeed);
        if (u > 0.001) sum += u;
        if (pageVisible) SetRowValueText(row, veyra::NetworkValueLine(tx, rx));
        if (item->infoBox && pageVisible && ::IsWindowVisible(item->infoBox->hwnd())) {
            item->infoBox->SetValue(0, veyra::NetworkRateText(tx));
            item->infoBox->SetValue(2, veyra::NetworkRateText(rx));
        }
        if (scaleTick) ChooseNetworkScale(*item, row, rx, tx);
        rows[static_cast<size_t>(row)] = {0, rx / item->scale, tx / item->scale};
    }
    load.networkLoadPercent = matched ? sum / matched * 100.0 : 0.0;
}

void CPerformanceBox::ChooseDiskScale(PerfItem& item, int row, double read, double write) {
    const veyra::RateScale chosen = veyra::DiskScaleFor(read, write);
    if (chosen.scale == item.scale) return;
    if (CWaveBox* g = item.transferGraph) {
        const size_t n = static_cast<size_t>(g->CellCount()) * CWaveBox::kSamples;
        veyra::RescaleSamples(g->historyA, n, item.scale, chosen.scale);
        veyra::RescaleSamples(g->historyB, n, item.scale, chosen.scale);
    }
    item.scale = chosen.scale;
    item.scaleLabel = chosen.label;
    if (SelectedRow() == row) SetControlText(IDC_PERF_SCALE2, item.scaleLabel);
}

void CPerformanceBox::ChooseNetworkScale(PerfItem& item, int row, double receive, double send) {
    const veyra::RateScale chosen = veyra::NetworkScaleFor(receive, send);
    if (chosen.scale == item.scale) return;
    if (CWaveBox* g = item.graph) {
        const size_t n = static_cast<size_t>(g->CellCount()) * CWaveBox::kSamples;
        veyra::RescaleSamples(g->historyA, n, item.scale, chosen.scale);
        veyra::RescaleSamples(g->historyB, n, item.scale, chosen.scale);
    }
    item.scale = chosen.scale;
    item.scaleLabel = chosen.label;
    if (SelectedRow() == row) SetControlText(IDC_PERF_SCALE, item.scaleLabel);
}

void CPerformanceBox::SampleProcessors(double& total, double& kernel) {
    total = kernel = 0;
    std::fill(currentTimes_.begin(), currentTimes_.end(), ProcessorTimes{});
    if (ntQuerySystemInformation_)
        ntQuerySystemInformation_(kSystemProcessorPerformanceInformation, currentTimes_.data(),
                                  static_cast<ULONG>(currentTimes_.size() * sizeof(ProcessorTimes)), nullptr);
    const int cells = perProcessorGraph_.CellCount();
    for (int i = 0; i < processorCount_; ++i) {
        const ProcessorTimes& now = currentTimes_[static_cast<size_t>(i)];
        ProcessorTimes& before = previousTimes_[static_cast<size_t>(i)];
        const veyra::ProcessorShare share =
            veyra::ProcessorShareOf(now.user - before.user, now.kernel - before.kernel, now.idle - before.idle);
        const float use = static_cast<float>(share.use) / 100.0f;
        const float k = static_cast<float>(share.kernel) / 100.0f;
        if (i < cells) perProcessorGraph_.Push(i, use, k);
        total += use;
        kernel += k;
        before = now;
    }
    total /= processorCount_;
    kernel /= processorCount_;
}

void CPerformanceBox::RefreshCpuStatistics(bool firstTime) {
    if (!pageVisible) return;
    CVeyraApp& app = theApp();
    // The tick's memory sampling has just read these; under Wine every read
    // walks all processes and threads, so it is not asked twice. A tick that
    // had no use for the counts left them out.
    if (performanceInfo_.cb == 0 || !performanceInfoCounts_) ReadPerformanceInfo();
    const PERFORMANCE_INFORMATION& info = performanceInfo_;
    app.systemLoad.processCount = static_cast<int32_t>(info.ProcessCount);
    wchar_t text[64];
    cpuInfoBox_.SetValue(0, veyra::PercentText0(app.systemLoad.cpuLoadPercent.load()));
    std::swprintf(text, 64, L"%d", static_cast<int>(info.ProcessCount));
    cpuInfoBox_.SetValue(2, text);
    std::swprintf(text, 64, L"%d", static_cast<int>(info.ThreadCount));
    cpuInfoBox_.SetValue(3, text);
    std::swprintf(text, 64, L"%d", static_cast<int>(info.HandleCount));
    cpuInfoBox_.SetValue(4, text);
    cpuInfoBox_.SetValue(5, veyra::UptimeText(app.uptime.days, app.uptime.hours, app.uptime.minutes, app.uptime.seconds));
    if (firstTime) cpuInfoBox_.items[6].value = veyra::ProcessorDescription(ratedMhz_, app.systemLoad);
}

void CPerformanceBox::RefreshMemoryStatistics(bool firstTime) {
    if (!pageVisible) return;
    veyra::SystemLoadSummary& load = theApp().systemLoad;
    if (performanceInfo_.cb == 0 && !ReadMemoryFigures(performanceInfo_)) ReadPerformanceInfo();
    const PERFORMANCE_INFORMATION& info = performanceInfo_;
    const double page = static_cast<double>(info.PageSize);
    memoryInfoBox_.SetValue(0, veyra::MegabytesText(static_cast<double>(load.memoryInUseBytes.load() >> 20)));
    // Under Wine what can be had at once is the kernel's free and clean
    // cached memory, as standby and free pages are on Windows.
    const uint64_t available = kernelMemoryRead_ ? kernelMemory_.standby + kernelMemory_.free
                                                 : static_cast<uint64_t>(info.PhysicalAvailable) * info.PageSize;
    memoryInfoBox_.SetValue(1, veyra::MegabytesText(static_cast<double>(available >> 20)));
    // The commit charge now, not its peak.
    memoryInfoBox_.SetValue(2, veyra::CommitText(static_cast<double>(info.CommitTotal) * page / kMega,
                                                 static_cast<double>(info.CommitLimit) * page / kMega));
    memoryInfoBox_.SetValue(3, veyra::MegabytesText((load.standbyBytes.load() + load.modifiedBytes.load()) / kMega));
    memoryInfoBox_.SetValue(4, veyra::MegabytesText(static_cast<double>(info.KernelPaged) * page / kMega));
    memoryInfoBox_.SetValue(5, veyra::MegabytesText(static_cast<double>(info.KernelNonpaged) * page / kMega));
    (void)kGiga;
    if (!firstTime) return;

    // The hardware description, once: the firmware's memory devices and the
    // memory the hardware keeps for itself.
    const veyra::MemoryModules modules = veyra::ReadMemoryModules();
    load.memoryTypeText = modules.memoryTypeText;
    if (load.totalPhysicalBytes.load() == 0) {
        MEMORYSTATUSEX status{sizeof status};
        if (::GlobalMemoryStatusEx(&status)) load.totalPhysicalBytes = status.ullTotalPhys;
    }
    const double reserved =
        veyra::HardwareReservedMegabytes(load.installedMemoryKb.load(), load.totalPhysicalBytes.load());
    memoryInfoBox_.items[6].value = veyra::MemoryDescriptionValue(modules, reserved);
}

void CPerformanceBox::RefreshSelectedStatistics() {
    if (!pageVisible) return;
    const int s = SelectedRow();
    if (s < 0) return;
    if (s == 0) {
        RefreshCpuStatistics(false);
    } else if (s == 1) {
        ::InvalidateRect(memoryBar_.hwnd(), nullptr, FALSE);
        RefreshMemoryStatistics(false);
    }
    // The box is not invalidated whole: every figure a tick changes goes
    // through SetValue, which repaints that figure's band. Redrawing the
    // whole box would cost its thirty GDI+ strings on every tick.
}
