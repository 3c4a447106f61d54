// The sockets headers must come before <windows.h>.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include "views/performance/performance_box.h"

#include "app/veyra_app.h"
#include "framework/app.h"
#include "framework/dpi.h"
#include "framework/resources.h"
#include "framework/worker.h"
#include "app/messages.h"
#include "resource.h"
#include "views/performance/hardware_info.h"
#include "views/performance/performance_texts.h"

#include <winioctl.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The descriptions of the disks of one AddDiskRows call, found by workers;
// lParam is a veyra::DiskBatch the message owns.
constexpr UINT kMsgVolumesFound = WM_APP + 40;

std::wstring Printf(const wchar_t* format, auto... args) {
    wchar_t buffer[300];
    std::swprintf(buffer, 300, format, args...);
    return buffer;
}

HANDLE OpenDevice(const std::wstring& path) {
    return ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

std::wstring ReadRegistryString(HKEY key, const wchar_t* name) {
    wchar_t buffer[260] = {};
    DWORD size = sizeof buffer - sizeof(wchar_t), type = 0;
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    return buffer;
}

}  // namespace

CPerformanceBox::CPerformanceBox() : fw::FormView(IDD_PERFORMANCE_PAGE) {}

CPerformanceBox::~CPerformanceBox() = default;

bool CPerformanceBox::OnInitDialog() {
    heatGrid_.Create(hwnd_, WS_VISIBLE | WS_BORDER);
    ::SetWindowLongPtrW(heatGrid_.hwnd(), GWL_EXSTYLE,
                        ::GetWindowLongPtrW(heatGrid_.hwnd(), GWL_EXSTYLE) & ~(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE));
    RegisterUpdateHandlers();
    return true;
}

void CPerformanceBox::ApplyColors(PerfItem& item) {
    const veyra::SettingsRecord& s = theApp().settings;
    const int entry = item.kind;
    if (item.graph) item.graph->SetColors(s.graphColors[entry]);
    if (item.transferGraph) item.transferGraph->SetColors(s.graphColors[entry]);
    if (item.infoBox) {
        item.infoBox->ArrangeForKind();
        item.infoBox->UpdateMarkerColors(s);
    }
}

void CPerformanceBox::BuildPage() {
    ReadMachineFacts();
    sampler_.Start(processorCount_);
    clockGhz_ = sampler_.ReadClockGhz();
    PrepareItemList();
    CreateStatisticsBoxes();
    AddProcessorRow();
    AddMemoryRow();
    AddDiskRows(0);
    AddAdapterRows();
    // Ready for the main window's tick.
    theApp().performanceReady = 1;
    built_ = true;
    ShowFirstRow();
    MakeFonts();
    cpuInfoBox_.SetValue(1, veyra::GhzText(clockGhz_));
}

void CPerformanceBox::ReadMachineFacts() {
    CVeyraApp& app = theApp();
    const veyra::ProcessorFacts processor = veyra::ReadProcessorFacts(app.systemLoad);
    processorName_ = processor.processorName;
    ratedMhz_ = processor.ratedMhz;
    processorCount_ = processor.processorCount;
    if (app.systemLoad.totalPhysicalBytes.load() == 0) {
        // The main window reads it on a worker; the memory row needs it now.
        MEMORYSTATUSEX status{sizeof status};
        if (::GlobalMemoryStatusEx(&status)) app.systemLoad.totalPhysicalBytes = status.ullTotalPhys;
    }
}

