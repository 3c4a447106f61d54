/*
 * Fills the labels of the Performance page from one process. On first activation it empties the
 * labels, then writes priority, memory figures and I/O counts in turn, using the text helpers of
 * process_perf_format. The page holds its own reference to the record, and a step that fails
 * leaves its labels as the clearing left them.
 */
#include "properties/page_performance.h"

#include "properties/process_perf_format.h"
#include "resource.h"

#include <psapi.h>

#include <initializer_list>

CPropertiesPagePerformance::CPropertiesPagePerformance(RecordRef record)
    : fw::PropertyPage(IDD_PROP_PERFORMANCE), record_(std::move(record)) {}

void CPropertiesPagePerformance::OnSetActive(bool first) {
    if (first) ReadOnce();
}

void CPropertiesPagePerformance::ReadOnce() {
    using namespace veyra;
    const auto set = [this](int id, const std::wstring& text) {
        ::SetDlgItemTextW(hwnd_, id, text.c_str());
    };
    // Values that cannot be read show empty; kernel, user and total time and
    // cycles keep their "-".
    for (int id :
         {IDC_PROCPERF_PRIVATE_BYTES, IDC_PROCPERF_PEAK_PRIVATE_BYTES, IDC_PROCPERF_VIRTUAL_SIZE,
          IDC_PROCPERF_PAGE_FAULTS, IDC_PROCPERF_WORKING_SET, IDC_PROCPERF_PEAK_WORKING_SET,
          IDC_PROCPERF_WS_PRIVATE, IDC_PROCPERF_WS_SHAREABLE, IDC_PROCPERF_READS,
          IDC_PROCPERF_WRITES, IDC_PROCPERF_OTHER})
        set(id, L"");
    // The labels are cleared before this test, so a page without a record shows no leftover
    // template text in them.
    if (!record_) return;
    HANDLE process = record_->handle;
    set(IDC_PROCPERF_PRIORITY, info_.GetPriorityClassName(process));

    PROCESS_MEMORY_COUNTERS_EX memory{};
    // 80 bytes is the size with 64-bit pointers; a 32-bit build stops here.
    static_assert(sizeof memory == 80);
    // The size tells the call that the extended structure was passed, which is what gets
    // PrivateUsage filled in.
    memory.cb = sizeof memory;
    if (!process ||
        !::GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                                sizeof memory))
        return;
    set(IDC_PROCPERF_PRIVATE_BYTES, KilobytesShiftText(memory.PrivateUsage));
    set(IDC_PROCPERF_PEAK_PRIVATE_BYTES, KilobytesShiftText(memory.PeakPagefileUsage));
    set(IDC_PROCPERF_PAGE_FAULTS, CountText(memory.PageFaultCount));
    set(IDC_PROCPERF_WORKING_SET, KilobytesShiftText(memory.WorkingSetSize));
    set(IDC_PROCPERF_PEAK_WORKING_SET, KilobytesShiftText(memory.PeakWorkingSetSize));

    const double privateWs = info_.GetPrivateWorkingSet(*record_);
    set(IDC_PROCPERF_WS_PRIVATE, KilobytesRoundedText(privateWs));
    set(IDC_PROCPERF_WS_SHAREABLE, ShareableKilobytesText(memory.WorkingSetSize, privateWs));

    // A failed read leaves the three I/O labels empty, so it cannot be taken for a count of 0.
    IO_COUNTERS io{};
    if (::GetProcessIoCounters(process, &io)) {
        set(IDC_PROCPERF_READS, CountText(io.ReadOperationCount));
        set(IDC_PROCPERF_WRITES, CountText(io.WriteOperationCount));
        set(IDC_PROCPERF_OTHER, CountText(io.OtherOperationCount));
    }
}
