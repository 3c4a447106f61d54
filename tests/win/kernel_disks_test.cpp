// The disks of the prefix as the kernel counts them, read the way the Performance tab reads them
// under Wine: the device under C:, its letters and size, and counters that a write moves.

#include "views/performance/kernel_disks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Wine's ntdll exports this function and that of Windows does not, so the lookup tells the two
// apart without calling it.
bool UnderWine() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Both results are compared with UnderWine, so one test covers both systems: disks and a readable
// /proc under Wine, neither on Windows.
TEST(KernelDisks, NothingOpensOnWindows) {
    veyra::KernelDisks disks;
    EXPECT_EQ(!disks.Find().empty(), UnderWine());
    veyra::UnixTextFile file;
    EXPECT_EQ(file.Open("/proc/meminfo"), UnderWine());
}

TEST(KernelDisks, TheDiskOfDriveCWithItsLettersAndSize) {
    if (!UnderWine()) GTEST_SKIP() << "not under Wine";
    veyra::KernelDisks disks;
    const std::vector<veyra::KernelDisk>& found = disks.Find();
    ASSERT_FALSE(found.empty());
    int withC = 0;
    // Gathers the volumes of the disks only for the message of the last check.
    std::wstring all;
    for (const veyra::KernelDisk& d : found) {
        all += d.volumes + L";";
        EXPECT_FALSE(d.name.empty());
        EXPECT_GT(d.sizeBytes, 0u) << d.name;
        EXPECT_FALSE(d.filesystemLetters.empty()) << d.name;
        if (d.volumes.find(L" C:") != std::wstring::npos) ++withC;
        // The formatted size fits in the device: each file system counts once.
        const std::wstring value = veyra::KernelDiskValue(d);
        double capacity = 0, formatted = 0;
        wchar_t unit1[8] = {}, unit2[8] = {};
        // Four conversions mean that both lines of the value held a number and a unit. %2ls stores
        // at most two characters and a terminator, which fits the buffers of 8.
        ASSERT_EQ(swscanf(value.c_str(), L"%lf %2ls\n%lf %2ls", &capacity, unit1, &formatted, unit2), 4)
            << d.name;
        // Brings GB down to MB so that the numbers compare: 1.5 GB against 900 MB becomes 1536
        // against 900. Another unit is left as it stands.
        if (std::wstring(unit1) == L"GB") capacity *= 1024;
        if (std::wstring(unit2) == L"GB") formatted *= 1024;
        EXPECT_LE(formatted, capacity) << d.name;
    }
    EXPECT_EQ(withC, 1) << "C: on exactly one disk: " << std::string(all.begin(), all.end());
}

TEST(KernelDisks, AWriteMovesTheCountersOfTheDiskOfItsDrive) {
    if (!UnderWine()) GTEST_SKIP() << "not under Wine";
    veyra::KernelDisks disks;
    const std::vector<veyra::KernelDisk>& found = disks.Find();
    // Stays -1 when no disk carries C:, and the assertion below then stops the test before the
    // index is used.
    int32_t c = -1;
    for (size_t i = 0; i < found.size(); ++i)
        if (found[i].volumes.find(L" C:") != std::wstring::npos) c = static_cast<int32_t>(i);
    ASSERT_GE(c, 0);
    // Counters are read right after a Refresh, here and after the write, so the difference covers
    // the write in between.
    disks.Refresh();
    const veyra::DiskCounters before = disks.Counters(c);

    wchar_t dir[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, dir), 0u);
    const std::wstring path = std::wstring(dir) + L"veyra-kernel-disks.bin";
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // 8u << 20 is 8,388,608 bytes, the least by which bytesWritten has to grow. Other programs may
    // write to the same disk meanwhile, so the checks set lower bounds and no exact figures.
    std::vector<char> block(8u << 20, 'k');
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, block.data(), static_cast<DWORD>(block.size()), &n, nullptr));
    // Without the flush the data could still sit in the cache at the second Refresh, and the
    // counters of the device would not have moved yet.
    EXPECT_TRUE(FlushFileBuffers(h));
    CloseHandle(h);
    DeleteFileW(path.c_str());

    disks.Refresh();
    const veyra::DiskCounters after = disks.Counters(c);
    EXPECT_GE(after.bytesWritten, before.bytesWritten + block.size());
    EXPECT_GT(after.writeCount, before.writeCount);
    EXPECT_GT(after.queryTime, before.queryTime);
    EXPECT_EQ(disks.Counters(static_cast<int32_t>(found.size())).queryTime, 0u);  // no such disk
}

}  // namespace