// The item list, moved to the host view.
void CPerformanceBox::PrepareItemList() {
    list_.AttachDlgItem(hwnd_, IDC_PERF_ITEM_LIST);
    list_.AddExtendedStyle(LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
    ::SetParent(list_.hwnd(), ::GetParent(hwnd_));
    for (int c = 0; c < 5; ++c) list_.InsertColumn(c, L"", c == 0 ? 1 : 0);
}

// The processor and memory statistics boxes, filled at once whatever tab is shown.
void CPerformanceBox::CreateStatisticsBoxes() {
    cpuInfoBox_.Create(hwnd_, WS_CHILD | WS_VISIBLE | SS_CENTER);
    cpuInfoBox_.kind = kItemProcessor;
    for (int i = 0; i < 6; ++i) cpuInfoBox_.items[i].name = perf_text::kCpuItems[i];
    cpuInfoBox_.items[6].name = fw::LoadStr(IDS_CPU_DETAILS_LABELS);
    RefreshCpuStatistics(true);
    memoryInfoBox_.Create(hwnd_, WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOTIFY);
    memoryInfoBox_.kind = kItemMemory;
    for (int i = 0; i < 6; ++i) memoryInfoBox_.items[i].name = perf_text::kMemoryItems[i];
    memoryInfoBox_.items[6].name = fw::LoadStr(IDS_MEMORY_DETAILS_LABELS);
    RefreshMemoryStatistics(true);
}

CWaveBox& CPerformanceBox::ProcessorGraphFor(int mode) { return mode == 1 ? perProcessorGraph_ : overallCpuGraph_; }

std::wstring CPerformanceBox::ProcessorCaption(int mode, const std::wstring& span) {
    switch (mode) {
        case 1:
            return L"% " + span + fw::LoadStr(IDS_UTILIZATION_WITHIN);
        case 2:
            return perf_text::kLogicalProcessors;
        default:
            return perf_text::kUtilisation;
    }
}

// Row 0 with the overall processor graph, whose history the list's small
// graph of the row draws, and the per-processor graph.
void CPerformanceBox::AddProcessorRow() {
    const veyra::SettingsRecord& s = theApp().settings;
    overallCpuGraph_.Create(hwnd_);
    overallCpuGraph_.SetLayout(1, 1);
    overallCpuGraph_.SetColors(s.graphColors[veyra::kGraphCpu]);
    overallCpuGraph_.showSeriesB = s.showKernelTimes;
    list_.overallCpuHistory = overallCpuGraph_.historyA;

    auto cpu = std::make_unique<PerfItem>();
    cpu->kind = kItemProcessor;
    cpu->infoBox = &cpuInfoBox_;
    cpu->index = -1;
    PerfItem* cpuItem = cpu.get();
    list_.InsertRow(0, fw::LoadStr(IDS_PERF_CPU), std::move(cpu));
    list_.SetItemText(0, 1, veyra::CpuValueLine(0, clockGhz_));
    list_.SetItemText(0, 2, processorName_);
    CreatePerProcessorGraph();

    cpuItem->graph = &ProcessorGraphFor(s.cpuGraphMode);
    if (s.cpuGraphMode == 1) ::ShowWindow(heatGrid_.hwnd(), SW_HIDE);
    const std::wstring caption = ProcessorCaption(s.cpuGraphMode, spanText_);
    list_.SetItemText(0, 3, caption);
    SetControlText(IDC_PERF_CAPTION, caption);
    list_.SetItemText(0, 4, perf_text::kFullScale);
}

// One cell per logical processor; the heat grid takes the same shape.
void CPerformanceBox::CreatePerProcessorGraph() {
    const veyra::SettingsRecord& s = theApp().settings;
    const veyra::GridShape shape = veyra::ProcessorGridShape(processorCount_);
    perProcessorGraph_.Create(hwnd_);
    perProcessorGraph_.SetLayout(shape.rows, shape.columns);
    perProcessorGraph_.SetColors(s.graphColors[veyra::kGraphCpu]);
    perProcessorGraph_.showSeriesB = s.showKernelTimes;
    heatValues_.assign(static_cast<size_t>(shape.rows * shape.columns), 0.0f);
    heatGrid_.rows = shape.rows;
    heatGrid_.columns = shape.columns;
    heatGrid_.values = heatValues_.data();
    heatGrid_.separatorColor = veyra::BlendGridColor(s.graphColors[0].background, s.graphColors[0].grid,
                                                     s.graphColors[0].gridAlpha);
}

// Row 1 with the memory graph and the composition bar.
void CPerformanceBox::AddMemoryRow() {
    const CVeyraApp& app = theApp();
    const double totalGb = static_cast<double>(app.systemLoad.totalPhysicalBytes.load()) / 1073741824.0;
    auto memory = std::make_unique<PerfItem>();
    memory->kind = kItemMemory;
    memoryGraph_.Create(hwnd_);
    memoryGraph_.SetLayout(1, 1);
    memoryGraph_.SetColors(app.settings.graphColors[veyra::kGraphMemory]);
    memoryBar_.Create(hwnd_);
    memory->graph = &memoryGraph_;
    memory->secondGraph = memoryBar_.hwnd();
    memory->infoBox = &memoryInfoBox_;
    list_.InsertRow(1, fw::LoadStr(IDS_PERF_MEMORY), std::move(memory));
    list_.SetItemText(1, 1, veyra::MemoryValueLine(0, app.systemLoad.totalPhysicalBytes.load(), 0));
    list_.SetItemText(1, 2, Printf(L"%.0f GB %ls", static_cast<double>(app.systemLoad.installedMemoryKb.load()) / 1048576.0,
                                   app.systemLoad.memoryTypeText.c_str()));
    list_.SetItemText(1, 3, perf_text::kMemoryUsage);
    list_.SetItemText(1, 4, Printf(L"%0.1f GB", totalGb));
}

// The processor row selected, the list in its first place and the page laid out.
void CPerformanceBox::ShowFirstRow() {
    SelectRow(0);
    ::MoveWindow(list_.hwnd(), 0, 0, fw::DpiScaleOf(hwnd_)(187), fw::DpiScaleOf(hwnd_)(300), TRUE);
    SetControlText(IDC_PERF_TITLE, fw::LoadStr(IDS_PERF_CPU));
    SetControlText(IDC_PERF_DESCRIPTION, processorName_);
    RecalcLayout();
}

int CPerformanceBox::FindDiskNumber(int start) {
    int n = start;
    for (; n <= 1000; ++n) {
        fw::UniqueFile device(OpenDevice(Printf(L"\\\\.\\PhysicalDrive%d", n)));
        if (device) return n;
    }
    return n;
}

std::unique_ptr<PerfItem> CPerformanceBox::NewDiskItem() {
    auto item = std::make_unique<PerfItem>();
    item->kind = kItemDisk;
    item->scaleLabel = L"100 KB/s";
    item->scale = veyra::kDiskInitialScale;
    item->ownGraph = std::make_unique<CWaveBox>();
    item->ownGraph->Create(hwnd_);
    item->ownGraph->SetLayout(1, 1);
    item->ownTransferGraph = std::make_unique<CWaveBox>();
    item->ownTransferGraph->Create(hwnd_);
    item->ownTransferGraph->SetLayout(1, 1);
    item->ownTransferGraph->showSeriesB = 1;
    item->graph = item->ownGraph.get();
    item->transferGraph = item->ownTransferGraph.get();
    item->secondGraph = item->transferGraph->hwnd();
    item->ownInfoBox = std::make_unique<CInfoBox>();
    item->ownInfoBox->Create(hwnd_, WS_CHILD | WS_VISIBLE | SS_CENTER);
    item->ownInfoBox->kind = kItemDisk;
    for (int p = 0; p < 4; ++p) {
        item->ownInfoBox->items[p].name = perf_text::kDiskItems[p];
        item->ownInfoBox->items[p].value = perf_text::kDiskInitialValues[p];
    }
    item->ownInfoBox->items[6].name = fw::LoadStr(IDS_DISK_DETAILS_LABELS);
    item->infoBox = item->ownInfoBox.get();
    ::ShowWindow(item->infoBox->hwnd(), SW_HIDE);
    return item;
}

void CPerformanceBox::InsertDiskRow(int row, int number, std::unique_ptr<PerfItem> item, const std::wstring& friendly) {
    ApplyColors(*item);
    list_.InsertRow(row, Printf(L"%ls %d", fw::LoadStr(IDS_PERF_DISK).c_str(), number), std::move(item));
    list_.SetItemText(row, 1, veyra::DiskValueLine(0));
    list_.SetItemText(row, 2, friendly);
    list_.SetItemText(row, 3, perf_text::kActiveTime);
    list_.SetItemText(row, 4, perf_text::kFullScale);
}

int CPerformanceBox::AddKernelDiskRows() {
    // Under Wine: one row per block device under the prefix's drives, its
    // counters from the kernel. The kernel's list does not change while the
    // prefix runs, so later device events add nothing.
    const std::vector<veyra::KernelDisk>& disks = sampler_.kernelDisks();
    std::vector<int32_t> added;
    for (size_t i = 0; i < disks.size(); ++i) {
        auto item = NewDiskItem();
        item->index = static_cast<int32_t>(i);
        added.push_back(item->index);
        // The model where the kernel knows one, otherwise the device's name.
        const veyra::KernelDisk& d = disks[i];
        InsertDiskRow(2 + static_cast<int>(i), static_cast<int>(i), std::move(item),
                      d.model.empty() ? std::wstring(d.name.begin(), d.name.end()) : d.model);
    }
    veyra::StartDiskDescriptions(hwnd_, kMsgVolumesFound, std::move(added), [disks](int32_t n) {
        veyra::DiskDescription d;
        d.disk = n;
        d.volumes = disks[static_cast<size_t>(n)].volumes;
        d.value = veyra::KernelDiskValue(disks[static_cast<size_t>(n)]);
        return d;
    });
    return static_cast<int>(disks.size());
}

int CPerformanceBox::AddDiskRows(int firstDisk) {
    if (sampler_.KernelDisksActive()) return 0;
    if (knownDiskCount == 0 && !sampler_.FindKernelDisks().empty()) return AddKernelDiskRows();
    HKEY enumKey = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\services\\Disk\\Enum", 0, KEY_READ,
                        &enumKey) != ERROR_SUCCESS)
        return 0;
    DWORD count = 0, size = sizeof count, type = 0;
    if (::RegQueryValueExW(enumKey, L"Count", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        count = 0;
    int d = firstDisk;
    std::vector<int32_t> added;
    int row = knownDiskCount + 2;
    for (int i = knownDiskCount; i < static_cast<int>(count); ++i, ++row) {
        const std::wstring instance = ReadRegistryString(enumKey, Printf(L"%d", i).c_str());
        std::wstring friendly;
        HKEY deviceKey = nullptr;
        if (!instance.empty() &&
            ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, (L"SYSTEM\\CurrentControlSet\\Enum\\" + instance).c_str(), 0,
                            KEY_READ, &deviceKey) == ERROR_SUCCESS) {
            friendly = ReadRegistryString(deviceKey, L"FriendlyName");
            ::RegCloseKey(deviceKey);
        }

        auto item = NewDiskItem();
        item->index = FindDiskNumber(d);
        d = item->index + 1;
        added.push_back(item->index);
        InsertDiskRow(row, i, std::move(item), friendly);
    }
    ::RegCloseKey(enumKey);

    // Letters and sizes are found off the window thread; disk sampling starts
    // once they are in.
    veyra::StartDiskDescriptions(hwnd_, kMsgVolumesFound, std::move(added));
    return static_cast<int>(count);
}

