// The showing half of the Performance page: what the sampler measured on a
// tick goes into the graphs, the value lines, the statistics boxes and the
// machine-load summary. Nothing here reads the system but through the
// sampler.
#include "views/performance/performance_box.h"

#include "app/veyra_app.h"
#include "resource.h"
#include "views/performance/hardware_info.h"
#include "views/performance/perf_math.h"

#include <cstdio>

namespace {

constexpr double kMega = 1048576.0;

// The small graph of a list row looks the same after a push only when every
// sample it shows already equals the new one.
bool MiniGraphMoves(const float* history, float next) {
    if (!history) return false;
    for (int i = 0; i < CWaveBox::kSamples; ++i)
        if (history[i] != next) return true;
    return false;
}

}  // namespace

bool CPerformanceBox::IsOnScreen() const {
    const CVeyraApp& app = theApp();
    return app.settings.moreDetails && app.currentView && app.currentView == ::GetParent(hwnd_);
}

void CPerformanceBox::SampleTick(bool onScreen) {
    if (!built_) return;
    latest_ = sampler_.Sample(RequestFor(onScreen));
    PublishLoad(latest_);

    std::vector<RowValues> rows(static_cast<size_t>(list_.ItemCount()));
    // Only the rows whose value text or small graph the tick changes are
    // repainted; idle disks and adapters keep their picture.
    changedRows_.assign(rows.size(), 0);
    const bool rowGraphs = theApp().settings.showItemGraphs != 0;
    ShowMemory(latest_.memory, onScreen, rows);
    if (latest_.disksSampled) ShowDisks(latest_, onScreen, rows);
    ShowAdapters(latest_, onScreen, rows);
    ShowProcessors(latest_, rowGraphs, rows);
    if (latest_.clockGhz) ShowClock(*latest_.clockGhz);
    PushRowGraphs(rows, rowGraphs);
    if (onScreen) {
        RefreshSelectedStatistics(true);
        RedrawChangedRows();
    }
}

SampleRequest CPerformanceBox::RequestFor(bool onScreen) const {
    const CVeyraApp& app = theApp();
    SampleRequest r;
    r.intervalSeconds = app.settings.updateInterval;
    r.totalPhysicalBytes = app.systemLoad.totalPhysicalBytes.load();
    // The process, thread and handle counts only for the processor box on
    // screen; the standby list while the memory row is selected, whose bar and
    // cached figure show it.
    r.processCounts = onScreen && SelectedRow() == 0;
    r.standby = SelectedRow() == 1;
    r.clock = onScreen;
    r.disks = diskSamplingReady_;
    if (r.disks)
        for (int row = 2; row < list_.ItemCount(); ++row) {
            const PerfItem* item = list_.Item(row);
            if (!item) continue;
            if (item->kind == kItemAdapter) break;
            if (item->kind == kItemDisk) r.diskNumbers.push_back(item->index);
        }
    for (const auto& [index, row] : adapterRows_)
        if (row < list_.ItemCount() && list_.Item(row)) r.adapterIndices.push_back(index);
    return r;
}

void CPerformanceBox::PublishLoad(const veyra::PerformanceSample& sample) {
    CVeyraApp& app = theApp();
    veyra::SystemLoadSummary& load = app.systemLoad;
    load.modifiedBytes = sample.memory.modifiedBytes;
    // Measured only while the memory row is selected; otherwise the last one stays.
    if (sample.memory.standbyBytes) load.standbyBytes = *sample.memory.standbyBytes;
    load.memoryInUseBytes = sample.memory.inUseBytes;
    load.memoryLoadPercent = sample.memoryLoadPercent;
    if (sample.disksSampled) load.diskLoadPercent = sample.diskLoadPercent;
    load.networkLoadPercent = sample.networkLoadPercent;
    load.cpuLoadPercent = sample.cpuLoadPercent;
    if (sample.processList && app.offerProcessList) app.offerProcessList(sample.processList);
}

void CPerformanceBox::ShowMemory(const veyra::MemorySample& memory, bool onScreen, std::vector<RowValues>& rows) {
    if (onScreen)
        SetRowValueText(1, veyra::MemoryValueLine(memory.inUseBytes, theApp().systemLoad.totalPhysicalBytes.load(),
                                                  memory.fraction));
    if (rows.size() > 1) rows[1] = {memory.fraction, memory.fraction, memory.fraction};
}

