// The hardware descriptions of the Performance tab as Wine's machine gives them: the processor
// brand from the registry, the memory facts from the firmware table (Wine's has no memory
// devices), the letters and words of disk 0 (C: lies on its partition 1) and an adapter's
// addresses. The statistics boxes are painted, not readable from outside: what the rows and page
// controls show is checked here, the boxes themselves in the pictures each step saves.

#include <gtest/gtest.h>

#include <winsock2.h>
#include <iphlpapi.h>
#include <winioctl.h>

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "driver.h"
#include "performance_fixture.h"
#include "views/performance/hardware_facts.h"

namespace veyra::ui {
namespace {

// Wine has no disk enumeration of its own: the test registers disk 0 as Windows would.
constexpr wchar_t kDiskInstance[] = L"SCSI\\Disk&Ven_Veyra&Prod_Hardware_Disk\\4&1&0&000000";
constexpr wchar_t kDiskFriendlyName[] = L"Veyra Hardware Disk";

// The brand string the way the program must accept it.
std::wstring RegistryProcessorName() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return {};
    uint8_t data[100] = {};
    DWORD size = sizeof data, type = 0;
    std::wstring name;
    if (RegQueryValueExW(key, L"ProcessorNameString", nullptr, &type, data, &size) == ERROR_SUCCESS)
        name = veyra::RegistryStringValue(type, data, size, sizeof data).value_or(L"");
    RegCloseKey(key);
    return name;
}

// The memory devices of the firmware table as this machine reports it.
veyra::MemoryModules FirmwareMemory() {
    const UINT size = GetSystemFirmwareTable(0x52534D42, 0, nullptr, 0);  // 'RSMB'
    if (size == 0) return {};
    std::vector<uint8_t> raw(size);
    const UINT got = GetSystemFirmwareTable(0x52534D42, 0, raw.data(), size);
    auto buffer = std::make_unique<veyra::SmbiosBuffer>();
    if (got == 0 || !veyra::StoreRawFirmwareTable(raw.data(), got, *buffer)) return {};
    return veyra::WalkMemoryDevices(buffer->data.data(), buffer->data.size());
}

int LogicalProcessorCount() {
    DWORD bytes = 0;
    GetLogicalProcessorInformation(nullptr, &bytes);
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> info(
        bytes / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION) + 1);
    bytes = static_cast<DWORD>(info.size() * sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    if (!GetLogicalProcessorInformation(info.data(), &bytes)) return 0;
    int count = 0;
    for (size_t i = 0; i < bytes / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION); ++i)
        if (info[i].Relationship == RelationProcessorCore)
            count += __builtin_popcountll(static_cast<unsigned long long>(info[i].ProcessorMask));
    return count;
}

// Which disk C: lies on, asked the way the page asks it; the error code when the system does not
// say (Wine answers through its mount manager, which runs in a service process of its own).
struct DriveDisk {
    bool known = false;
    DWORD disk = 0;
    DWORD error = 0;
};
DriveDisk DiskOfDriveC() {
    DriveDisk out;
    HANDLE volume = CreateFileW(L"\\\\.\\C:", 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (volume == INVALID_HANDLE_VALUE) {
        out.error = GetLastError();
        return out;
    }
    STORAGE_DEVICE_NUMBER number{};
    DWORD bytes = 0;
    out.known = DeviceIoControl(volume, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number,
                                sizeof number, &bytes, nullptr) &&
                bytes >= sizeof number;
    out.error = out.known ? 0 : GetLastError();
    out.disk = number.DeviceNumber;
    CloseHandle(volume);
    return out;
}

// Descriptions of the Ethernet and wireless adapters and whether each has an IPv4 address.
struct Adapter {
    std::wstring description;
    bool hasIpv4 = false;
};
std::vector<Adapter> Adapters() {
    std::vector<Adapter> out;
    ULONG size = 32768;
    std::vector<BYTE> buffer(size);
    auto* first = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
    if (GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_INCLUDE_PREFIX, nullptr, first, &size) != NO_ERROR)
        return out;
    for (auto* a = first; a; a = a->Next) {
        if (a->IfType != IF_TYPE_ETHERNET_CSMACD && a->IfType != IF_TYPE_IEEE80211) continue;
        Adapter adapter{a->Description ? a->Description : L""};
        for (auto* u = a->FirstUnicastAddress; u; u = u->Next)
            if (u->Address.lpSockaddr && u->Address.lpSockaddr->sa_family == AF_INET)
                adapter.hasIpv4 = true;
        out.push_back(adapter);
    }
    return out;
}

// The x, in list client pixels, of the rightmost pixel of a row's title line (10 to 30 pixels
// below the row's top) that differs from the list's background; -1 when none does.
int TitleRightEdge(HWND list, int row) {
    const auto rect = ListRowRect(list, row);
    if (!rect) return -1;
    // The row's own bounds are its one-pixel column; the owner-drawn row spans the client.
    const int width = ClientRect(list).right - rect->left, top = rect->top + 10, height = 20;
    POINT origin{rect->left, top};
    ClientToScreen(list, &origin);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    const COLORREF background = GetPixel(memory, 4, 0);
    int right = -1;
    for (int x = width - 1; x >= 0 && right < 0; --x)
        for (int y = 0; y < height; ++y)
            if (GetPixel(memory, x, y) != background) {
                right = x;
                break;
            }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return right;
}

class HardwareDescriptionsTest : public PerformanceTabFixture {
protected:
    void SetUp() override { RegisterDisk(kDiskInstance, kDiskFriendlyName); }