void CPerformanceBox::OnVolumesFound(LPARAM lp) {
    std::unique_ptr<veyra::DiskBatch> batch(reinterpret_cast<veyra::DiskBatch*>(lp));
    auto diskRows = [this](auto&& visit) {
        for (int row = 2; row < list_.ItemCount(); ++row) {
            PerfItem* item = list_.Item(row);
            if (!item || item->kind != kItemDisk) break;
            visit(*item);
        }
    };
    diskRows([&](PerfItem& item) {
        for (const veyra::DiskDescription& d : batch->disks) {
            if (d.disk != item.index) continue;
            item.volumes = d.volumes;
            if (item.infoBox) {
                item.infoBox->items[6].value = d.value;
                ::InvalidateRect(item.infoBox->hwnd(), nullptr, FALSE);
            }
        }
    });
    // Letters WMI knows for disks the device-number pass could not place.
    for (const veyra::DriveOnDisk& link : batch->associations)
        diskRows([&](PerfItem& item) {
            if (item.index == link.disk) veyra::AddVolume(item.volumes, link.drive);
        });
    diskSamplingReady_ = true;
    ::InvalidateRect(list_.hwnd(), nullptr, FALSE);
}

void CPerformanceBox::AddAdapterRows() {
    for (veyra::AdapterDescription& a : veyra::DescribeAdapters()) {
        auto item = std::make_unique<PerfItem>();
        item->kind = kItemAdapter;
        item->scaleLabel = L"100 Kbps";
        item->scale = veyra::kNetworkInitialScale;
        item->index = a.ifIndex;
        item->ownGraph = std::make_unique<CWaveBox>();
        item->ownGraph->Create(hwnd_);
        item->ownGraph->SetLayout(1, 1);
        item->ownGraph->showSeriesB = 1;
        item->graph = item->ownGraph.get();
        item->ownInfoBox = std::make_unique<CInfoBox>();
        item->ownInfoBox->Create(hwnd_, WS_CHILD | WS_VISIBLE | SS_CENTER);
        item->ownInfoBox->kind = kItemAdapter;
        item->ownInfoBox->items[0] = {perf_text::kAdapterSend, L"0 Kbps"};
        item->ownInfoBox->items[2] = {perf_text::kAdapterReceive, L"0 Kbps"};
        item->ownInfoBox->items[6].name = fw::LoadStr(IDS_ADAPTER_DETAILS_LABELS);
        item->ownInfoBox->items[6].value = std::move(a.value);
        item->infoBox = item->ownInfoBox.get();
        ::ShowWindow(item->infoBox->hwnd(), SW_HIDE);
        ApplyColors(*item);
        const int32_t ifIndex = item->index;
        const int row = list_.ItemCount();
        list_.InsertRow(row, a.typeName, std::move(item));
        list_.SetItemText(row, 1, veyra::NetworkValueLine(0, 0));
        list_.SetItemText(row, 2, a.description);
        list_.SetItemText(row, 3, perf_text::kThroughput);
        list_.SetItemText(row, 4, L"100 Kbps");
        adapterRows_[ifIndex] = row;
    }
}

