// The hardware facts of the Performance tab's description blocks, reduced to
// what can be decided without the system: the processor topology and cache
// texts, the firmware's memory devices (SMBIOS), disk sizes and letters, the
// page-file drive, and the value texts of the four description blocks.
// Pure C++: no Windows headers.
//
// Everything that arrives here from the registry, the firmware or WMI is
// outside input: lengths are checked against the bytes actually present.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veyra {

// ---- processor -----------------------------------------------------------------------

// One record of the system's logical processor information, reduced to what
// the description needs. `relationship` uses the system's numbering.
struct ProcessorRecord {
    enum Relationship : int { kCore = 0, kNumaNode = 1, kCache = 2, kPackage = 3 };
    int relationship = kCore;
    uint64_t processorMask = 0;   // kCore: one bit per logical processor
    uint8_t cacheLevel = 0;       // kCache: 1, 2 or 3
    uint32_t cacheSizeBytes = 0;  // kCache
};

struct ProcessorTopology {
    int32_t numaNodeCount = 0;
    int32_t socketCount = 0;
    int32_t coreCount = 0;
    int32_t logicalProcessorCount = 0;
    std::wstring l1CacheText, l2CacheText, l3CacheText;
};

// Counts cores, nodes and sockets and sums the caches. A level's text is the
// last record's size of that level times the number of its records, so the
// separate instruction and data caches of level 1 both count.
ProcessorTopology SummariseProcessorRecords(const std::vector<ProcessorRecord>& records);

// The rated clock as the description shows it: "3.40 GHz" above 1000 MHz,
// otherwise "800.00 MHz".
std::wstring RatedClockText(uint32_t mhz);

// Registry value types as the system numbers them.
inline constexpr uint32_t kRegistryString = 1;
inline constexpr uint32_t kRegistryExpandString = 2;

// A registry string value from its raw bytes (UTF-16LE): accepted only for a
// string type, at most `maxBytes` long, of even size and with a NUL inside
// the stored bytes; the text runs to that NUL.
std::optional<std::wstring> RegistryStringValue(uint32_t type, const uint8_t* data, size_t size,
                                                size_t maxBytes);

// ---- firmware memory devices (SMBIOS) ------------------------------------------------------

inline constexpr size_t kSmbiosCapacity = 64000;

// The raw firmware table as read, zero-filled behind the structures.
struct SmbiosBuffer {
    uint8_t majorVersion = 0;
    uint8_t minorVersion = 0;
    uint32_t dataLength = 0;  // as the source stated it (may exceed the capacity)
    std::array<uint8_t, kSmbiosCapacity> data{};
};

// Stores a table of `size` bytes: the length is kept, the bytes only when
// they fit (at most 63999). Returns false for a table that does not fit.
bool StoreSmbiosTable(uint8_t major, uint8_t minor, const uint8_t* table, size_t size,
                      SmbiosBuffer& buffer);

// The same from the system firmware-table call's result: an 8-byte header
// (calling method, major, minor, DMI revision, 32-bit length) and the
// structures. A stated length beyond the bytes returned is cut to them.
bool StoreRawFirmwareTable(const uint8_t* raw, size_t size, SmbiosBuffer& buffer);

const wchar_t* MemoryTypeName(uint8_t type);
const wchar_t* FormFactorName(uint8_t formFactor);

struct MemoryModules {
    std::wstring memoryTypeText;  // the last known type, empty when none
    int32_t slotsUsed = 0;        // devices with a module in them (a size other than 0)
    int32_t slotsTotal = 0;       // every memory device
    int32_t speedMhz = 0;         // the last non-zero speed
    std::wstring formFactorText;  // the last device's, "Unknown" included
};

// Walks the structures in `data` and collects the memory devices (type 17).
// Whatever the bytes hold, nothing outside [data, data + size) is read and
// the walk ends: a structure whose formatted area or string set runs past the
// end stops it, and every step moves forward.
MemoryModules WalkMemoryDevices(const uint8_t* data, size_t size);

// ---- disks -------------------------------------------------------------------------------

// Capacity of a disk of `diskSizeBytes`: whole megabytes as "%0.1f MB", or
// "%0.1f GB" above 1024 MB.
std::wstring DiskCapacityText(uint64_t diskSizeBytes);

// Megabytes of one formatted volume.
double VolumeMegabytes(uint32_t bytesPerSector, uint32_t sectorsPerCluster, uint64_t totalClusters);

// The formatted size of a disk's volumes: "-" below 1 MB, "%0.1f MB" below
// 1025 MB, "%0.1f GB" from there on.
std::wstring FormattedSizeText(double megabytes);

// The drive letters of a volumes text (" C: D:"): the character before each
// colon from the second character on.
std::vector<wchar_t> VolumeLetters(const std::wstring& volumes);

// The drive letters of one disk, slot = partition number; partitions outside
// 1..25 are ignored. Gives " C: D:" in partition order, a single blank when
// no letter was found.
class VolumeSlots {
public:
    void Add(uint32_t partition, wchar_t letter);
    std::wstring Text() const;
    bool Empty() const;

private:
    std::array<wchar_t, 26> slots_{};
};

// The page-file drive from the registry's list of page files (REG_MULTI_SZ,
// UTF-16LE bytes): the character before the first colon of the first entry,
// upper-cased; 0 when there is none.
wchar_t PageFileLetter(const uint8_t* data, size_t size);

// "\nYes\nNo"-style words appended to a disk's description: system disk and
// page file, each "Yes" when the volumes text holds that letter.
std::wstring DiskFlagWords(const std::wstring& volumes, wchar_t systemLetter,
                           wchar_t pageFileLetter);

// One drive letter on one disk, from a Win32_LogicalDiskToPartition object.
struct DriveOnDisk {
    std::wstring drive;  // "C:"
    int32_t disk = 0;
    friend bool operator==(const DriveOnDisk&, const DriveOnDisk&) = default;
};

// The drive is the last four characters of `dependent` without the double
// quotes; the disk is the number between the first '#' of `antecedent` and
// the next comma. Anything that does not read as a letter with a colon and a
// decimal number gives nothing.
std::optional<DriveOnDisk> ParseDiskPartitionLink(const std::wstring& dependent,
                                                  const std::wstring& antecedent);

// Adds " X:" to a volumes text that does not hold the drive yet (a single
// blank becomes " X:"). Returns whether it was added.
bool AddVolume(std::wstring& volumes, const std::wstring& drive);

// ---- description value texts ----------------------------------------------------------------

std::wstring ProcessorDescriptionValue(uint32_t ratedMhz, const ProcessorTopology& topology);

// Hardware-reserved memory in megabytes: installed minus visible memory, never
// below zero (a machine that cannot tell the installed size reports the
// visible size rounded down to kilobytes).
double HardwareReservedMegabytes(uint64_t installedKb, uint64_t totalPhysicalBytes);

std::wstring MemoryDescriptionValue(const MemoryModules& modules, double reservedMegabytes);

// Friendly name, connection type, then the IPv4 and IPv6 addresses, each
// address followed by two blanks.
std::wstring AdapterDescriptionValue(const std::wstring& friendlyName, const std::wstring& typeName,
                                     const std::vector<std::wstring>& ipv4,
                                     const std::vector<std::wstring>& ipv6);

}  // namespace veyra