    // Selects a row and waits until the page shows it and a tick has repainted it.
    void Show(int row) {
        ASSERT_TRUE(SelectRow(list_, row));
        const std::wstring title = CellText(list_, row, 0);
        EXPECT_EQ(Eventually([&] { return WindowText(GetDlgItem(page_, kTitleId)); }, title),
                  title);
        const std::wstring before = CellText(list_, 0, 1);
        WaitFor([&] { return CellText(list_, 0, 1) != before; }, Millis(3000));
        WaitUntilIdle(main_);
    }
};

TEST_F(HardwareDescriptionsTest, BoxesDescribeWhatTheMachineReports) {
    ASSERT_TRUE(Start());
    const std::vector<Adapter> adapters = Adapters();
    // Under Wine the disk rows are the kernel's devices under the prefix's drives: one or more.
    ASSERT_TRUE(WaitFor([&] { return ListRowCount(list_) >= 3 + static_cast<int>(adapters.size()); }));
    int disks = 0;
    while (CellText(list_, 2 + disks, 0) == L"磁盘 " + std::to_wstring(disks)) ++disks;
    ASSERT_GE(disks, 1);
    const int firstAdapter = 2 + disks;
    const int rows = firstAdapter + static_cast<int>(adapters.size());
    ASSERT_EQ(Eventually([&] { return ListRowCount(list_); }, rows), rows);

    // Processor: the brand from the registry on the row and beside the title. The box shows the
    // logical processors and caches Wine passes on from the host.
    const std::wstring brand = RegistryProcessorName();
    EXPECT_EQ(CellText(list_, 0, 2), brand);
    EXPECT_EQ(WindowText(GetDlgItem(page_, kDescriptionId)), brand);
    std::printf("expected in the processor box: %d logical processors\n", LogicalProcessorCount());
    Show(0);
    Screenshot(L"cpu_details.png");

    // Memory: the type on the row comes from the firmware table; Wine's table has no memory
    // devices, so the type is empty there and the box reads "0 MHz", "0 of 0".
    const veyra::MemoryModules firmware = FirmwareMemory();
    const std::wstring memoryRow = CellText(list_, 1, 2);
    ASSERT_GE(memoryRow.size(), 3u);
    const std::wstring expectedTail = L"GB " + firmware.memoryTypeText;
    EXPECT_EQ(memoryRow.substr(memoryRow.size() - expectedTail.size()), expectedTail)
        << Narrow(memoryRow);
    std::printf("expected in the memory box: %d MHz, %d of %d, form factor '%s'\n",
                firmware.speedMhz, firmware.slotsUsed, firmware.slotsTotal,
                Narrow(firmware.formFactorText).c_str());
    Show(1);
    Screenshot(L"memory_details.png");

    // Disk 0 holds C: on its first partition: the row's title carries " C:" and the box says it
    // is the system disk. The title is painted, so its length is measured against the first
    // adapter's "以太网", about as wide as "磁盘 0" alone; the letters add some 30 pixels. They
    // come from a worker that opens every drive, which on a loaded machine can take a while.
    // When the system itself does not tell which disk C: is on, the page has no letters to show:
    // that is checked on a machine that tells.
    // Asked on a thread of its own: a mount manager that does not answer must not hold the test.
    // The answer is shared with the thread, which may outlive the wait.
    struct Asked {
        std::mutex lock;
        std::condition_variable done;
        std::optional<DriveDisk> answer;
    };
    auto asked = std::make_shared<Asked>();
    std::thread([asked] {
        const DriveDisk d = DiskOfDriveC();
        std::lock_guard hold(asked->lock);
        asked->answer = d;
        asked->done.notify_all();
    }).detach();
    DriveDisk driveC;
    {
        std::unique_lock hold(asked->lock);
        if (asked->done.wait_for(hold, std::chrono::seconds(30), [&] { return asked->answer.has_value(); }))
            driveC = *asked->answer;
        else
            driveC.error = WAIT_TIMEOUT;
    }
    if (!driveC.known || driveC.disk != 0)
        std::printf("not checked: the disk of C: is %s (error %lu)\n",
                    driveC.known ? "not disk 0" : "unknown",
                    static_cast<unsigned long>(driveC.error));
    if (!adapters.empty() && driveC.known && driveC.disk == 0) {
        SetForegroundWindow(main_);
        WaitUntilIdle(main_);
        const bool lettered =
            WaitFor([&] { return TitleRightEdge(list_, 2) >= TitleRightEdge(list_, firstAdapter) + 15; },
                    Millis(30000));
        if (!lettered) Screenshot(L"disk_title_without_letters.png");
        EXPECT_TRUE(lettered) << "disk title ends at " << TitleRightEdge(list_, 2)
                              << ", adapter title at " << TitleRightEdge(list_, firstAdapter);
    }
    Show(2);
    // Under Wine the row is the kernel's device under C:, not the disk registered by hand.
    EXPECT_TRUE(IsKernelDiskName(WindowText(GetDlgItem(page_, kDescriptionId))))
        << Narrow(WindowText(GetDlgItem(page_, kDescriptionId)));
    Screenshot(L"performance_disk_details.png");

    // Adapters: each with its addresses.
    bool shownWithIpv4 = false;
    for (size_t i = 0; i < adapters.size(); ++i) {
        const int row = firstAdapter + static_cast<int>(i);
        EXPECT_EQ(CellText(list_, row, 2), adapters[i].description) << row;
        if (shownWithIpv4 || !adapters[i].hasIpv4) continue;
        Show(row);
        Screenshot(L"adapter_details.png");
        shownWithIpv4 = true;
    }
    EXPECT_TRUE(shownWithIpv4 || adapters.empty()) << "no adapter with an IPv4 address to show";
}

}  // namespace
}  // namespace veyra::ui