// ---- selection and layout ---------------------------------------------------------------

void CPerformanceBox::ShowControl(int id, bool show) {
    if (HWND c = ::GetDlgItem(hwnd_, id)) ::ShowWindow(c, show ? SW_SHOW : SW_HIDE);
}

void CPerformanceBox::SelectRow(int row) {
    const UINT mask = LVIS_SELECTED | LVIS_FOCUSED;
    ListView_SetItemState(list_.hwnd(), row, mask, mask);
    // Some list views announce no change for a row that was already selected.
    OnSelectionChanged();
}

void CPerformanceBox::OnSelectionChanged() {
    if (!built_) return;
    const int s = SelectedRow();
    if (s < 0) return;
    const int mode = theApp().settings.cpuGraphMode;
    PerfItem* selected = list_.Item(s);

    for (int row = 0; row < list_.ItemCount(); ++row) {
        PerfItem* item = list_.Item(row);
        if (!item) continue;
        const int show = row == s ? SW_SHOW : SW_HIDE;
        if (item->graph) ::ShowWindow(item->graph->hwnd(), show);
        if (item->infoBox) ::ShowWindow(item->infoBox->hwnd(), show);
        if (item->secondGraph) ::ShowWindow(item->secondGraph, show);
    }
    // The processor row's other graph stays hidden.
    if (s != 0 || mode == 2) {
        ::ShowWindow(overallCpuGraph_.hwnd(), SW_HIDE);
        ::ShowWindow(perProcessorGraph_.hwnd(), SW_HIDE);
    } else {
        ::ShowWindow(overallCpuGraph_.hwnd(), mode == 0 ? SW_SHOW : SW_HIDE);
        ::ShowWindow(perProcessorGraph_.hwnd(), mode == 1 ? SW_SHOW : SW_HIDE);
    }

    const bool disk = selected && selected->kind == kItemDisk;
    const bool memory = selected && selected->kind == kItemMemory;
    if (disk) {
        SetControlText(IDC_PERF_CAPTION2, perf_text::kDiskTransferRate);
        SetControlText(IDC_PERF_SCALE2, selected->scaleLabel);
    } else if (memory) {
        SetControlText(IDC_PERF_CAPTION2, perf_text::kMemoryComposition);
        SetControlText(IDC_PERF_SCALE2, L"");
    }
    ShowControl(IDC_PERF_CAPTION2, disk || memory);
    ShowControl(IDC_PERF_SCALE2, disk || memory);
    ShowControl(IDC_PERF_SPAN2, disk);
    ShowControl(IDC_PERF_ZERO2, disk);

    const bool processor = s == 0;
    ShowControl(IDC_PERF_SPAN, !processor || mode == 0);
    ShowControl(IDC_PERF_ZERO, !processor || mode == 0);
    ShowControl(IDC_PERF_SCALE, !processor || mode != 2);
    ::ShowWindow(heatGrid_.hwnd(), processor && mode == 2 ? SW_SHOW : SW_HIDE);

    SetControlText(IDC_PERF_CAPTION, list_.ItemText(s, 3));
    SetControlText(IDC_PERF_SCALE,
                   selected && selected->kind == kItemAdapter ? selected->scaleLabel : list_.ItemText(s, 4));
    // An adapter's page is shorter: no second graph below its own.
    const bool adapter = selected && selected->kind == kItemAdapter;
    SetScrollSizes(kPageScrollWidth, adapter ? kAdapterPageScrollHeight : kPageScrollHeight);
    RecalcLayout();
    SetControlText(IDC_PERF_TITLE, list_.ItemText(s, 0));
    SetControlText(IDC_PERF_DESCRIPTION, list_.ItemText(s, 2));
    RefreshSelectedStatistics(IsOnScreen());
    if (selected && selected->infoBox) ::InvalidateRect(selected->infoBox->hwnd(), nullptr, FALSE);
    ::InvalidateRect(list_.hwnd(), nullptr, FALSE);
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void CPerformanceBox::MakeFonts() {
    const std::wstring face = fw::LoadStr(IDS_UI_FONT);
    const veyra::DpiScale px = fw::DpiScaleOf(hwnd_);
    // The labels keep the old fonts until they have the new ones.
    fw::UniqueFont title(::CreateFontW(-px(30), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                                       CLEARTYPE_QUALITY, 0, face.c_str()));
    fw::UniqueFont description(::CreateFontW(-px(17), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                                             CLEARTYPE_QUALITY, 0, face.c_str()));
    ::SendDlgItemMessageW(hwnd_, IDC_PERF_TITLE, WM_SETFONT, reinterpret_cast<WPARAM>(title.get()), TRUE);
    ::SendDlgItemMessageW(hwnd_, IDC_PERF_DESCRIPTION, WM_SETFONT, reinterpret_cast<WPARAM>(description.get()),
                          TRUE);
    titleFont_ = std::move(title);
    descriptionFont_ = std::move(description);
}

void CPerformanceBox::OnDpiChanged() {
    if (!built_) return;
    MakeFonts();
    // The item list and the statistics boxes measure at their own density
    // as they draw; only the page's places change here.
    RecalcLayout();
}

void CPerformanceBox::RecalcLayout() {
    if (!built_) return;
    CVeyraApp& app = theApp();
    RECT client;
    ::GetClientRect(hwnd_, &client);
    const int w = client.right, h = client.bottom;
    const int dpi = fw::WindowDpi(hwnd_);
    const veyra::DpiScale px{dpi};
    const veyra::PageRect main = veyra::MainGraphRect(w, h, dpi);
    const bool summary = app.summaryView != 0;
    // Places are content coordinates; a scrolled page shows them shifted.
    const POINT origin = scrollPosition();
    auto move = [origin](HWND wnd, int x, int y, int cx, int cy) {
        if (wnd) ::MoveWindow(wnd, x - origin.x, y - origin.y, cx, cy, TRUE);
    };
    auto place = [this, &move](int id, int x, int y, int cx, int cy) { move(::GetDlgItem(hwnd_, id), x, y, cx, cy); };

    const int selected = SelectedRow();
    for (int row = 0; row < list_.ItemCount(); ++row) {
        PerfItem* item = list_.Item(row);
        if (!item || !item->graph) continue;
        const bool boxShown = item->infoBox && ::IsWindowVisible(item->infoBox->hwnd());
        if (!boxShown && row != selected) continue;
        const int left = main.left, top = main.top, right = main.right;
        // The labels are one line of the page's font high: 15 pixels at 96 DPI.
        const int label = px(15), scaleWidth = px(80);
        place(IDC_PERF_SCALE, right - scaleWidth, top - label, scaleWidth, label);
        place(IDC_PERF_CAPTION, left, top - label, right - left - scaleWidth, label);
        int bottom = veyra::GraphBottomFor(item->kind, main, h, summary, dpi);
        move(heatGrid_.hwnd(), left, top, right - left, bottom - top);
        move(item->graph->hwnd(), left, top, right - left, bottom - top);
        if (item->kind == kItemProcessor) {
            // Both processor graphs share the place; only one is shown.
            move(overallCpuGraph_.hwnd(), left, top, right - left, bottom - top);
            move(perProcessorGraph_.hwnd(), left, top, right - left, bottom - top);
        }
        place(IDC_PERF_SPAN, left + px(2), bottom, right - left - scaleWidth, label);
        place(IDC_PERF_ZERO, right - px(50), bottom, px(50), label);
        place(IDC_PERF_CAPTION2, left + px(2), bottom + px(19), right - left - scaleWidth, label);
        place(IDC_PERF_SCALE2, right - scaleWidth, bottom + px(19), scaleWidth, label);
        if (item->kind == kItemMemory && item->secondGraph) {
            move(item->secondGraph, left + px(2), bottom + px(36), right - left - px(4), px(48));
            bottom += px(84);
        } else if (item->kind == kItemDisk && item->secondGraph) {
            move(item->secondGraph, left, bottom + px(34), right - left, px(66));
            bottom += px(100);
        }
        if (item->infoBox) {
            if (summary)
                move(item->infoBox->hwnd(), left, bottom + 10000, 1, 1);
            else
                move(item->infoBox->hwnd(), left, bottom + px(27), right - left, px(160));
        }
        place(IDC_PERF_SPAN2, left + px(2), bottom, right - left - scaleWidth, label);
        place(IDC_PERF_ZERO2, right - scaleWidth, bottom, scaleWidth, label);
    }

    // The description runs from beside the title to the graph's right edge.
    HWND title = ::GetDlgItem(hwnd_, IDC_PERF_TITLE);
    HWND description = ::GetDlgItem(hwnd_, IDC_PERF_DESCRIPTION);
    if (title && description) {
        RECT t, d;
        ::GetWindowRect(title, &t);
        ::GetWindowRect(description, &d);
        ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&t), 2);
        ::MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&d), 2);
        ::MoveWindow(description, t.right + px(5), d.top, main.right - origin.x - t.right - px(5), d.bottom - d.top, TRUE);
    }
}