void CPerformanceBox::ShowDisks(const veyra::PerformanceSample& sample, bool onScreen, std::vector<RowValues>& rows) {
    const bool scaleTick = veyra::IsScaleTick(theApp().uptime.seconds);
    // The sample has the disks in the order of their rows.
    size_t next = 0;
    for (int row = 2; row < list_.ItemCount() && next < sample.disks.size(); ++row) {
        PerfItem* item = list_.Item(row);
        if (!item) continue;
        if (item->kind == kItemAdapter) break;
        if (item->kind != kItemDisk || item->index != sample.disks[next].disk) continue;
        const veyra::DiskFigures& disk = sample.disks[next++];
        const double active = disk.activity.active;
        if (item->infoBox && onScreen && ::IsWindowVisible(item->infoBox->hwnd())) {
            item->infoBox->SetValue(0, veyra::PercentText0(active * 100.0));
            item->infoBox->SetValue(1, veyra::ResponseTimeText(disk.activity.responseMs));
            item->infoBox->SetValue(2, veyra::DiskSpeedText(disk.readRate));
            item->infoBox->SetValue(3, veyra::DiskSpeedText(disk.writeRate));
        }
        if (scaleTick) ChooseDiskScale(*item, row, disk.readRate, disk.writeRate);
        if (onScreen) SetRowValueText(row, veyra::DiskValueLine(active));
        rows[static_cast<size_t>(row)] = {active, veyra::NormalisedDiskRate(disk.readRate, item->scale),
                                          veyra::NormalisedDiskRate(disk.writeRate, item->scale)};
    }
}

void CPerformanceBox::ShowAdapters(const veyra::PerformanceSample& sample, bool onScreen,
                                   std::vector<RowValues>& rows) {
    const bool scaleTick = veyra::IsScaleTick(theApp().uptime.seconds);
    for (const veyra::AdapterFigures& adapter : sample.adapters) {
        const auto found = adapterRows_.find(adapter.index);
        if (found == adapterRows_.end()) continue;
        const int row = found->second;
        PerfItem* item = row < list_.ItemCount() ? list_.Item(row) : nullptr;
        if (!item) continue;
        const double rx = adapter.receiveRate, tx = adapter.sendRate;
        if (onScreen) SetRowValueText(row, veyra::NetworkValueLine(tx, rx));
        if (item->infoBox && onScreen && ::IsWindowVisible(item->infoBox->hwnd())) {
            item->infoBox->SetValue(0, veyra::NetworkRateText(tx));
            item->infoBox->SetValue(2, veyra::NetworkRateText(rx));
        }
        if (scaleTick) ChooseNetworkScale(*item, row, rx, tx);
        // Not limited: the graph draws values of 1 and more at its top.
        rows[static_cast<size_t>(row)] = {0, rx / item->scale, tx / item->scale};
    }
}

void CPerformanceBox::ShowProcessors(const veyra::PerformanceSample& sample, bool rowGraphs,
                                     std::vector<RowValues>& rows) {
    const int cells = perProcessorGraph_.CellCount();
    for (size_t i = 0; i < sample.processorUse.size() && static_cast<int>(i) < cells; ++i)
        perProcessorGraph_.Push(static_cast<int>(i), sample.processorUse[i], sample.processorKernel[i]);
    PerfItem* cpu = list_.Item(0);
    if (cpu && cpu->graph && ::IsWindowVisible(cpu->graph->hwnd())) ::InvalidateRect(cpu->graph->hwnd(), nullptr, FALSE);
    if (theApp().settings.cpuGraphMode == 2) {
        for (int i = 0; i < processorCount_ && i < static_cast<int>(heatValues_.size()); ++i)
            heatValues_[static_cast<size_t>(i)] = perProcessorGraph_.CellA(i)[CWaveBox::kSamples - 1];
        ::InvalidateRect(heatGrid_.hwnd(), nullptr, FALSE);
    }
    const float total = static_cast<float>(sample.cpuTotal), kernel = static_cast<float>(sample.cpuKernel);
    if (rowGraphs && MiniGraphMoves(list_.overallCpuHistory, total)) MarkRowChanged(0);
    overallCpuGraph_.Push(0, total, kernel);
    if (!rows.empty()) rows[0] = {sample.cpuTotal, sample.cpuTotal, sample.cpuKernel};
}

