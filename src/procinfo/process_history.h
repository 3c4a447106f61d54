// The last hour of the machine's load and of every process seen, one sample
// a second, for the history window: what ran, and what was busy when.
//
// Samples are numbered from 0 as they come in; the store keeps the last
// kSeconds of them. The machine's figures and the sample times live in one
// shared ring; each process has a ring of its own, made of chunks that are
// allocated only when a sample falls into them, so a process that lived a
// few seconds costs one chunk. An ended process is kept while any of its
// samples is still within the hour.
//
// Not thread-safe: the recorder that feeds it holds one lock around it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veyra {

// Rates (bytes per second) in 16 bits: an 11-bit mantissa and a 5-bit
// shift, exact below 2048 and within 1/1024 above.
uint16_t QuantiseRate(uint64_t bytesPerSecond);
uint64_t ExpandRate(uint16_t code);

class ProcessHistory {
public:
    static constexpr uint32_t kSeconds = 3600;
    static constexpr uint32_t kChunkSlots = 300;
    static constexpr uint32_t kChunks = kSeconds / kChunkSlots;
    // Shares are kept in hundredths of a percent.
    static constexpr uint16_t kShareScale = 100;

    struct MachineSample {
        int64_t wallTime = 0;  // FILETIME units (100 ns since 1601), UTC
        double cpuPercent = 0;
        double memoryPercent = 0;
        uint32_t processors = 1;
    };
    struct ProcessSample {
        uint32_t pid = 0;
        int64_t created = 0;  // FILETIME units; 0 where unknown
        std::wstring_view name;
        uint64_t cpuTime = 0;  // kernel + user, 100-ns units, since the process started
        uint64_t workingSet = 0;
        uint64_t peakWorkingSet = 0;
        // Transfer totals since the process started, bytes; absent where the
        // system does not count them.
        std::optional<uint64_t> diskBytes;
        std::optional<uint64_t> netBytes;
    };

    // One process as a span shows it.
    struct SpanRow {
        uint64_t id = 0;  // unique for the store's life
        uint32_t pid = 0;
        std::wstring name;
        std::wstring path;
        std::wstring commandLine;
        int64_t startTime = 0;  // FILETIME units
        int64_t endTime = 0;    // 0 while running
        bool ended = false;
        std::optional<uint32_t> exitCode;
        double spanCpuPercent = 0;  // average over its samples within the span
        double peakCpuPercent = 0;
        uint64_t cpuTime = 0;
        uint64_t peakWorkingSet = 0;
    };

    // One pass: the machine's figures and every listed process. A listed
    // process the store does not know yet starts a record (an ended
    // process listed again is not taken for a new one); a running record
    // not listed has ended now.
    void AddSecond(const MachineSample& machine, std::span<const ProcessSample> processes);
    // The process of `pid` has ended: the running record of that id ends now,
    // or the one that ended last gets its exit code. A record that the last
    // pass started for an id it found taken by a newcomer is not the one
    // meant: the record that pass ended is.
    void MarkEnded(uint32_t pid, std::optional<uint32_t> exitCode, int64_t wallTime);
    // The path and command line of the running process of `pid`; kept for it
    // when it has no record yet.
    void SetFacts(uint32_t pid, std::wstring path, std::wstring commandLine);

    // Samples recorded since start-up; the newest has index SampleCount() - 1.
    uint64_t SampleCount() const { return count_; }
    // The oldest index still kept (0 when nothing is recorded yet).
    uint64_t OldestIndex() const { return count_ > kSeconds ? count_ - kSeconds : 0; }
    // For a kept index: its time (FILETIME units) and the machine's shares.
    int64_t TimeAt(uint64_t index) const { return times_[index % kSeconds]; }
    double MachineCpuAt(uint64_t index) const {
        return machineCpu_[index % kSeconds] / double(kShareScale);
    }
    double MemoryAt(uint64_t index) const {
        return memory_[index % kSeconds] / double(kShareScale);
    }
    // The kept index whose time is nearest `wallTime`; nullopt when empty.
    std::optional<uint64_t> IndexAt(int64_t wallTime) const;

    // Every process with a sample in [first, last] (indices, clamped to what
    // is kept), with its average share over those samples.
    std::vector<SpanRow> RowsInSpan(uint64_t first, uint64_t last) const;
    // A kept process's samples within [first, last]: share (percent),
    // working set, disk and network rates.
    struct Point {
        double cpuPercent = 0;
        uint64_t workingSet = 0;
        uint64_t diskRate = 0;
        uint64_t netRate = 0;
    };
    std::vector<Point> PointsOf(uint64_t id, uint64_t first, uint64_t last) const;

    size_t ProcessCount() const { return processes_.size(); }
    // Bytes the store holds: rings, records and their texts.
    size_t MemoryBytes() const;

private:
    struct Chunk {
        std::array<uint16_t, kChunkSlots> cpu;
        std::array<uint16_t, kChunkSlots> disk;
        std::array<uint16_t, kChunkSlots> net;
        std::array<uint32_t, kChunkSlots> workingSetKb;
    };
    struct Record {
        uint64_t id = 0;
        uint32_t pid = 0;
        int64_t created = 0;
        std::wstring name;
        std::wstring path;
        std::wstring commandLine;
        int64_t startTime = 0;
        int64_t endTime = 0;
        bool ended = false;
        std::optional<uint32_t> exitCode;
        uint64_t firstSample = 0;
        uint64_t lastSample = 0;
        uint16_t peakCpu = 0;
        uint64_t cpuTime = 0;
        uint64_t peakWorkingSet = 0;
        std::optional<uint64_t> lastDisk;
        std::optional<uint64_t> lastNet;
        std::array<std::unique_ptr<Chunk>, kChunks> chunks;
        Chunk& ChunkFor(uint64_t index);
        const Chunk* ChunkAt(uint64_t index) const {
            return chunks[(index % kSeconds) / kChunkSlots].get();
        }
    };
    struct Facts {
        std::wstring path;
        std::wstring commandLine;
        uint64_t atSample = 0;
    };

    Record* Running(uint32_t pid);
    void End(Record& r, int64_t wallTime);
    void Evict();
    // An ended record's chunks that hold none of its kept samples.
    void ReleaseStaleChunks(Record& r) const;

    uint64_t count_ = 0;
    uint64_t nextId_ = 1;
    int64_t lastWallTime_ = 0;
    std::array<int64_t, kSeconds> times_{};
    std::array<uint16_t, kSeconds> machineCpu_{};
    std::array<uint16_t, kSeconds> memory_{};
    // Kept processes by id (so in order of first sight).
    std::map<uint64_t, std::unique_ptr<Record>> processes_;
    // Running processes by pid, looked up for every listed process each second.
    std::unordered_map<uint32_t, Record*> running_;
    // The ended record of a pid and creation time, so a process still listed
    // after it ended is not started again.
    std::map<std::pair<uint32_t, int64_t>, uint64_t> endedKeys_;
    std::map<uint32_t, Facts> pendingFacts_;
};

}  // namespace veyra