// ---- graph modes and commands ----------------------------------------------------------

void CPerformanceBox::SetGraphMode(int mode) {
    CVeyraApp& app = theApp();
    if (!built_ || app.settings.cpuGraphMode == mode) return;
    PerfItem* cpu = list_.Item(0);
    if (!cpu || !cpu->graph) return;
    app.settings.cpuGraphMode = static_cast<uint8_t>(mode);
    const bool selected = SelectedRow() == 0;
    cpu->graph = &ProcessorGraphFor(mode);
    const std::wstring caption = ProcessorCaption(mode, fw::WindowText(::GetDlgItem(hwnd_, IDC_PERF_SPAN)));
    list_.SetItemText(0, 3, caption);
    if (selected) {
        ::ShowWindow(overallCpuGraph_.hwnd(), mode == 0 ? SW_SHOW : SW_HIDE);
        ::ShowWindow(perProcessorGraph_.hwnd(), mode == 1 ? SW_SHOW : SW_HIDE);
        ::ShowWindow(heatGrid_.hwnd(), mode == 2 ? SW_SHOW : SW_HIDE);
        ShowControl(IDC_PERF_SPAN, mode == 0);
        ShowControl(IDC_PERF_ZERO, mode == 0);
        ShowControl(IDC_PERF_SCALE, mode != 2);
        SetControlText(IDC_PERF_CAPTION, caption);
    }
    RecalcLayout();
}

