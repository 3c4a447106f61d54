/*
 * Parses the texts of the kernel's disk statistics, mount table and memory figures, and derives
 * disk counters and memory shares from them. The parsers take lines and words off the front of a
 * view with the same helpers and skip a line they cannot read, so one odd line does not cost the
 * rest. MountOfPath and WholeDiskOf lead from a path to a device; they return pointers into the
 * caller's vectors, valid only while those stay unchanged. Nothing is read from disk here and no
 * state is kept.
 */
#include "views/performance/kernel_stats.h"

#include <algorithm>
#include <charconv>

namespace veyra {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Takes the line and its break off the front of `text`. Each call on a text that is not empty
// shortens it, also when the last line has no break, which is what ends the parsers' loops.
std::string_view NextLine(std::string_view& text) {
    const size_t newline = text.find('\n');
    const std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    return line;
}

// The next blank-separated word of `rest`; empty at the end of the line.
std::string_view NextWord(std::string_view& rest) {
    size_t i = 0;
    while (i < rest.size() && IsBlank(rest[i])) ++i;
    size_t j = i;
    while (j < rest.size() && !IsBlank(rest[j])) ++j;
    // The word is a view into the original text and must not outlive it.
    const std::string_view word = rest.substr(i, j - i);
    rest.remove_prefix(j);
    return word;
}

template <typename T>
bool ParseNumber(std::string_view word, T& value) {
    if (word.empty()) return false;
    // The whole word has to be a number: "12x" fails, as does a value too large for T or, for the
    // unsigned types used here, a minus sign.
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

// "8:1" into its two numbers.
bool ParseDeviceNumber(std::string_view word, uint32_t& major, uint32_t& minor) {
    const size_t colon = word.find(':');
    return colon != std::string_view::npos && ParseNumber(word.substr(0, colon), major) &&
           ParseNumber(word.substr(colon + 1), minor);
}

// Mount points write blanks, tabs, new lines and backslashes as "\040"-style
// octal escapes.
std::string DecodeMountPath(std::string_view word) {
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        // The bound makes sure three characters follow the backslash; a backslash without three
        // octal digits is copied as it stands.
        if (word[i] == '\\' && i + 3 < word.size() && octal(word[i + 1]) &&
            octal(word[i + 2]) && octal(word[i + 3])) {
            // Three bits per digit: "\040" gives 4 << 3 = 32, a blank.
            out.push_back(static_cast<char>(((word[i + 1] - '0') << 6) | ((word[i + 2] - '0') << 3) | (word[i + 3] - '0')));
            // Skips the three digits; the loop's own step passes the backslash.
            i += 3;
            continue;
        }
        out.push_back(word[i]);
    }
    return out;
}

// A mount point without its trailing slashes ("/" stays "/").
std::string_view TrimmedPoint(std::string_view point) {
    while (point.size() > 1 && point.back() == '/') point.remove_suffix(1);
    return point;
}

constexpr uint64_t kSectorBytes = 512;
constexpr uint64_t kUnitsPerMs = 10000;  // 100-ns units

uint64_t Saturated(uint64_t value, uint64_t factor) {
    // Tested by division, since the product would already have wrapped by the time it could be
    // compared.
    return value > UINT64_MAX / factor ? UINT64_MAX : value * factor;
}

}  // namespace

std::vector<BlockDeviceStats> ParseDiskStats(std::string_view text) {
    std::vector<BlockDeviceStats> out;
    while (!text.empty()) {
        std::string_view rest = NextLine(text);
        BlockDeviceStats d;
        // The order of the calls is the order of the columns, as each NextWord moves `rest` on;
        // `||` evaluates them left to right.
        if (!ParseNumber(NextWord(rest), d.major) || !ParseNumber(NextWord(rest), d.minor)) continue;
        const std::string_view name = NextWord(rest);
        if (name.empty()) continue;
        d.name = std::string(name);
        // reads, merged, sectors, ms; writes, merged, sectors, ms; in flight,
        // ms doing I/O, weighted ms.
        uint64_t f[11] = {};
        bool complete = true;
        // Once a figure is missing or malformed the line is given up, so a shorter line is never
        // half filled in. Further columns, which newer kernels append, are ignored.
        for (uint64_t& value : f) complete = complete && ParseNumber(NextWord(rest), value);
        if (!complete) continue;
        d.reads = f[0];
        d.sectorsRead = f[2];
        d.readMs = f[3];
        d.writes = f[4];
        d.sectorsWritten = f[6];
        d.writeMs = f[7];
        // The time with at least one transfer in progress, not the weighted time after it, which
        // counts overlapping transfers several times and can run faster than the clock.
        d.ioMs = f[9];
        out.push_back(std::move(d));
    }
    return out;
}

