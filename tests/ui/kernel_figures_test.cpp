// The Performance tab under Wine against the Linux kernel's own figures. Wine lists no physical
// drive and answers no disk performance request, and it has no memory-list counters: the page
// takes the disks and their counters from /proc/diskstats and the memory's composition from
// /proc/meminfo. Here a disk is made busy by writing a few hundred megabytes to the prefix's
// drive, and its rates are held against the kernel's counters over the same interval; the memory
// figures and the composition bar are held against /proc/meminfo.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "driver.h"

#include <psapi.h>
#include "performance_fixture.h"
#include "views/performance/info_box_logic.h"
#include "views/performance/kernel_stats.h"

namespace veyra::ui {
namespace {

constexpr int kScale2Id = 1014;

std::string ReadUnix(const std::string& unixPath) { return ReadUnixText(unixPath); }

bool UnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// "12.5 MB/s" or "830.0 KB/s" in bytes per second; -1 when it is neither.
double SpeedOf(const std::wstring& text) {
    wchar_t* end = nullptr;
    const double v = std::wcstod(text.c_str(), &end);
    if (end == text.c_str()) return -1;
    const std::wstring unit(end);
    if (unit == L" MB/s") return v * 1048576.0;
    if (unit == L" KB/s") return v * 1024.0;
    return -1;
}

// "1.5 GB" or "830.0 MB" in megabytes; -1 when it is neither.
double MegabytesOf(const std::wstring& text) {
    wchar_t* end = nullptr;
    const double v = std::wcstod(text.c_str(), &end);
    if (end == text.c_str()) return -1;
    const std::wstring unit(end);
    if (unit == L" GB") return v * 1024.0;
    if (unit == L" MB") return v;
    return -1;
}

// The value after "name " on a line of a statistics box's text; empty when there is no such line.
std::wstring BoxValue(const std::wstring& text, const std::wstring& name) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find(L'\n', at), text.size());
        const std::wstring line = text.substr(at, end - at);
        if (line.rfind(name + L" ", 0) == 0) return line.substr(name.size() + 1);
        at = end + 1;
    }
    return {};
}

// The whole disk with the most sectors written between two readings of the kernel's counters.
const BlockDeviceStats* MostWritten(const std::vector<BlockDeviceStats>& before,
                                    const std::vector<BlockDeviceStats>& after) {
    const BlockDeviceStats* best = nullptr;
    uint64_t most = 0;
    for (const BlockDeviceStats& d : after) {
        if (WholeDiskOf(after, d.major, d.minor) != &d) continue;  // partitions count with their disk
        const BlockDeviceStats* b = FindBlockDevice(before, d.name);
        const uint64_t grown = b && d.sectorsWritten > b->sectorsWritten ? d.sectorsWritten - b->sectorsWritten : 0;
        if (grown > most) most = grown, best = &d;
    }
    return best;
}

// Writes steadily to a file of the prefix's drive, each block pushed to the disk, until stopped.
class DiskWriter {
public:
    DiskWriter(const std::wstring& path, size_t bytesPerSecond) : path_(path), rate_(bytesPerSecond) {}
    ~DiskWriter() { Stop(); }
    void Start() {
        thread_ = std::thread([this] { Run(); });
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        DeleteFileW(path_.c_str());
    }
    uint64_t written() const { return written_; }

private:
    void Run() {
        HANDLE h = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return;
        constexpr size_t kBlock = 4u << 20;
        std::vector<char> block(kBlock);
        const auto start = std::chrono::steady_clock::now();
        uint64_t sent = 0;
        while (!stop_) {
            for (size_t i = 0; i < block.size(); i += 4096) block[i] = static_cast<char>(sent / kBlock + i);
            DWORD n = 0;
            // The file starts again past 256 MB: the disk keeps working, the drive does not fill.
            if (sent % (256u << 20) == 0) SetFilePointer(h, 0, nullptr, FILE_BEGIN);
            if (!WriteFile(h, block.data(), static_cast<DWORD>(block.size()), &n, nullptr)) break;
            FlushFileBuffers(h);
            sent += n;
            written_ = sent;
            // Steady: the next block when the rate allows it.
            const auto due = start + std::chrono::microseconds(sent * 1'000'000 / rate_);
            std::this_thread::sleep_until(due);
        }
        CloseHandle(h);
    }
    std::wstring path_;
    size_t rate_;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> written_{0};
    std::thread thread_;
};