void CPerformanceBox::ToggleItemGraphs() {
    veyra::SettingsRecord& s = theApp().settings;
    s.showItemGraphs = s.showItemGraphs ? 0 : 1;
    list_.SetRowHeight(CPItemList::ModeRowHeight());
    ::InvalidateRect(list_.hwnd(), nullptr, TRUE);
}

void CPerformanceBox::SetSpanText(const std::wstring& span) {
    spanText_ = span;
    SetControlText(IDC_PERF_SPAN, span);
    SetControlText(IDC_PERF_SPAN2, span);
    if (!built_ || theApp().settings.cpuGraphMode != 1) return;
    const std::wstring caption = ProcessorCaption(1, span);
    list_.SetItemText(0, 3, caption);
    if (SelectedRow() == 0) SetControlText(IDC_PERF_CAPTION, caption);
}

void CPerformanceBox::ReloadColors() {
    const veyra::SettingsRecord& s = theApp().settings;
    for (int row = 0; row < list_.ItemCount(); ++row)
        if (PerfItem* item = list_.Item(row)) ApplyColors(*item);
    overallCpuGraph_.SetColors(s.graphColors[veyra::kGraphCpu]);
    perProcessorGraph_.SetColors(s.graphColors[veyra::kGraphCpu]);
    memoryBar_.SetColors(s.graphColors[veyra::kGraphMemory]);
    heatGrid_.separatorColor = veyra::BlendGridColor(s.graphColors[0].background, s.graphColors[0].grid,
                                                     s.graphColors[0].gridAlpha);
    ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    ::InvalidateRect(list_.hwnd(), nullptr, FALSE);
}

void CPerformanceBox::OnDeviceArrival() {
    if (!built_) return;
    int disks = 0, highest = -1;
    for (int row = 2; row < list_.ItemCount(); ++row) {
        PerfItem* item = list_.Item(row);
        if (!item || item->kind != kItemDisk) break;
        ++disks;
        highest = std::max(highest, item->index);
    }
    knownDiskCount = disks;
    const int before = list_.ItemCount();
    AddDiskRows(highest + 1);
    const int added = list_.ItemCount() - before;
    if (added > 0)
        for (auto& [index, row] : adapterRows_) row += added;
}

void CPerformanceBox::OnDeviceRemoval() {
    if (!built_) return;
    for (int row = 2; row < list_.ItemCount(); ++row) {
        PerfItem* item = list_.Item(row);
        if (!item || item->kind != kItemDisk) break;
        if (sampler_.KernelDisksActive()) break;  // the kernel's disks stay while the prefix runs
        fw::UniqueFile device(OpenDevice(Printf(L"\\\\.\\PhysicalDrive%d", item->index)));
        if (device) continue;
        const UINT mask = LVIS_SELECTED | LVIS_FOCUSED;
        ListView_SetItemState(list_.hwnd(), row - 1, mask, mask);
        sampler_.ForgetDisk(item->index);
        list_.DeleteItem(row);  // the record and its windows go with the row
        for (auto& [index, r] : adapterRows_)
            if (r > row) --r;
        OnSelectionChanged();
        break;  // one disk per event
    }
}

void CPerformanceBox::RegisterUpdateHandlers() {
    CVeyraApp& app = theApp();
    for (UINT id = ID_PERF_GRAPH_OVERALL; id <= ID_PERF_GRAPH_NUMA; ++id)
        OnUpdateCommand(id, [&app](fw::CmdUi& ui) {
            if (app.settings.cpuGraphMode == ui.id() - ID_PERF_GRAPH_OVERALL)
                ui.SetRadio(ID_PERF_GRAPH_OVERALL, ID_PERF_GRAPH_NUMA);
        });
    OnUpdateCommand(ID_PERF_KERNEL_TIMES, [&app](fw::CmdUi& ui) { ui.SetCheck(app.settings.showKernelTimes != 0); });
    OnUpdateCommand(ID_PERF_VIEW_CPU, [this](fw::CmdUi& ui) {
        if (SelectedRow() == 0) ui.SetRadio(ID_PERF_VIEW_CPU, ID_PERF_VIEW_MEMORY);
    });
    OnUpdateCommand(ID_PERF_VIEW_MEMORY, [this](fw::CmdUi& ui) {
        if (SelectedRow() == 1) ui.SetRadio(ID_PERF_VIEW_CPU, ID_PERF_VIEW_MEMORY);
    });
    OnUpdateCommand(ID_PERF_SUMMARY_VIEW, [&app](fw::CmdUi& ui) { ui.SetCheck(app.summaryView != 0); });
    OnUpdateCommand(ID_PERFLIST_SUMMARY_VIEW, [&app](fw::CmdUi& ui) { ui.SetCheck(app.summaryView != 0); });
    OnUpdateCommand(ID_PERFLIST_HIDE_GRAPHS, [&app](fw::CmdUi& ui) {
        const std::wstring text =
            app.settings.showItemGraphs ? std::wstring(perf_text::kHideGraphs) : fw::LoadStr(IDS_SHOW_GRAPHS);
        ::ModifyMenuW(ui.menu(), ui.id(), MF_BYCOMMAND | MF_STRING, ui.id(), text.c_str());
    });
}