// The pointer leads into `devices` and is valid until that vector changes.
const BlockDeviceStats* FindBlockDevice(const std::vector<BlockDeviceStats>& devices, std::string_view name) {
    for (const BlockDeviceStats& d : devices)
        if (d.name == name) return &d;
    return nullptr;
}

const BlockDeviceStats* WholeDiskOf(const std::vector<BlockDeviceStats>& devices, uint32_t major, uint32_t minor) {
    size_t at = devices.size();
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].major == major && devices[i].minor == minor) at = i;
    // A number not in the list, such as that of an overlay or tmpfs mount, has no disk.
    if (at == devices.size()) return nullptr;
    const BlockDeviceStats& device = devices[at];
    // The nearest earlier device of the same major whose name is a proper
    // beginning of this one's; none makes this one a whole disk.
    for (size_t i = at; i-- > 0;) {
        const BlockDeviceStats& d = devices[i];
        if (d.major == device.major && d.name.size() < device.name.size() &&
            device.name.compare(0, d.name.size(), d.name) == 0)
            return &d;
    }
    return &device;
}

DiskCounters DiskCountersOf(const BlockDeviceStats& disk, uint64_t clock100ns) {
    DiskCounters c;
    // The kernel counts sectors of 512 bytes here whatever the disk's own block size is.
    c.bytesRead = Saturated(disk.sectorsRead, kSectorBytes);
    c.bytesWritten = Saturated(disk.sectorsWritten, kSectorBytes);
    // Milliseconds become 100-ns units, the unit of the clock, so that times and clock can be
    // compared: 5 ms is 50,000.
    c.readTime = Saturated(disk.readMs, kUnitsPerMs);
    c.writeTime = Saturated(disk.writeMs, kUnitsPerMs);
    c.readCount = disk.reads;
    c.writeCount = disk.writes;
    c.queryTime = clock100ns;
    // Idle time is what the clock ran without a transfer in progress: the
    // clock less the busy time, so that its difference over a tick is the
    // tick less the busy part of it.
    const uint64_t busy = Saturated(disk.ioMs, kUnitsPerMs);
    // Over a tick of 10,000,000 units in which the disk was busy for 250 ms, the clock grows by
    // 10,000,000 and `busy` by 2,500,000, so idle time grows by 7,500,000. A clock behind the busy
    // time gives 0, since the unsigned difference would wrap.
    c.idleTime = clock100ns > busy ? clock100ns - busy : 0;
    return c;
}

std::vector<MountPoint> ParseMountInfo(std::string_view text) {
    // id parent major:minor root mount-point options ... - type source options
    std::vector<MountPoint> out;
    while (!text.empty()) {
        std::string_view rest = NextLine(text);
        // The calls without a result step over columns that are not needed. "36 35 8:1 / /home rw"
        // gives device 8:1 and the path "/home".
        NextWord(rest);
        NextWord(rest);
        MountPoint m;
        if (!ParseDeviceNumber(NextWord(rest), m.major, m.minor)) continue;
        NextWord(rest);
        const std::string_view path = NextWord(rest);
        if (path.empty() || path.front() != '/') continue;
        // Decoded only after the line is split, since a decoded blank would cut the path in two.
        m.path = DecodeMountPath(path);
        out.push_back(std::move(m));
    }
    return out;
}

