/*
 * Maps the drive letters of a Wine prefix to Linux block devices and serves those devices'
 * counters. Find follows each fixed drive from its letter to its Unix path, the mount holding that
 * path and the disk under the mount. Refresh then takes a new snapshot through the handle Find
 * left open, and Counters answers from that snapshot without reading anything. Find must therefore
 * run first and Refresh before each round of Counters; Find and Refresh both overwrite the same
 * text and device list.
 */
#include "views/performance/kernel_disks.h"

#include "views/performance/hardware_facts.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace veyra {

namespace {

using WineDosFileNameFn = LPWSTR(CDECL*)(LPCSTR);
using WineUnixFileNameFn = LPSTR(CDECL*)(LPCWSTR);

// Null on Windows, so callers must test the result before calling it.
template <typename Fn>
Fn WineExport(const char* name) {
    // Only Wine's kernel32 has these.
    return reinterpret_cast<Fn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), name)));
}

constexpr size_t kMaxTextBytes = 1u << 20;  // beyond that it is not the file it should be

// Both branches count in 100-ns units; without a usable performance counter the millisecond tick
// count is scaled by 10000.
uint64_t ClockNow100ns() {
    LARGE_INTEGER count{}, frequency{};
    if (!::QueryPerformanceCounter(&count) || !::QueryPerformanceFrequency(&frequency) ||
        frequency.QuadPart <= 0 || count.QuadPart < 0)
        return ::GetTickCount64() * 10000;
    const auto c = static_cast<uint64_t>(count.QuadPart);
    const auto f = static_cast<uint64_t>(frequency.QuadPart);
    // Whole seconds and the rest are scaled apart, because count times 10,000,000 would overflow
    // 64 bits after about 51 hours at 10 MHz. A count of 25 at frequency 10 gives 20,000,000 +
    // 5,000,000, which is 2.5 seconds.
    return c / f * 10'000'000 + c % f * 10'000'000 / f;
}

// Files under /sys end in a line break, which would otherwise end up in the model text.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r' || text.back() == '\t'))
        text.pop_back();
    size_t first = 0;
    while (first < text.size() && text[first] == ' ') ++first;
    return text.substr(first);
}

std::wstring WidenAscii(const std::string& text) {
    std::wstring out;
    // The cast matters where char is signed: a byte such as 0xC3 would be negative and pass for
    // ASCII. A character of several UTF-8 bytes becomes one "?" per byte.
    for (char c : text) out.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<wchar_t>(c) : L'?');
    return out;
}

}  // namespace

bool UnixTextFile::Open(const char* unixPath) {
    // An open object ignores the path, so one object serves one file for its whole life.
    if (file_) return true;
    const auto dosName = WineExport<WineDosFileNameFn>("wine_get_dos_file_name");
    if (!dosName) return false;
    // Wine allocates this path on the process heap. It is freed right after the open attempt,
    // before the result is checked, so neither outcome leaks it.
    LPWSTR path = dosName(unixPath);
    if (!path) return false;
    HANDLE h = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    ::HeapFree(::GetProcessHeap(), 0, path);
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so it is caught before it
    // reaches `file_` and IsOpen stays truthful.
    if (h == INVALID_HANDLE_VALUE) return false;
    file_.reset(h);
    return true;
}

// After a failure `text` may hold part of the file, so only the return value tells whether it can
// be used.
bool UnixTextFile::Read(std::string& text) {
    text.clear();
    if (!file_) return false;
    LARGE_INTEGER start{};
    // Without going back to the start, a second Read would begin at the end of the last one and
    // find nothing new.
    if (!::SetFilePointerEx(file_.get(), start, nullptr, FILE_BEGIN)) return false;
    char chunk[4096];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file_.get(), chunk, sizeof chunk, &got, nullptr)) return false;
        // Reading until nothing more comes is needed because files under /proc report a size of 0.
        if (got == 0) break;
        text.append(chunk, got);
        if (text.size() > kMaxTextBytes) return false;
    }
    return true;
}

std::string UnixPathOfDrive(wchar_t letter) {
    const auto unixName = WineExport<WineUnixFileNameFn>("wine_get_unix_file_name");
    if (!unixName) return {};
    const wchar_t root[] = {letter, L':', L'\\', 0};
    LPSTR path = unixName(root);
    if (!path) return {};
    // Copied before the heap block is given back.
    std::string out = path;
    ::HeapFree(::GetProcessHeap(), 0, path);
    return out;
}

std::string ReadUnixFile(const char* unixPath) {
    UnixTextFile file;
    std::string text;
    if (!file.Open(unixPath) || !file.Read(text)) return {};
    return text;
}