class KernelFiguresTest : public PerformanceTabFixture {
protected:
    bool Start() {
        if (!PerformanceTabFixture::Start()) return false;
        SetForegroundWindow(main_);
        WaitUntilIdle(main_);
        return true;
    }

    // The shown statistics box (a static of the page whose text names `item`).
    HWND ShownBox(const std::wstring& item) {
        for (HWND w : Descendants(page_))
            if (GetParent(w) == page_ && ClassName(w) == L"Static" && IsVisible(w) &&
                WindowText(w).rfind(item + L" ", 0) == 0)
                return w;
        return nullptr;
    }

};

// Runs alone: it measures disk rates, which other work on the machine's disk would disturb.
TEST_F(KernelFiguresTest, BusyDiskRowFollowsTheKernelCounters) {
    if (!UnderWine()) GTEST_SKIP() << "the kernel's counters are read under Wine only";
    ASSERT_FALSE(ReadUnix("/proc/diskstats").empty());
    ASSERT_TRUE(Start());
    // One row per block device under the prefix's drives: this machine's C: lies on one.
    ASSERT_EQ(Eventually([&] { return CellText(list_, 2, 0); }, std::wstring(L"磁盘 0")), L"磁盘 0");

    // Which device is C:'s, as the kernel sees it: the one whose counters a write to C: moves.
    const std::wstring file = dir_.File(L"busy.bin");
    std::vector<BlockDeviceStats> before = ParseDiskStats(ReadUnix("/proc/diskstats"));
    DiskWriter writer(file, 40u << 20);  // 40 MB/s
    writer.Start();
    ASSERT_TRUE(WaitFor([&] { return writer.written() >= (64u << 20); }, Millis(20000))) << "the file cannot be written";
    const std::vector<BlockDeviceStats> during = ParseDiskStats(ReadUnix("/proc/diskstats"));
    const BlockDeviceStats* device = MostWritten(before, during);
    ASSERT_TRUE(device) << "no disk counted the writes";
    const std::string name = device->name;
    const std::string model = [&] {
        std::string m = ReadUnix("/sys/block/" + name + "/device/model");
        while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
        return m;
    }();
    int row = -1;
    for (int r = 2; r < ListRowCount(list_) && CellText(list_, r, 0).rfind(L"磁盘 ", 0) == 0; ++r)
        if (CellText(list_, r, 2) == Widen(model.empty() ? name : model)) row = r;
    ASSERT_GE(row, 2) << "no disk row for " << name;

    // Choosing the row only sets the scene; the action under test is the writing.
    ASSERT_TRUE(SelectRow(list_, row));
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = ShownBox(L"活动时间")) != nullptr; })) << "no disk statistics box";

    // The write rate of every tick against the kernel's counters over the same ticks: the box's
    // text changes right after a tick, when the counters are read again.
    struct Tick {
        std::chrono::steady_clock::time_point at;
        uint64_t sectors;
        uint64_t ioMs;
        double shown;     // write rate, bytes per second
        double active;    // the row's active time, percent
        double response;  // milliseconds
    };
    std::vector<Tick> ticks;
    std::wstring text = WindowText(box);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ticks.size() < 8 && std::chrono::steady_clock::now() < deadline) {
        std::wstring now;
        if (!WaitFor([&] { return (now = WindowText(box)) != text; }, Millis(3000), Millis(20))) continue;
        text = now;
        const std::vector<BlockDeviceStats> stats = ParseDiskStats(ReadUnix("/proc/diskstats"));
        const BlockDeviceStats* d = FindBlockDevice(stats, name);
        ASSERT_TRUE(d);
        ticks.push_back({std::chrono::steady_clock::now(), d->sectorsWritten, d->ioMs,
                         SpeedOf(BoxValue(text, L"写入速度")), std::wcstod(CellText(list_, row, 1).c_str(), nullptr),
                         std::wcstod(BoxValue(text, L"平均响应时间").c_str(), nullptr)});
    }
    Screenshot(L"disk_busy.png");
    const std::wstring scale = WindowText(GetDlgItem(page_, kScale2Id));
    writer.Stop();
    ASSERT_GE(ticks.size(), 6u) << "too few ticks seen";

    // Leave out the first tick (its interval began before the first reading).
    double shown = 0, active = 0, response = 0;
    for (size_t i = 1; i < ticks.size(); ++i) {
        ASSERT_GE(ticks[i].shown, 0) << Narrow(text);
        shown += ticks[i].shown;
        active += ticks[i].active;
        response = std::max(response, ticks[i].response);
    }
    shown /= static_cast<double>(ticks.size() - 1);
    active /= static_cast<double>(ticks.size() - 1);
    const double seconds = std::chrono::duration<double>(ticks.back().at - ticks.front().at).count();
    const double kernel = static_cast<double>(ticks.back().sectors - ticks.front().sectors) * 512.0 / seconds;
    RecordProperty("veyra_write_bytes_per_s", std::to_string(shown));
    RecordProperty("kernel_write_bytes_per_s", std::to_string(kernel));
    std::printf("write rate over %.1f s: Veyra %.2f MB/s, kernel %.2f MB/s (%+.1f %%)\n", seconds, shown / 1048576.0,
                kernel / 1048576.0, (shown / kernel - 1) * 100);
    EXPECT_GT(kernel, 8.0 * 1048576) << "the disk was not kept busy";
    EXPECT_NEAR(shown, kernel, kernel * 0.10);

    // The active time is the kernel's time with transfers in progress over the same ticks (it
    // counts in whole jiffies, so a fast disk at this rate is busy for a few percent only).
    const double kernelActive = static_cast<double>(ticks.back().ioMs - ticks.front().ioMs) / (seconds * 10.0);
    std::printf("active time: Veyra %.2f %%, kernel %.2f %%; longest response %.1f ms\n", active, kernelActive,
                response);
    EXPECT_NEAR(active, kernelActive, std::max(2.0, kernelActive * 0.15));
    EXPECT_GT(response, 0.0) << "no tick showed a response time while writing";
    // The transfer graph's scale left the first rung.
    EXPECT_NE(scale, L"100 KB/s");
    const double activePercent = std::wcstod(BoxValue(text, L"活动时间").c_str(), nullptr);
    EXPECT_GE(activePercent, 0.0) << Narrow(text);
    EXPECT_LE(activePercent, 100.0) << Narrow(text);

    // The description: the device's capacity, and a formatted size that fits in it (a file
    // system counted once however many drive letters lie on it).
    uint64_t sectors = 0;
    std::sscanf(ReadUnix("/sys/block/" + name + "/size").c_str(), "%llu", reinterpret_cast<unsigned long long*>(&sectors));
    const double capacityMb = MegabytesOf(BoxValue(text, L"容量:"));
    const double formattedMb = MegabytesOf(BoxValue(text, L"已格式化:"));
    EXPECT_NEAR(capacityMb, static_cast<double>(sectors * 512 >> 20), static_cast<double>(sectors * 512 >> 20) * 0.001)
        << Narrow(text);
    EXPECT_GT(formattedMb, 0) << Narrow(text);
    EXPECT_LE(formattedMb, capacityMb) << Narrow(text);
    ULARGE_INTEGER total{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(L"C:\\", nullptr, &total, nullptr));
    EXPECT_GE(formattedMb, static_cast<double>(total.QuadPart >> 20) / 1024.0 * 1023.0) << Narrow(text);
    EXPECT_EQ(BoxValue(text, L"系统磁盘:"), L"Yes") << Narrow(text);
}


