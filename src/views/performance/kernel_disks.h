// The disks of a Wine prefix as the Linux kernel counts them. Wine lists no
// physical drive and answers no disk performance request, but every drive
// letter of the prefix lies on some block device of the machine: this finds
// those devices from the mounts and the drives' Unix folders, and reads their
// counters from /proc/diskstats through a handle kept open, once per tick.
// On Windows nothing here opens and the disks are asked as usual.
#pragma once

#include "framework/handles.h"
#include "views/performance/kernel_stats.h"

#include <cstdint>
#include <string>
#include <vector>

namespace veyra {

// A /proc or /sys file of the Unix side, read whole through the drive Wine
// maps the Unix root to. The kernel writes such a file anew for every read
// from its start, so the handle can stay open.
class UnixTextFile {
public:
    // False when not under Wine or when the file cannot be opened.
    bool Open(const char* unixPath);
    bool IsOpen() const { return static_cast<bool>(file_); }
    // The file's text now; false when it cannot be read.
    bool Read(std::string& text);

private:
    fw::UniqueHandle file_;
};

// The Unix path of a drive's root ("/home/me/.wine/dosdevices/c:/"); empty
// when not under Wine.
std::string UnixPathOfDrive(wchar_t letter);

// The whole text of a small Unix file read once; empty when it cannot be read.
std::string ReadUnixFile(const char* unixPath);

// One block device that holds drive letters of the prefix.
struct KernelDisk {
    std::string name;       // "sda"
    std::wstring volumes;   // " C: Z:", in letter order
    std::wstring model;     // as the kernel knows it; empty when it does not
    uint64_t sizeBytes = 0;  // the device's capacity; 0 when unknown
    // One letter of each file system of the disk that has one: the formatted
    // size counts each file system once, however many letters it has.
    std::vector<wchar_t> filesystemLetters;
};

class KernelDisks {
public:
    // The disks under Wine, in the order of /proc/diskstats; empty on Windows
    // or when the kernel's files cannot be read. Keeps the counters' file open.
    const std::vector<KernelDisk>& Find();
    bool Active() const { return !disks_.empty(); }
    const std::vector<KernelDisk>& disks() const { return disks_; }

    // Reads the counters of every disk once; the tick's rows then ask Counters.
    void Refresh();
    // The readings of disk `index` (its place in disks()) at the last Refresh;
    // all zero when it was not found.
    DiskCounters Counters(int32_t index) const;

private:
    std::vector<KernelDisk> disks_;
    UnixTextFile stats_;
    std::string text_;
    std::vector<BlockDeviceStats> devices_;
    uint64_t clock_ = 0;
};

// Capacity, formatted size and letters of a disk found in the kernel, in the
// form of the description the disk workers make on Windows.
std::wstring KernelDiskValue(const KernelDisk& disk);

}  // namespace veyra