void CPerformanceBox::OnCommand(UINT id) {
    CVeyraApp& app = theApp();
    switch (id) {
        case ID_PERF_GRAPH_OVERALL:
        case ID_PERF_GRAPH_LOGICAL:
        case ID_PERF_GRAPH_NUMA:
            SetGraphMode(static_cast<int>(id - ID_PERF_GRAPH_OVERALL));
            return;
        case ID_PERF_KERNEL_TIMES:
            app.settings.showKernelTimes = app.settings.showKernelTimes ? 0 : 1;
            overallCpuGraph_.showSeriesB = app.settings.showKernelTimes;
            perProcessorGraph_.showSeriesB = app.settings.showKernelTimes;
            ::InvalidateRect(overallCpuGraph_.hwnd(), nullptr, FALSE);
            ::InvalidateRect(perProcessorGraph_.hwnd(), nullptr, FALSE);
            return;
        case ID_PERF_VIEW_CPU:
            SelectRow(0);
            return;
        case ID_PERF_VIEW_MEMORY:
            SelectRow(1);
            return;
        case ID_PERF_SUMMARY_VIEW:
            if (app.mainWindow)
                ::PostMessageW(app.mainWindow, veyra::kMsgToggleSummaryView, reinterpret_cast<WPARAM>(hwnd_), 0);
            return;
        case ID_PERFLIST_SUMMARY_VIEW:
            // The list object, not its window: a double-click on the list
            // sends the window and asks for a different summary view.
            if (app.mainWindow)
                ::PostMessageW(app.mainWindow, veyra::kMsgToggleSummaryView, reinterpret_cast<WPARAM>(&list_), 0);
            return;
        case ID_PERFLIST_HIDE_GRAPHS:
            ToggleItemGraphs();
            return;
        default:
            if (id >= ID_PERF_DISK_FIRST && static_cast<int>(id - 32945) < list_.ItemCount())
                SelectRow(static_cast<int>(id - 32945));
            return;
    }
}

void CPerformanceBox::ShowPageMenu(POINT pt) {
    const int rows = list_.ItemCount();
    if (rows == 0) return;
    int shown = rows - 1;
    for (int row = 0; row < rows; ++row) {
        PerfItem* item = list_.Item(row);
        if (item && item->infoBox && ::IsWindowVisible(item->infoBox->hwnd())) {
            shown = row;
            break;
        }
    }
    PerfItem* item = list_.Item(shown);
    fw::UniqueMenu menu(::LoadMenuW(fw::Application::ResourceInstance(), MAKEINTRESOURCEW(IDR_CONTEXT)));
    HMENU popup = menu ? ::GetSubMenu(menu.get(), POPUP_CONTEXT_PERFORMANCE) : nullptr;
    if (!popup || !item) return;
    if (item->kind != kItemProcessor)
        for (int i = 0; i < 3; ++i) ::DeleteMenu(popup, 0, MF_BYPOSITION);
    if (item->kind != kItemAdapter) ::DeleteMenu(popup, ID_PERF_NETWORK_DETAILS, MF_BYCOMMAND);
    if (item->kind == kItemProcessor) {
        RECT graph{};
        if (item->graph) ::GetWindowRect(item->graph->hwnd(), &graph);
        if (!::PtInRect(&graph, pt)) ::DeleteMenu(popup, ID_PERF_KERNEL_TIMES, MF_BYCOMMAND);
    }
    // The disk entries of View > Disk.
    const int count = ::GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        HMENU view = ::GetSubMenu(popup, i);
        if (!view || ::GetMenuItemID(view, 0) != ID_PERF_VIEW_CPU) continue;
        for (int j = 0; j < ::GetMenuItemCount(view); ++j) {
            HMENU disks = ::GetSubMenu(view, j);
            if (!disks) continue;
            UINT id = ID_PERF_DISK_FIRST;
            for (int row = 2; row < rows; ++row) {
                PerfItem* disk = list_.Item(row);
                if (!disk || disk->kind != kItemDisk) continue;
                ::AppendMenuW(disks, MF_STRING, id++, Printf(L"Disk %d %ls", disk->index, L"").c_str());
            }
            ::DeleteMenu(disks, ID_PERF_DISK_PLACEHOLDER, MF_BYCOMMAND);
        }
    }
    ::TrackPopupMenu(popup, TPM_LEFTBUTTON, pt.x, pt.y, 0, hwnd_, nullptr);
}

void CPerformanceBox::ShowListMenu() {
    POINT pt;
    ::GetCursorPos(&pt);
    fw::UniqueMenu menu(::LoadMenuW(fw::Application::ResourceInstance(), MAKEINTRESOURCEW(IDR_CONTEXT)));
    if (HMENU popup = menu ? ::GetSubMenu(menu.get(), POPUP_CONTEXT_PERFORMANCE_LIST) : nullptr)
        ::TrackPopupMenu(popup, TPM_LEFTBUTTON, pt.x, pt.y, 0, hwnd_, nullptr);
}