void CPerformanceBox::ShowClock(double ghz) {
    clockGhz_ = ghz;
    cpuInfoBox_.SetValue(1, veyra::GhzText(ghz));
    SetRowValueText(0, veyra::CpuValueLine(latest_.cpuLoadPercent, ghz));
}

// Every row's graphs but the processor's move on by one sample.
void CPerformanceBox::PushRowGraphs(const std::vector<RowValues>& rows, bool rowGraphs) {
    for (int row = 1; row < list_.ItemCount(); ++row) {
        PerfItem* item = list_.Item(row);
        if (!item || !item->graph) continue;
        const RowValues& s = rows[static_cast<size_t>(row)];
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
}

void CPerformanceBox::RedrawChangedRows() {
    for (int row = 0; row < static_cast<int>(changedRows_.size()); ++row)
        if (changedRows_[static_cast<size_t>(row)]) list_.RedrawRowNow(row);
}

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

void CPerformanceBox::TakeSystemFigures(const PerformanceSampler::SystemFigures& figures) {
    latest_.memory.pages = figures.memory;
    latest_.counts = figures.counts;
    CVeyraApp& app = theApp();
    if (figures.processList && app.offerProcessList) app.offerProcessList(figures.processList);
}

void CPerformanceBox::RefreshCpuStatistics(bool firstTime) {
    CVeyraApp& app = theApp();
    // The tick has just read the counts when this box was on screen; under
    // Wine every read walks all processes and threads, so it is not asked
    // twice. A tick that had no use for the counts left them out.
    if (!latest_.counts) TakeSystemFigures(sampler_.ReadSystemFigures(true));
    const veyra::ProcessCounts counts = latest_.counts.value_or(veyra::ProcessCounts{});
    app.systemLoad.processCount = static_cast<int32_t>(counts.processes);
    wchar_t text[64];
    cpuInfoBox_.SetValue(0, veyra::PercentText0(app.systemLoad.cpuLoadPercent.load()));
    std::swprintf(text, 64, L"%d", static_cast<int>(counts.processes));
    cpuInfoBox_.SetValue(2, text);
    std::swprintf(text, 64, L"%d", static_cast<int>(counts.threads));
    cpuInfoBox_.SetValue(3, text);
    std::swprintf(text, 64, L"%d", static_cast<int>(counts.handles));
    cpuInfoBox_.SetValue(4, text);
    cpuInfoBox_.SetValue(5, veyra::UptimeText(app.uptime.days, app.uptime.hours, app.uptime.minutes, app.uptime.seconds));
    if (firstTime) cpuInfoBox_.items[6].value = veyra::ProcessorDescription(ratedMhz_, app.systemLoad);
}

void CPerformanceBox::RefreshMemoryStatistics(bool firstTime) {
    veyra::SystemLoadSummary& load = theApp().systemLoad;
    if (latest_.memory.pages.pageSize == 0) TakeSystemFigures(sampler_.ReadSystemFigures(false));
    const veyra::MemoryPages& pages = latest_.memory.pages;
    const double page = static_cast<double>(pages.pageSize);
    memoryInfoBox_.SetValue(0, veyra::MegabytesText(static_cast<double>(load.memoryInUseBytes.load() >> 20)));
    memoryInfoBox_.SetValue(1, veyra::MegabytesText(static_cast<double>(veyra::AvailableBytes(latest_.memory) >> 20)));
    // The commit charge now, not its peak.
    memoryInfoBox_.SetValue(2, veyra::CommitText(static_cast<double>(pages.commitTotal) * page / kMega,
                                                 static_cast<double>(pages.commitLimit) * page / kMega));
    // The standby list keeps its last measure while the memory row is not selected.
    memoryInfoBox_.SetValue(3, veyra::MegabytesText((load.standbyBytes.load() + load.modifiedBytes.load()) / kMega));
    memoryInfoBox_.SetValue(4, veyra::MegabytesText(static_cast<double>(pages.kernelPaged) * page / kMega));
    memoryInfoBox_.SetValue(5, veyra::MegabytesText(static_cast<double>(pages.kernelNonpaged) * page / kMega));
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

void CPerformanceBox::RefreshSelectedStatistics(bool onScreen) {
    if (!onScreen) return;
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
