/*
 * Reduces raw system data to small structures first and to display text second. Processor records
 * become a ProcessorTopology and firmware bytes a MemoryModules, and the description functions
 * then join their fields into lines. Firmware bytes pass through StoreRawFirmwareTable or
 * StoreSmbiosTable into a zero-filled buffer before WalkMemoryDevices reads them. For disks the
 * volumes text is the common currency: VolumeSlots builds it, VolumeLetters, DiskFlagWords and
 * AddVolume read it back, and a single blank stands for no letters. Nothing is kept between calls,
 * so results depend on the arguments alone.
 */
#include "views/performance/hardware_facts.h"

#include <algorithm>
#include <bit>
#include <string_view>
#include <cstdio>

namespace veyra {
namespace {

// Formats numbers with the narrow printf and widens the ASCII result.
template <typename... Args>
std::wstring Format(const char* format, Args... args) {
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n <= 0) return {};
    // snprintf returns the length the full text would have had, which can exceed the buffer. The
    // cut to 127 keeps the copy inside it and leaves out the terminator.
    const size_t len = std::min(static_cast<size_t>(n), sizeof buffer - 1);
    return std::wstring(buffer, buffer + len);
}

constexpr double kMega = 1048576.0;

// The cache total of one level in kilobytes, written as KB or, above 1024 KB
// (levels 2 and 3 only), as whole MB.
std::wstring CacheText(uint32_t recordSize, int64_t records, bool allowMegabytes) {
    // The size is cut to whole kilobytes per record before multiplying. Eight records of 524288
    // bytes give 512 * 8 = 4096, shown as "4MB" where megabytes are allowed.
    int64_t total = static_cast<int64_t>(recordSize / 1024) * records;
    const char* unit = "KB";
    if (allowMegabytes && total > 1024) {
        // The shift drops any fraction: 1536 KB becomes "1MB". Exactly 1024 KB does not get here
        // and stays "1024KB".
        total >>= 10;
        unit = "MB";
    }
    return Format("%lld%s", static_cast<long long>(total), unit);
}

// Reads one little-endian UTF-16 unit byte by byte, so the data needs no alignment: 43 00 gives
// 0x0043, 'C'. The caller must make sure that byte 2 * unit + 1 exists.
uint16_t Utf16At(const uint8_t* data, size_t unit) {
    return static_cast<uint16_t>(data[2 * unit] | (data[2 * unit + 1] << 8));
}

wchar_t UpperLetter(wchar_t c) {
    if (c >= L'a' && c <= L'z') return static_cast<wchar_t>(c - L'a' + L'A');
    return c;
}

// Only the plain Latin letters count, whatever the locale, because drive letters are compared with
// it. A zero letter, the mark for "not found", fails here.
bool IsLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// Offsets inside a memory device structure.
constexpr size_t kMemoryDeviceType = 17;
constexpr size_t kSizeOffset = 12;  // 16 bits: 0 = no module in the slot
constexpr size_t kFormFactorOffset = 14;
constexpr size_t kMemoryTypeOffset = 18;
constexpr size_t kSpeedOffset = 21;  // 16 bits, little-endian

}  // namespace

// ---- processor -----------------------------------------------------------------------