// The memory statistics and the composition bar against /proc/meminfo, read right after a tick.
// Pages are made dirty first (a file written and not flushed), so the modified part has a size.
TEST_F(KernelFiguresTest, MemoryPartsAddUpAsTheKernelCountsThem) {
    if (!UnderWine()) GTEST_SKIP() << "the kernel's memory figures are read under Wine only";
    ASSERT_TRUE(ParseMeminfo(ReadUnix("/proc/meminfo")));
    ASSERT_TRUE(Start());
    ASSERT_TRUE(SelectRow(list_, 1));
    HWND box = nullptr, bar = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = ShownBox(L"使用中")) != nullptr; })) << "no memory statistics box";
    ASSERT_TRUE(WaitFor([&] { return (bar = ShownStatic(48)) != nullptr; })) << "no composition bar shown";

    // 512 MB written without a flush stay dirty for a while (the kernel writes them back within
    // half a minute, or sooner when they pass its limit).
    const std::wstring file = dir_.File(L"dirty.bin");
    {
        HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        std::vector<char> block(4u << 20, 'd');
        for (int i = 0; i < 128; ++i) {
            DWORD n = 0;
            ASSERT_TRUE(WriteFile(h, block.data(), static_cast<DWORD>(block.size()), &n, nullptr));
        }
        CloseHandle(h);
    }

    // A tick, then the kernel's figures at once.
    std::wstring text = WindowText(box);
    ASSERT_TRUE(WaitFor([&] { return WindowText(box) != text; }, Millis(5000)));
    ASSERT_TRUE(WaitFor([&] { return WindowText(box) != text; }, Millis(5000), Millis(20)));
    text = WindowText(box);
    const std::optional<KernelMemory> m = ParseMeminfo(ReadUnix("/proc/meminfo"));
    ASSERT_TRUE(m);
    Screenshot(L"memory_bar.png");
    const double mb = 1048576.0;
    const double modified = static_cast<double>(m->dirty + m->writeback) / mb;
    const double cached = static_cast<double>(m->buffers + m->cached - m->shared) / mb;
    const double free = static_cast<double>(m->free) / mb;
    const double total = static_cast<double>(m->total) / mb;
    const double inUse = total - free - cached;
    std::printf("meminfo: total %.0f MB, in use %.0f, modified %.0f, standby %.0f, free %.0f\n", total, inUse,
                modified, cached - modified, free);
    std::printf("Veyra: %s\n", Narrow(text).c_str());
    // The figures move between the two readings and are shown to a tenth of a gigabyte.
    const double slack = std::max(160.0, total * 0.02);
    EXPECT_NEAR(MegabytesOf(BoxValue(text, L"使用中")), inUse, slack) << Narrow(text);
    EXPECT_NEAR(MegabytesOf(BoxValue(text, L"已缓存")), cached, slack) << Narrow(text);
    EXPECT_NEAR(MegabytesOf(BoxValue(text, L"可用")), free + cached - modified, slack) << Narrow(text);
    // In use, cached and free make the total, as on Windows.
    EXPECT_NEAR(MegabytesOf(BoxValue(text, L"使用中")) + MegabytesOf(BoxValue(text, L"已缓存")) + free, total, slack)
        << Narrow(text);

    // The commit figure is the commit charge now, not its peak.
    PERFORMANCE_INFORMATION perf{};
    ASSERT_TRUE(GetPerformanceInfo(&perf, sizeof perf));
    const double page = static_cast<double>(perf.PageSize) / mb;
    const std::wstring commit = BoxValue(text, L"已提交");
    const double limit = static_cast<double>(perf.CommitLimit) * page;
    double committed = std::wcstod(commit.c_str(), nullptr);
    if (limit >= 1024) committed *= 1024;
    std::printf("commit: now %.0f MB, peak %.0f MB, shown %s\n", static_cast<double>(perf.CommitTotal) * page,
                static_cast<double>(perf.CommitPeak) * page, Narrow(commit).c_str());
    EXPECT_NEAR(committed, static_cast<double>(perf.CommitTotal) * page, slack) << Narrow(commit);

    // The bar: reserved, in use, modified, standby and free, each as wide as its share of the
    // installed memory.
    ULONGLONG installedKb = 0;
    ASSERT_TRUE(GetPhysicallyInstalledSystemMemory(&installedKb));
    const double installed = static_cast<double>(installedKb) / 1024.0;
    const veyra::GraphColors& c = settings_.graphColors[veyra::kGraphMemory];
    const veyra::MemCompColors parts = veyra::MemCompPartColors(c.background, c.fillA);
    const RECT r = WindowRect(bar);
    const int width = r.right - r.left;
    const std::vector<uint32_t> row = ScreenPixels(RECT{r.left, (r.top + r.bottom) / 2, r.right, (r.top + r.bottom) / 2 + 1});
    ASSERT_EQ(static_cast<int>(row.size()), width);
    auto pixels = [&](uint32_t rgb) {
        const uint32_t screen = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
        return static_cast<double>(std::count(row.begin() + 1, row.end() - 1, screen));
    };
    const struct {
        const char* name;
        uint32_t color;
        double megabytes;
    } expected[] = {
        {"reserved", parts.reserved, installed - total},
        {"in use", parts.inUse, inUse},
        {"modified", parts.modified, modified},
        {"standby", parts.standby, cached - modified},
        {"free", c.background, free},
    };
    for (const auto& e : expected) {
        const double want = e.megabytes / installed * width;
        EXPECT_NEAR(pixels(e.color), want, 3 + slack / installed * width) << e.name;
        if (e.megabytes / installed * width >= 4) {
            EXPECT_GE(pixels(e.color), 2) << e.name << " has no pixels";
        }
    }
    DeleteFileW(file.c_str());
}

}  // namespace
}  // namespace veyra::ui