const std::vector<KernelDisk>& KernelDisks::Find() {
    // Cleared first, so each early return below leaves an empty list and Active() false.
    disks_.clear();
    if (!stats_.Open("/proc/diskstats") || !stats_.Read(text_)) return disks_;
    devices_ = ParseDiskStats(text_);
    const std::vector<MountPoint> mounts = ParseMountInfo(ReadUnixFile("/proc/self/mountinfo"));
    if (devices_.empty() || mounts.empty()) return disks_;

    // Letters by the disk under them, and per disk the file systems seen.
    std::map<const BlockDeviceStats*, std::pair<std::wstring, std::vector<std::pair<uint64_t, wchar_t>>>> found;
    const DWORD drives = ::GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(drives & (1u << i))) continue;
        const wchar_t letter = static_cast<wchar_t>(L'A' + i);
        const wchar_t root[] = {letter, L':', L'\\', 0};
        if (::GetDriveTypeW(root) != DRIVE_FIXED) continue;
        const std::string path = UnixPathOfDrive(letter);
        const MountPoint* mount = MountOfPath(mounts, path);
        if (!mount) continue;
        // Partitions are gathered under their disk: with C: on sda1 and D: on sda2 both letters go
        // to sda. The pointer leads into `devices_`, which must not change until the last loop is
        // done, since `found` uses it as key.
        const BlockDeviceStats* disk = WholeDiskOf(devices_, mount->major, mount->minor);
        if (!disk) continue;  // a file system of no block device (overlay, tmpfs)
        auto& [volumes, filesystems] = found[disk];
        volumes += std::wstring{L' ', letter, L':'};
        // Major and minor packed into one key, 8:1 becoming 0x800000001. If C: and D: lie on 8:1
        // and E: on 8:2, the volumes list all three letters but only C and E are kept for the
        // formatted size.
        const uint64_t device = (static_cast<uint64_t>(mount->major) << 32) | mount->minor;
        if (std::none_of(filesystems.begin(), filesystems.end(), [&](const auto& f) { return f.first == device; }))
            filesystems.emplace_back(device, letter);
    }
    for (const BlockDeviceStats& device : devices_) {
        const auto it = found.find(&device);
        if (it == found.end()) continue;
        KernelDisk disk;
        disk.name = device.name;
        disk.volumes = it->second.first;
        for (const auto& f : it->second.second) disk.filesystemLetters.push_back(f.second);
        const std::string base = "/sys/block/" + device.name;
        disk.model = WidenAscii(Trimmed(ReadUnixFile((base + "/device/model").c_str())));
        const std::string size = Trimmed(ReadUnixFile((base + "/size").c_str()));
        uint64_t sectors = 0;
        // The bound keeps the product within 64 bits; unreadable or larger sizes leave the
        // capacity unknown.
        if (std::from_chars(size.data(), size.data() + size.size(), sectors).ec == std::errc() &&
            sectors < UINT64_MAX / 512)
            disk.sizeBytes = sectors * 512;  // the kernel counts 512-byte sectors here too
        disks_.push_back(std::move(disk));
    }
    return disks_;
}

void KernelDisks::Refresh() {
    // Dropped before the read, so a failed read makes Counters return zeros and not the previous
    // tick's readings.
    devices_.clear();
    if (disks_.empty() || !stats_.Read(text_)) return;
    // Taken straight after the read and before parsing, so that the time belongs to the counters.
    clock_ = ClockNow100ns();
    devices_ = ParseDiskStats(text_);
}

DiskCounters KernelDisks::Counters(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= disks_.size()) return {};
    // Looked up by name because the device list is parsed anew each time and also holds devices
    // without drive letters, so an index into `disks_` does not fit it.
    const BlockDeviceStats* d = FindBlockDevice(devices_, disks_[static_cast<size_t>(index)].name);
    return d ? DiskCountersOf(*d, clock_) : DiskCounters{};
}

std::wstring KernelDiskValue(const KernelDisk& disk) {
    // The dash keeps the line filled: an empty one would be dropped by DescriptionLines and the
    // formatted size would move up beside the wrong label.
    std::wstring value = disk.sizeBytes ? DiskCapacityText(disk.sizeBytes) + L"\n" : L"-\n";
    double megabytes = 0;
    for (wchar_t letter : disk.filesystemLetters) {
        const wchar_t root[] = {letter, L':', L'\\', 0};
        ULARGE_INTEGER total{};
        // A file system that does not answer adds nothing to the sum.
        if (::GetDiskFreeSpaceExW(root, nullptr, &total, nullptr))
            megabytes += static_cast<double>(total.QuadPart) / 1048576.0;
    }
    return value + FormattedSizeText(megabytes) + L"\n";
}

}  // namespace veyra
