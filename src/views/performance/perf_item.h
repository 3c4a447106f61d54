// The row data of the Performance item list: the windows behind one monitored
// resource and the full scale its rate graph is drawn at.
#pragma once

#include "framework/win.h"
#include "views/performance/perf_math.h"

#include <cstdint>
#include <memory>
#include <string>

class CWaveBox;
class CInfoBox;

enum PerfItemKind : uint8_t { kItemProcessor = 0, kItemMemory = 1, kItemDisk = 2, kItemAdapter = 3 };

struct PerfItem {
    PerfItem();
    ~PerfItem();
    PerfItem(const PerfItem&) = delete;
    PerfItem& operator=(const PerfItem&) = delete;

    CWaveBox* graph = nullptr;        // the large graph on the page
    CInfoBox* infoBox = nullptr;      // the statistics box, or null
    HWND secondGraph = nullptr;       // memory composition bar or disk transfer graph, or null
    CWaveBox* transferGraph = nullptr;  // the disk transfer graph (= secondGraph of a disk)
    uint8_t kind = kItemProcessor;
    std::wstring volumes;     // a disk's drive letters, each as " X:"
    std::wstring scaleLabel;  // full scale of the rate graph, "100 KB/s"
    int32_t index = -1;       // disk or interface number; -1 for the processor

    double scale = 0;  // bytes per second at the rate graph's top

    // Windows this row owns (disks and adapters); the processor and memory
    // windows belong to the page.
    std::unique_ptr<CWaveBox> ownGraph;
    std::unique_ptr<CWaveBox> ownTransferGraph;
    std::unique_ptr<CInfoBox> ownInfoBox;
};