ProcessorTopology SummariseProcessorRecords(const std::vector<ProcessorRecord>& records) {
    ProcessorTopology t;
    // Indexed by cache level, so slot 0 stays unused.
    int64_t cacheRecords[4] = {};
    uint32_t cacheSize[4] = {};
    for (const ProcessorRecord& r : records) {
        switch (r.relationship) {
            case ProcessorRecord::kCore:
                ++t.coreCount;
                // A core's mask has one bit for each logical processor on it: binary 11 adds 2, so
                // eight such cores give 16.
                t.logicalProcessorCount += std::popcount(r.processorMask);
                break;
            case ProcessorRecord::kNumaNode:
                ++t.numaNodeCount;
                break;
            case ProcessorRecord::kPackage:
                ++t.socketCount;
                break;
            case ProcessorRecord::kCache:
                // The level comes from outside and indexes two arrays of four, so the range check
                // must come first. Other levels are left out of the totals.
                if (r.cacheLevel >= 1 && r.cacheLevel <= 3) {
                    ++cacheRecords[r.cacheLevel];
                    cacheSize[r.cacheLevel] = r.cacheSizeBytes;
                }
                break;
            default:
                break;
        }
    }
    t.l1CacheText = CacheText(cacheSize[1], cacheRecords[1], false);
    t.l2CacheText = CacheText(cacheSize[2], cacheRecords[2], true);
    t.l3CacheText = CacheText(cacheSize[3], cacheRecords[3], true);
    return t;
}

std::wstring RatedClockText(uint32_t mhz) {
    // Exactly 1000 still reads "1000.00 MHz"; 1001 is the first value shown in GHz.
    if (mhz > 1000) return Format("%.2f GHz", mhz / 1000.0);
    return Format("%.2f MHz", static_cast<double>(mhz));
}

std::optional<std::wstring> RegistryStringValue(uint32_t type, const uint8_t* data, size_t size,
                                                size_t maxBytes) {
    if (type != kRegistryString && type != kRegistryExpandString) return std::nullopt;
    // The size must be even because the loop reads whole two-byte units; an odd size would mean
    // half a character at the end.
    if (!data || size > maxBytes || size % 2 != 0) return std::nullopt;
    std::wstring text;
    for (size_t unit = 0; unit < size / 2; ++unit) {
        const uint16_t c = Utf16At(data, unit);
        if (c == 0) return text;
        text.push_back(static_cast<wchar_t>(c));
    }
    return std::nullopt;  // no terminator inside the stored bytes
}

// ---- firmware memory devices ----------------------------------------------------------------

bool StoreSmbiosTable(uint8_t major, uint8_t minor, const uint8_t* table, size_t size,
                      SmbiosBuffer& buffer) {
    // Clearing first removes what an earlier, longer table left behind. WalkMemoryDevices is given
    // the whole array and would otherwise read old structures after the new ones.
    buffer.data.fill(0);
    buffer.majorVersion = major;
    buffer.minorVersion = minor;
    buffer.dataLength = static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
    // One byte less than the capacity is the limit, so a zero byte follows even the longest stored
    // table. The length is already recorded by now, which lets ReadSmbiosTables recognise a table
    // that was too long.
    if (size > kSmbiosCapacity - 1) return false;
    if (size > 0 && table) std::copy(table, table + size, buffer.data.begin());
    return true;
}

bool StoreRawFirmwareTable(const uint8_t* raw, size_t size, SmbiosBuffer& buffer) {
    constexpr size_t kHeader = 8;
    if (!raw || size < kHeader) {
        buffer.data.fill(0);
        buffer.dataLength = 0;
        return false;
    }
    // The length is little-endian: 10 0E 00 00 gives 0x0E10 = 3600. The top byte is made unsigned
    // before its shift, since a value of 0x80 or more would not fit a signed int.
    const uint32_t stated = static_cast<uint32_t>(raw[4] | (raw[5] << 8) | (raw[6] << 16)) |
                            (static_cast<uint32_t>(raw[7]) << 24);
    // The check above guarantees at least 8 bytes, so the subtraction cannot wrap. With 3600
    // stated but 1008 bytes returned, 1000 are stored.
    const size_t present = std::min<size_t>(stated, size - kHeader);
    return StoreSmbiosTable(raw[1], raw[2], raw + kHeader, present, buffer);
}