bool CPerformanceBox::OnNotify(NMHDR& hdr, LRESULT& result) {
    if (hdr.hwndFrom != list_.hwnd()) return false;
    switch (hdr.code) {
        case LVN_ITEMCHANGED: {
            const auto& nm = reinterpret_cast<NMLISTVIEW&>(hdr);
            if ((nm.uChanged & LVIF_STATE) && (nm.uNewState & LVIS_SELECTED) && !(nm.uOldState & LVIS_SELECTED))
                OnSelectionChanged();
            return fw::Handled(result);
        }
        case NM_RCLICK:
            ShowListMenu();
            return fw::Handled(result);
        default:
            return false;
    }
}

HBRUSH CPerformanceBox::OnCtlColor(HDC dc, HWND control) {
    CVeyraApp& app = theApp();
    ::SetBkColor(dc, app.windowColor);
    const int id = ::GetDlgCtrlID(control);
    ::SetTextColor(dc, id == IDC_PERF_CAPTION || id == IDC_PERF_SCALE ? RGB(0x70, 0x70, 0x70) : app.windowTextColor);
    if (id == IDC_PERF_TITLE && titleFont_) ::SelectObject(dc, titleFont_.get());
    if (id == IDC_PERF_DESCRIPTION && descriptionFont_) ::SelectObject(dc, descriptionFont_.get());
    return app.windowBrush;
}

bool CPerformanceBox::PreTranslateMessage(MSG& msg) {
    if (msg.message != WM_LBUTTONDOWN && msg.message != WM_LBUTTONDBLCLK) return false;
    if (msg.hwnd != hwnd_ && !::IsChild(hwnd_, msg.hwnd)) return false;
    CVeyraApp& app = theApp();
    if (!app.mainWindow) return false;
    // The graphs and labels let presses through to the page; the heat grid
    // and the memory bar take their own. For the summary view the page is
    // one surface: a double-click on any of them toggles the view.
    if (msg.message == WM_LBUTTONDBLCLK) {
        if (msg.hwnd != hwnd_)
            ::PostMessageW(app.mainWindow, veyra::kMsgToggleSummaryView, reinterpret_cast<WPARAM>(hwnd_), 0);
        return false;
    }
    return app.summaryView && OnSummaryPress(msg);
}

bool CPerformanceBox::OnSummaryPress(const MSG& msg) {
    CVeyraApp& app = theApp();
    if (!app.summaryView || !app.mainWindow || msg.message != WM_LBUTTONDOWN) return false;
    // A press anywhere drags the caption-less window. The move takes the
    // button's release, so a double-click reaches here as two presses: two
    // presses without a move in between, as close in time and place as the
    // system's double-click, end the summary view.
    const LONG time = static_cast<LONG>(msg.time);
    if (lastStillPress_ && time - lastStillPress_->time <= static_cast<LONG>(::GetDoubleClickTime()) &&
        std::abs(msg.pt.x - lastStillPress_->at.x) <= ::GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
        std::abs(msg.pt.y - lastStillPress_->at.y) <= ::GetSystemMetrics(SM_CYDOUBLECLK) / 2) {
        lastStillPress_.reset();
        ::PostMessageW(app.mainWindow, veyra::kMsgToggleSummaryView, reinterpret_cast<WPARAM>(msg.hwnd), 0);
        return true;
    }
    // The move starts from this press at once, while the button is down and
    // before the pointer goes on; the point is in screen coordinates, as
    // the non-client press it stands for has it.
    RECT before{}, after{};
    ::GetWindowRect(app.mainWindow, &before);
    ::SendMessageW(app.mainWindow, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(msg.pt.x, msg.pt.y));
    ::GetWindowRect(app.mainWindow, &after);
    if (::EqualRect(&before, &after))
        lastStillPress_ = StillPress{time, msg.pt};
    else
        lastStillPress_.reset();
    return true;
}

bool CPerformanceBox::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    CVeyraApp& app = theApp();
    switch (msg) {
        case WM_SIZE:
            // The scroll bars first: they decide the client area laid out.
            fw::FormView::OnMessage(msg, wp, lp, result);
            RecalcLayout();
            ::InvalidateRect(hwnd_, nullptr, TRUE);
            return false;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORDLG:
            result = reinterpret_cast<LRESULT>(OnCtlColor(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp)));
            return true;
        case WM_MEASUREITEM: {
            // The list keeps telling its first parent after it moved to the host.
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (mis->CtlType != ODT_LISTVIEW || mis->CtlID != IDC_PERF_ITEM_LIST) return false;
            list_.MeasureItem(*mis);
            result = TRUE;
            return true;
        }
        case WM_NOTIFY:
            return OnNotify(*reinterpret_cast<NMHDR*>(lp), result);
        case WM_COMMAND:
            if (lp != 0) return false;
            OnCommand(LOWORD(wp));
            return fw::Handled(result);
        case WM_INITMENUPOPUP:
            UpdateMenu(reinterpret_cast<HMENU>(wp));
            return fw::Handled(result);
        case WM_CONTEXTMENU: {
            POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            if (pt.x == -1 && pt.y == -1) ::GetCursorPos(&pt);
            ShowPageMenu(pt);
            return fw::Handled(result);
        }
        case WM_LBUTTONDBLCLK:
            if (app.mainWindow)
                ::PostMessageW(app.mainWindow, veyra::kMsgToggleSummaryView, reinterpret_cast<WPARAM>(hwnd_), 0);
            return false;
        case kMsgVolumesFound:
            OnVolumesFound(lp);
            return fw::Handled(result);
        default:
            if (msg == veyra::kMsgPeriodicUpdate) {
                if (app.performanceReady) SampleTick(IsOnScreen());
                return fw::Handled(result);
            }
            return fw::FormView::OnMessage(msg, wp, lp, result);
    }
}
