// The page on the right of the Performance tab: the large graphs, captions and
// statistics box of the selected item, the rows of the item list with the
// windows behind them, and the sampling of the whole machine on every tick.
#pragma once

#include "controls/wave_box.h"
#include "framework/dialog.h"
#include "framework/handles.h"
#include "views/performance/hotbox_view.h"
#include "views/performance/info_box.h"
#include "views/performance/kernel_disks.h"
#include "views/performance/performance_counters.h"
#include "views/performance/pitem_list.h"
#include "views/performance/unix_net_counters.h"

#include <psapi.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CPerformanceBox : public fw::FormView {
public:
    // The content the page scrolls over when its window is smaller: the
    // graph is never narrower than 378 pixels from x = 22, and the
    // statistics box ends near the bottom of this.
    static constexpr int kPageScrollWidth = 420;
    static constexpr int kPageScrollHeight = 400;
    static constexpr int kAdapterPageScrollHeight = 300;

    CPerformanceBox();
    ~CPerformanceBox() override;

    // ---- building (once, from the host's initial update) ----
    void BuildPage();
    int AddDiskRows(int firstDisk);
    int AddKernelDiskRows();
    void AddAdapterRows();
    static int FindDiskNumber(int start);
    void RecalcLayout();
    // The main window moved to a monitor of another density.
    void OnDpiChanged();

    // ---- sampling (every tick once built) ----
    void SampleTick();
    bool pageVisible = false;
    std::atomic<bool> diskSamplingReady{false};

    // ---- main window hooks ----
    // The refresh interval's time-span text ("60秒") for 1011 and 1015 and
    // the logical-processor caption.
    void SetSpanText(const std::wstring& span);
    void ReloadColors();
    // A disk arrived or went.
    void OnDeviceArrival();
    void OnDeviceRemoval();
    void SetGraphMode(int mode);
    void ToggleItemGraphs();

    bool PreTranslateMessage(MSG& msg) override;
    // A left press in the graph summary view on the page, on anything on it
    // or on the item list: it drags the window, and two still presses in a
    // row end the view. True when the press was taken.
    bool OnSummaryPress(const MSG& msg);

    CPItemList& list() { return list_; }
    int processorCount() const { return processorCount_; }
    CWaveBox& overallCpuGraph() { return overallCpuGraph_; }
    CWaveBox& perProcessorGraph() { return perProcessorGraph_; }
    CHotboxView& heatGrid() { return heatGrid_; }
    int knownDiskCount = 0;