const wchar_t* MemoryTypeName(uint8_t type) {
    // The firmware's memory device types, as numbered by SMBIOS up to 3.7;
    // 2 is the firmware's own "unknown" and 0x15-0x17 are reserved.
    static constexpr const wchar_t* kNames[] = {
        nullptr,       L"Other",   nullptr,        L"DRAM",          L"EDRAM",  L"VRAM",
        L"SRAM",       L"RAM",     L"ROM",         L"FLASH",         L"EEPROM", L"FEPROM",
        L"EPROM",      L"CDRAM",   L"3DRAM",       L"SDRAM",         L"SGRAM",  L"RDRAM",
        L"DDR",        L"DDR2",    L"DDR2 FB-DIMM", nullptr,         nullptr,   nullptr,
        L"DDR3",       L"FBD2",    L"DDR4",        L"LPDDR",         L"LPDDR2", L"LPDDR3",
        L"LPDDR4",     L"Logical non-volatile device", L"HBM",       L"HBM2",   L"DDR5",
        L"LPDDR5",     L"HBM3"};
    // The type is the index, so the order of the table matters: 26 gives "DDR4". Numbers past the
    // end and the empty entries both become "Unknown", and the result is never null.
    const wchar_t* name = type < std::size(kNames) ? kNames[type] : nullptr;
    return name ? name : L"Unknown";
}

// Indexed by the firmware's number like the memory types, for instance 9 for "DIMM" and 13 for
// "SODIMM"; anything from 16 on is "Unknown".
const wchar_t* FormFactorName(uint8_t formFactor) {
    static constexpr const wchar_t* kNames[] = {L"Unknown", L"Other",  L"Unknown",
                                                L"SIMM",    L"SIP",    L"CHIP",
                                                L"DIP",     L"ZIP",    L"Proprietary Card",
                                                L"DIMM",    L"TSOP",   L"ROW OF CHIPS",
                                                L"RIMM",    L"SODIMM", L"SRIMM",
                                                L"FB-DIMM"};
    return formFactor < std::size(kNames) ? kNames[formFactor] : L"Unknown";
}

MemoryModules WalkMemoryDevices(const uint8_t* data, size_t size) {
    MemoryModules m;
    if (!data) return m;
    constexpr size_t kMaxFormFactorChars = 260;
    size_t p = 0;
    // Both header bytes must be present. Testing size first keeps size - 2 from wrapping around on
    // an empty or one-byte input.
    while (size >= 2 && p <= size - 2) {
        const uint8_t type = data[p];
        const size_t formatted = data[p + 1];
        // The string set starts after the formatted area and ends at the first
        // pair of zero bytes; both must lie inside the buffer.
        size_t end = p + formatted;
        while (end + 1 < size && !(data[end] == 0 && data[end + 1] == 0)) ++end;
        // No closing pair of zeros was found. The walk stops before counting, so a cut-off device
        // adds neither a slot nor a text.
        if (end + 1 >= size) break;

        if (type == kMemoryDeviceType) {
            ++m.slotsTotal;
            // A field counts only inside the formatted area: older tables have
            // shorter devices, and what follows them is text.
            auto field = [&](size_t offset) { return offset < formatted; };
            if (field(kMemoryTypeOffset)) {
                const wchar_t* name = MemoryTypeName(data[p + kMemoryTypeOffset]);
                // An unnamed type leaves the earlier one in place: a DDR4 module followed by an
                // empty slot of type 2 still gives "DDR4". The comparison relies on the exact word
                // MemoryTypeName returns.
                if (std::wstring_view(name) != L"Unknown") m.memoryTypeText = name;
            }
            // A slot is in use when a module of some size sits in it, whether
            // or not its type is one this program can name (0xFFFF: a module
            // of unknown size).
            if (field(kSizeOffset + 1) && (data[p + kSizeOffset] | data[p + kSizeOffset + 1]) != 0)
                ++m.slotsUsed;
            // Unlike type and speed, this is overwritten by each device, so an "Unknown" in the
            // last slot replaces an earlier "DIMM".
            m.formFactorText =
                field(kFormFactorOffset) ? FormFactorName(data[p + kFormFactorOffset]) : L"Unknown";
            if (m.formFactorText.size() > kMaxFormFactorChars)
                m.formFactorText.resize(kMaxFormFactorChars);
            if (field(kSpeedOffset + 1)) {
                // The bytes 80 0C give 0x0C80 = 3200. Zero is skipped so that an empty slot does
                // not erase the speed of a real module.
                const int32_t speed = data[p + kSpeedOffset] | (data[p + kSpeedOffset + 1] << 8);
                if (speed != 0) m.speedMhz = speed;
            }
        }
        // Skips the closing zeros. A structure at 100 with 40 formatted bytes and no strings has
        // its pair at 140, so the next begins at 142.
        p = end + 2;  // always at least two bytes further on
    }
    return m;
}