const MountPoint* MountOfPath(const std::vector<MountPoint>& mounts, std::string_view unixPath) {
    // Only absolute paths can be matched; this also covers the empty path of a drive that could
    // not be resolved.
    if (unixPath.empty() || unixPath.front() != '/') return nullptr;
    const MountPoint* best = nullptr;
    size_t bestLength = 0;
    for (const MountPoint& m : mounts) {
        const std::string_view point = TrimmedPoint(m.path);
        // The character after the match must be a slash, so that "/home" does not claim "/home2".
        // It is only looked at when the path is longer than the point, which keeps the index in
        // range.
        const bool holds = point == "/" || (unixPath.compare(0, point.size(), point) == 0 &&
                                            (unixPath.size() == point.size() || unixPath[point.size()] == '/'));
        // Later mounts hide earlier ones on the same point.
        if (holds && (!best || point.size() >= bestLength)) {
            // The longest point wins: "/home/me" goes to a mount at "/home" and not to "/".
            best = &m;
            bestLength = point.size();
        }
    }
    return best;
}

std::optional<KernelMemory> ParseMeminfo(std::string_view text) {
    KernelMemory m;
    // Flags and not a test for 0, since 0 is a valid figure.
    bool total = false, free = false;
    while (!text.empty()) {
        const std::string_view line = NextLine(text);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, colon);
        std::string_view rest = line.substr(colon + 1);
        uint64_t value = 0;
        if (!ParseNumber(NextWord(rest), value)) continue;
        const std::string_view unit = NextWord(rest);
        // "kB" means 1024 bytes here: 2048 kB becomes 2,097,152. A figure without a unit is taken
        // as it is, and a line with another unit is skipped.
        if (unit == "kB") value = Saturated(value, 1024);
        else if (!unit.empty()) continue;
        if (key == "MemTotal") m.total = value, total = true;
        else if (key == "MemFree") m.free = value, free = true;
        else if (key == "Buffers") m.buffers = value;
        else if (key == "Cached") m.cached = value;
        else if (key == "Shmem") m.shared = value;
        else if (key == "Dirty") m.dirty = value;
        else if (key == "Writeback") m.writeback = value;
    }
    // Without these two no split of the memory is possible; the other figures are optional and
    // keep their initial value when their line is missing.
    if (!total || !free) return std::nullopt;
    return m;
}

MemoryParts MemoryPartsOf(const KernelMemory& memory) {
    MemoryParts p;
    uint64_t left = memory.total;
    // Hands out at most what is left, so the four parts add up to the total exactly, even if the
    // kernel's figures do not agree. The order of the calls is therefore a priority: free memory
    // first, and in-use memory gets the rest.
    auto take = [&left](uint64_t want) {
        const uint64_t got = std::min(want, left);
        left -= got;
        return got;
    };
    p.free = take(memory.free);
    p.modified = take(memory.dirty > UINT64_MAX - memory.writeback ? UINT64_MAX : memory.dirty + memory.writeback);
    // The clean part of the page cache: what the kernel can drop at once.
    const uint64_t cache = memory.buffers > UINT64_MAX - memory.cached ? UINT64_MAX : memory.buffers + memory.cached;
    // Shared memory is counted in the page cache but cannot simply be dropped, and dirty pages are
    // already in the modified part, so both come off the cache.
    const uint64_t notClean = memory.shared > UINT64_MAX - p.modified ? UINT64_MAX : memory.shared + p.modified;
    // With total 100, free 20, dirty 5, buffers 10, cached 50, shared 15 and no writeback, the
    // cache is 60 and 20 of it is not clean: standby gets 40 and in use 100 - 20 - 5 - 40 = 35.
    p.standby = take(cache > notClean ? cache - notClean : 0);
    p.inUse = left;
    return p;
}

uint64_t MemoryInUseBytes(uint64_t physicalTotalBytes, uint64_t availableBytes, uint64_t modifiedBytes) {
    // Figures read at different moments can disagree; both checks give 0 where the unsigned
    // subtraction would wrap.
    if (availableBytes >= physicalTotalBytes) return 0;
    const uint64_t used = physicalTotalBytes - availableBytes;
    // Modified memory comes off so that it is not counted twice when shown beside the in-use
    // figure: 16 GB in total, 10 available and 1 modified leave 5 in use.
    return used > modifiedBytes ? used - modifiedBytes : 0;
}

}  // namespace veyra
