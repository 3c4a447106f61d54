// The page on the right of the Performance tab: the large graphs, captions and
// statistics box of the selected item and the rows of the item list with the
// windows behind them. On every tick it asks its PerformanceSampler for one
// sample of the machine and shows it.
#pragma once

#include "controls/wave_box.h"
#include "framework/dialog.h"
#include "framework/handles.h"
#include "views/performance/hotbox_view.h"
#include "views/performance/info_box.h"
#include "views/performance/kernel_disks.h"
#include "views/performance/performance_sampler.h"
#include "views/performance/pitem_list.h"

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

    // ---- every tick once built ----
    // One sample of the machine into the graphs and rows; `onScreen` while
    // the page's tab is the one shown, which alone gets texts and statistics.
    void SampleTick(bool onScreen);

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
    // What one tick puts into a row's graphs: its primary fraction and the
    // newest samples of series A and B.
    struct RowValues {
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
    void SetControlText(int id, const std::wstring& text) {
        if (HWND c = ::GetDlgItem(hwnd_, id)) ::SetWindowTextW(c, text.c_str());
    }
    int SelectedRow() const { return list_.SelectedItem(); }
    void ApplyColors(PerfItem& item);
    void OnVolumesFound(LPARAM lp);
    std::unique_ptr<PerfItem> NewDiskItem();
    void InsertDiskRow(int row, int number, std::unique_ptr<PerfItem> item, const std::wstring& friendly);

    // The steps of BuildPage, in their order.
    void ReadMachineFacts();
    void PrepareItemList();
    void CreateStatisticsBoxes();
    void AddProcessorRow();
    void CreatePerProcessorGraph();
    void AddMemoryRow();
    void ShowFirstRow();
    // The processor row's graph and caption in graph mode `mode`.
    CWaveBox& ProcessorGraphFor(int mode);
    static std::wstring ProcessorCaption(int mode, const std::wstring& span);

    // Whether the page's tab is the one the main window shows.
    bool IsOnScreen() const;
    SampleRequest RequestFor(bool onScreen) const;
    void PublishLoad(const veyra::PerformanceSample& sample);
    void ShowMemory(const veyra::MemorySample& memory, bool onScreen, std::vector<RowValues>& rows);
    void ShowDisks(const veyra::PerformanceSample& sample, bool onScreen, std::vector<RowValues>& rows);
    void ShowAdapters(const veyra::PerformanceSample& sample, bool onScreen, std::vector<RowValues>& rows);
    void ShowProcessors(const veyra::PerformanceSample& sample, bool rowGraphs, std::vector<RowValues>& rows);
    void ShowClock(double ghz);
    void PushRowGraphs(const std::vector<RowValues>& rows, bool rowGraphs);
    void RedrawChangedRows();
    void ChooseDiskScale(PerfItem& item, int row, double read, double write);
    void ChooseNetworkScale(PerfItem& item, int row, double receive, double send);
    // The statistics boxes of the processor and the memory; the first fill
    // also writes their hardware descriptions.
    void RefreshCpuStatistics(bool firstTime);
    void RefreshMemoryStatistics(bool firstTime);
    // The statistics of the selected row, only while the page is on screen.
    void RefreshSelectedStatistics(bool onScreen);
    // Figures read outside a tick stand in for the latest sample's.
    void TakeSystemFigures(const PerformanceSampler::SystemFigures& figures);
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

    // Sampling: the sampler reads, the page keeps the sample it showed last.
    int processorCount_ = 1;
    PerformanceSampler sampler_;
    veyra::PerformanceSample latest_;
    std::atomic<bool> diskSamplingReady_{false};
    std::map<int32_t, int32_t> adapterRows_;  // interface index -> list row
    double clockGhz_ = 0;
    std::vector<char> changedRows_;  // rows the current tick changed
};