// ---- disks -------------------------------------------------------------------------------

std::wstring DiskCapacityText(uint64_t diskSizeBytes) {
    // Bytes below a whole megabyte are dropped before the unit is chosen: 500107862016 bytes are
    // 476940 MB, shown as "465.8 GB".
    const uint64_t megabytes = diskSizeBytes >> 20;
    if (megabytes > 1024) return Format("%0.1f GB", static_cast<double>(megabytes) / 1024.0);
    return Format("%0.1f MB", static_cast<double>(megabytes));
}

double VolumeMegabytes(uint32_t bytesPerSector, uint32_t sectorsPerCluster,
                       uint64_t totalClusters) {
    // Worked out in double because the product of the three factors could overflow an integer. 512
    // * 8 bytes and 25600000 clusters give 100000 MB.
    return static_cast<double>(bytesPerSector) * static_cast<double>(sectorsPerCluster) / kMega *
           static_cast<double>(totalClusters);
}

std::wstring FormattedSizeText(double megabytes) {
    if (megabytes < 1) return L"-";
    if (megabytes < 1025) return Format("%0.1f MB", megabytes);
    return Format("%0.1f GB", megabytes / 1024.0);
}

std::vector<wchar_t> VolumeLetters(const std::wstring& volumes) {
    std::vector<wchar_t> letters;
    // Starts at the second character because each colon looks back one place.
    for (size_t i = 1; i < volumes.size(); ++i)
        if (volumes[i] == L':') letters.push_back(volumes[i - 1]);
    return letters;
}

void VolumeSlots::Add(uint32_t partition, wchar_t letter) {
    // The range check keeps the index inside the 26 slots. A second letter for the same partition
    // replaces the first.
    if (partition >= 1 && partition <= 25) slots_[partition] = letter;
}

std::wstring VolumeSlots::Text() const {
    std::wstring text;
    for (wchar_t letter : slots_)
        if (letter) {
            text += L' ';
            text += letter;
            text += L':';
        }
    // AddVolume looks for exactly this single blank, so the two must change together.
    return text.empty() ? L" " : text;
}

bool VolumeSlots::Empty() const {
    return std::all_of(slots_.begin(), slots_.end(), [](wchar_t c) { return c == 0; });
}

wchar_t PageFileLetter(const uint8_t* data, size_t size) {
    if (!data) return 0;
    wchar_t before = 0;
    for (size_t unit = 0; unit < size / 2; ++unit) {
        const uint16_t c = Utf16At(data, unit);
        if (c == 0) return 0;  // the first entry ended without a colon
        if (c == L':') return IsLetter(before) ? UpperLetter(before) : 0;
        before = static_cast<wchar_t>(c);
    }
    return 0;
}

std::wstring DiskFlagWords(const std::wstring& volumes, wchar_t systemLetter,
                           wchar_t pageFileLetter) {
    auto holds = [&volumes](wchar_t letter) {
        // A letter of 0, meaning the drive could not be found out, answers "No" rather than
        // matching something by chance.
        if (!IsLetter(letter)) return false;
        letter = UpperLetter(letter);
        return std::any_of(volumes.begin(), volumes.end(),
                           [letter](wchar_t c) { return UpperLetter(c) == letter; });
    };
    std::wstring words = L"\n";
    words += holds(systemLetter) ? L"Yes" : L"No";
    words += L"\n";
    words += holds(pageFileLetter) ? L"Yes" : L"No";
    return words;
}