protected:
    bool OnInitDialog() override;
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    friend class CPerformanceView;
    struct Sample {
        double primary = 0, a = 0, b = 0;
    };

    bool OnNotify(NMHDR& hdr, LRESULT& result);
    void OnCommand(UINT id);
    void OnSelectionChanged();
    void SelectRow(int row);
    void ShowPageMenu(POINT screen);
    void ShowListMenu();
    void RegisterUpdateHandlers();
    HBRUSH OnCtlColor(HDC dc, HWND control);
    void ShowControl(int id, bool show);
    // Inline, so that the sampling half writes its labels without calling back into the building half.
    void SetControlText(int id, const std::wstring& text) {
        if (HWND c = ::GetDlgItem(hwnd_, id)) ::SetWindowTextW(c, text.c_str());
    }
    int SelectedRow() const { return list_.SelectedItem(); }
    void ApplyColors(PerfItem& item);
    void OnVolumesFound(LPARAM lp);
    std::unique_ptr<PerfItem> NewDiskItem();
    void InsertDiskRow(int row, int number, std::unique_ptr<PerfItem> item, const std::wstring& friendly);

    void StartSampling();
    double ReadClockGhz() const;
    bool ReadMemoryFigures(PERFORMANCE_INFORMATION& info) const;
    void ReadPerformanceInfo();
    void SampleMemory(std::vector<Sample>& rows);
    void SampleDisks(std::vector<Sample>& rows);
    bool ReadKernelMemory();
    void SampleAdapters(std::vector<Sample>& rows);
    // What an adapter row's counters say on this tick.
    struct AdapterReading {
        int32_t index;       // interface index
        uint64_t received;   // octets so far
        uint64_t sent;
        uint64_t linkSpeed;  // bits per second
    };
    bool ReadAdapterTable(std::vector<AdapterReading>& out);
    bool ReadAdaptersFromUnix(std::vector<AdapterReading>& out);
    void SampleProcessors(double& total, double& kernel);
    void ChooseDiskScale(PerfItem& item, int row, double read, double write);
    void ChooseNetworkScale(PerfItem& item, int row, double receive, double send);
    void RefreshCpuStatistics(bool firstTime);
    void RefreshMemoryStatistics(bool firstTime);
    void RefreshSelectedStatistics();
    // Sets a row's value line; a new text marks the row for repainting.
    void SetRowValueText(int row, const std::wstring& text);
    void MarkRowChanged(int row) {
        if (row >= 0 && row < static_cast<int>(changedRows_.size()))
            changedRows_[static_cast<size_t>(row)] = 1;
    }

    // The last press of the summary view that moved nothing (message time
    // and screen point): the first half of a double-click.
    struct StillPress {
        LONG time;
        POINT at;
    };
    std::optional<StillPress> lastStillPress_;

    CPItemList list_;
    CWaveBox overallCpuGraph_;
    CWaveBox perProcessorGraph_;
    CWaveBox memoryGraph_;
    CMemCompBox memoryBar_;
    CInfoBox cpuInfoBox_;
    CInfoBox memoryInfoBox_;
    CHotboxView heatGrid_;
    std::vector<float> heatValues_;
    std::wstring processorName_;
    uint32_t ratedMhz_ = 0;  // the processor's rated clock from the registry
    std::wstring spanText_;
    fw::UniqueFont titleFont_, descriptionFont_;
    void MakeFonts();  // the title's 30 and the description's 17 pixels, at the page's density
    bool built_ = false;

    // Sampling state.
    int processorCount_ = 1;
    std::vector<ProcessorTimes> previousTimes_, currentTimes_;
    using NtQuerySystemInformationFn = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
    NtQuerySystemInformationFn ntQuerySystemInformation_ = nullptr;
    std::vector<ULONG_PTR> listBuffer_;  // the process list of the counts, kept for its size
    PERFORMANCE_INFORMATION performanceInfo_{};
    // performanceInfo_ holds the process, thread and handle counts too.
    bool performanceInfoCounts_ = false;
    std::map<int32_t, int32_t> adapterRows_;  // interface index -> list row
    // Under Wine the adapters' counters come from /proc/net/dev between two
    // reads of the table, which still tells each adapter's name and speed.
    struct AdapterIdentity {
        std::string unixName;
        uint64_t linkSpeed = 0;
    };
    UnixNetCounters unixNet_;
    bool unixNetTried_ = false;
    std::map<int32_t, AdapterIdentity> adapterIdentities_;  // interface index -> identity
    ULONGLONG identitiesReadAt_ = 0;
    std::vector<veyra::NetDevCounters> netDev_;
    // Under Wine the disks and their counters are the kernel's.
    veyra::KernelDisks kernelDisks_;
    // And the memory's composition.
    veyra::UnixTextFile meminfo_;
    bool kernelMemoryTried_ = false;
    bool kernelMemoryRead_ = false;  // on the last tick
    std::string meminfoText_;
    veyra::MemoryParts kernelMemory_;
    double clockGhz_ = 0;
    std::vector<char> changedRows_;  // rows the current tick changed
    CounterReader modifiedBytes_{L"\\Memory\\Modified Page List Bytes"};
    CounterReader freeAndZeroBytes_{L"\\Memory\\Free & Zero Page List Bytes"};
};

// The page, for the disk description workers; set while it is built.
extern CPerformanceBox* g_performancePage;