std::optional<DriveOnDisk> ParseDiskPartitionLink(const std::wstring& dependent,
                                                  const std::wstring& antecedent) {
    if (dependent.size() < 4) return std::nullopt;
    std::wstring drive;
    // The end of Win32_LogicalDisk.DeviceID="C:" is the quoted "C:", which leaves C: once the
    // quotes are dropped.
    for (wchar_t c : dependent.substr(dependent.size() - 4))
        if (c != L'"') drive += c;
    if (drive.size() != 2 || !IsLetter(drive[0]) || drive[1] != L':') return std::nullopt;

    const size_t hash = antecedent.find(L'#');
    if (hash == std::wstring::npos) return std::nullopt;
    const size_t comma = antecedent.find(L',', hash + 1);
    // At most six digits are taken, so the number stays below 1000000 and cannot overflow. From
    // "Disk #0, Partition #1" the part between '#' and the comma is 0.
    if (comma == std::wstring::npos || comma == hash + 1 || comma - hash - 1 > 6)
        return std::nullopt;
    int32_t disk = 0;
    for (size_t i = hash + 1; i < comma; ++i) {
        const wchar_t c = antecedent[i];
        if (c < L'0' || c > L'9') return std::nullopt;
        disk = disk * 10 + (c - L'0');
    }
    return DriveOnDisk{drive, disk};
}

bool AddVolume(std::wstring& volumes, const std::wstring& drive) {
    if (drive.empty() || volumes.find(drive) != std::wstring::npos) return false;
    // Appending to the lone blank would leave two blanks in front of the first drive.
    if (volumes == L" ")
        volumes = L" " + drive;
    else
        volumes += L" " + drive;
    return true;
}

// ---- description value texts ----------------------------------------------------------------

std::wstring ProcessorDescriptionValue(uint32_t ratedMhz, const ProcessorTopology& t) {
    // Sockets, cores and logical processors each take a line, then a line holding one blank
    // separates them from the caches, as in "3.40 GHz", 1, 8, 16, blank, "512KB", "4MB", "16MB".
    return RatedClockText(ratedMhz) +
           Format("\n%d\n%d\n%d\n", t.socketCount, t.coreCount, t.logicalProcessorCount) + L" \n" +
           t.l1CacheText + L"\n" + t.l2CacheText + L"\n" + t.l3CacheText;
}

double HardwareReservedMegabytes(uint64_t installedKb, uint64_t totalPhysicalBytes) {
    const double reserved =
        static_cast<double>(installedKb) * 1024.0 - static_cast<double>(totalPhysicalBytes);
    return reserved > 0 ? reserved / kMega : 0.0;
}

std::wstring MemoryDescriptionValue(const MemoryModules& m, double reservedMegabytes) {
    // The form factor is joined outside Format because it is wide text. A full result reads "3200
    // MHz", "2 of 4", "DIMM", "84 MB" on four lines.
    return Format("%d MHz \n%d of %d \n", m.speedMhz, m.slotsUsed, m.slotsTotal) +
           m.formFactorText + Format(" \n%0.0f MB", reservedMegabytes);
}

std::wstring AdapterDescriptionValue(const std::wstring& friendlyName, const std::wstring& typeName,
                                     const std::vector<std::wstring>& ipv4,
                                     const std::vector<std::wstring>& ipv6) {
    std::wstring text = friendlyName + L"\n" + typeName + L"\n";
    // Without addresses the line stays empty but its newline remains, so IPv6 keeps its place on
    // the last line.
    for (const std::wstring& a : ipv4) text += a + L"  ";
    text += L"\n";
    for (const std::wstring& a : ipv6) text += a + L"  ";
    return text;
}

}  // namespace veyra
