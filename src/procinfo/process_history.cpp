/*
 * Keeps a rolling store of per-second samples and answers questions about spans of it. AddSecond
 * drives it: it matches listed processes to running records, turns the growth of totals into
 * shares and rates, ends records that were not listed, and evicts what has left the window. End
 * notices and facts may arrive before or after the pass that concerns them, so both can reach past
 * the running records. A running record is sampled in every pass, so its samples have no gap from
 * firstSample to lastSample, and the readers depend on that.
 */
#include "procinfo/process_history.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace veyra {

namespace {

constexpr int kMantissaBits = 11;
constexpr uint64_t kMantissaLimit = uint64_t{1} << kMantissaBits;
constexpr int kMaxShift = 31;

// Written as !(percent > 0) so that NaN gives 0 along with negatives. The cap keeps the code at
// 10000 or below, within 16 bits; 12.34 percent becomes 1234.
uint16_t ShareCode(double percent) {
    if (!(percent > 0)) return 0;
    return static_cast<uint16_t>(
        std::lround(std::min(percent, 100.0) * ProcessHistory::kShareScale));
}

}  // namespace

// The shift is chosen to leave 11 significant bits. 5000 needs 13, so the shift is 2, the mantissa
// (5000 + 2) >> 2 = 1250 and the code 2 << 11 | 1250 = 5346. Rates too large for shift 31 saturate
// at the top code instead of wrapping.
uint16_t QuantiseRate(uint64_t bytesPerSecond) {
    if (bytesPerSecond < kMantissaLimit) return static_cast<uint16_t>(bytesPerSecond);
    int shift = std::bit_width(bytesPerSecond) - kMantissaBits;
    if (shift > kMaxShift)
        return static_cast<uint16_t>((kMaxShift << kMantissaBits) | (kMantissaLimit - 1));
    // Rounded to the nearest step; a carry into the next power of two moves the shift.
    uint64_t mantissa = (bytesPerSecond + (uint64_t{1} << (shift - 1))) >> shift;
    // 4095 shows the carry: shift 1 gives (4095 + 1) >> 1 = 2048, which would spill into the shift
    // field. Halved to 1024 with shift 2, it stands for 4096.
    if (mantissa == kMantissaLimit) {
        mantissa >>= 1;
        ++shift;
        if (shift > kMaxShift)
            return static_cast<uint16_t>((kMaxShift << kMantissaBits) | (kMantissaLimit - 1));
    }
    return static_cast<uint16_t>((shift << kMantissaBits) | mantissa);
}

// 5346 splits into shift 2 and mantissa 1250, giving 5000 again. The mantissa is widened first, as
// 2047 << 31 does not fit in 32 bits.
uint64_t ExpandRate(uint16_t code) {
    const int shift = code >> kMantissaBits;
    return static_cast<uint64_t>(code & (kMantissaLimit - 1)) << shift;
}

// Sample 4000 falls on ring position 400, so chunk 1, slot 100. A new chunk starts zero-filled; an
// existing one is overwritten slot by slot as the ring comes round.
ProcessHistory::Chunk& ProcessHistory::Record::ChunkFor(uint64_t index) {
    std::unique_ptr<Chunk>& chunk = chunks[(index % kSeconds) / kChunkSlots];
    if (!chunk) chunk = std::make_unique<Chunk>();
    return *chunk;
}

ProcessHistory::Record* ProcessHistory::Running(uint32_t pid) {
    const auto it = running_.find(pid);
    return it == running_.end() ? nullptr : it->second;
}

void ProcessHistory::End(Record& r, int64_t wallTime) {
    r.ended = true;
    r.endTime = wallTime;
    running_.erase(r.pid);
    // Without a creation time an id cannot be told from its next owner.
    if (r.created != 0) endedKeys_[{r.pid, r.created}] = r.id;
}

void ProcessHistory::AddSecond(const MachineSample& machine,
                               std::span<const ProcessSample> processes) {
    const uint64_t index = count_;
    const int64_t previousWall = lastWallTime_;
    // Processor time over wall time: the first sample after start-up has no
    // interval; a process born since the last sample is measured from its birth.
    const int64_t processors = std::max<uint32_t>(machine.processors, 1);
    // Capacity, not plain time: 4 processors over one second (10,000,000 units) give 40,000,000,
    // so a process that used 10,000,000 has a share of 25 percent. 0 means no usable interval.
    const auto interval = [&](int64_t since) -> double {
        return since > 0 && machine.wallTime > since
                   ? double(machine.wallTime - since) * double(processors)
                   : 0;
    };
    times_[index % kSeconds] = machine.wallTime;
    machineCpu_[index % kSeconds] = ShareCode(machine.cpuPercent);
    memory_[index % kSeconds] = ShareCode(machine.memoryPercent);

    for (const ProcessSample& p : processes) {
        Record* r = Running(p.pid);
        if (r && p.created != 0 && r->created != 0 && r->created != p.created) {
            // The id belongs to a new process: the old one ended unseen.
            End(*r, machine.wallTime);
            r = nullptr;
        }
        bool fresh = false;
        if (!r) {
            if (p.created != 0 && endedKeys_.count({p.pid, p.created})) continue;
            auto record = std::make_unique<Record>();
            record->id = nextId_++;
            record->pid = p.pid;
            record->created = p.created;
            record->name = std::wstring(p.name);
            record->startTime = p.created != 0 ? p.created : machine.wallTime;
            record->firstSample = index;
            // The parked texts move into the record and their entry goes, so a later process with
            // this pid cannot inherit them.
            if (const auto facts = pendingFacts_.find(p.pid); facts != pendingFacts_.end()) {
                record->path = std::move(facts->second.path);
                record->commandLine = std::move(facts->second.commandLine);
                pendingFacts_.erase(facts);
            }
            r = record.get();
            // The Record keeps its heap address when its owner moves into processes_, so this
            // pointer holds until Evict erases the record, which happens only after it has ended.
            running_[p.pid] = r;
            processes_.emplace(record->id, std::move(record));
            fresh = true;
        }
        // A fresh record still has lastSample 0, which equals index in the very first pass, hence
        // the test of fresh.
        if (r->lastSample == index && !fresh) continue;  // an id listed twice
        double share = 0;
        if (!fresh) {
            // A record still running was listed in the previous pass, so its saved cpuTime belongs
            // to previousWall. A total that fell gives 0 rather than an unsigned wrap.
            const double wall = interval(previousWall);
            if (wall > 0 && p.cpuTime >= r->cpuTime)
                share = double(p.cpuTime - r->cpuTime) / wall * 100;
        } else if (p.created != 0 && previousWall != 0 && p.created >= previousWall) {
            // Born after the previous pass, so its whole cpuTime belongs to this interval. An
            // older process new to the store keeps share 0, as its total reaches further back.
            const double wall = interval(p.created);
            if (wall > 0) share = double(p.cpuTime) / wall * 100;
        }
        const double seconds = previousWall != 0 && machine.wallTime > previousWall
                                   ? double(machine.wallTime - previousWall) / 1e7
                                   : 0;
        // last is updated even when no rate comes out, so the next pass measures from the new
        // reading. A total rising from 1,000,000 to 1,500,000 over 2 seconds gives 250,000 bytes
        // per second.
        const auto rate = [&](const std::optional<uint64_t>& now,
                              std::optional<uint64_t>& last) -> uint16_t {
            uint16_t code = 0;
            if (now && last && *now >= *last && seconds > 0)
                code = QuantiseRate(static_cast<uint64_t>(double(*now - *last) / seconds));
            last = now;
            return code;
        };
        Chunk& chunk = r->ChunkFor(index);
        const size_t slot = (index % kSeconds) % kChunkSlots;
        chunk.cpu[slot] = ShareCode(share);
        chunk.workingSetKb[slot] =
            static_cast<uint32_t>(std::min<uint64_t>(p.workingSet / 1024, UINT32_MAX));
        chunk.disk[slot] =
            fresh ? (r->lastDisk = p.diskBytes, uint16_t{0}) : rate(p.diskBytes, r->lastDisk);
        chunk.net[slot] =
            fresh ? (r->lastNet = p.netBytes, uint16_t{0}) : rate(p.netBytes, r->lastNet);
        r->peakCpu = std::max(r->peakCpu, chunk.cpu[slot]);
        r->cpuTime = p.cpuTime;
        r->peakWorkingSet = std::max({r->peakWorkingSet, p.peakWorkingSet, p.workingSet});
        r->lastSample = index;
    }
    // Running records the pass did not list have ended.
    std::vector<Record*> gone;
    // End erases from running_, so the records are gathered first and ended once the iteration is
    // over.
    for (const auto& [pid, r] : running_)
        if (r->lastSample != index) gone.push_back(r);
    for (Record* r : gone) End(*r, machine.wallTime);

    // Changed only now, because the loop above measures against the previous pass; Evict in turn
    // needs the raised count_.
    lastWallTime_ = machine.wallTime;
    ++count_;
    Evict();
}

void ProcessHistory::MarkEnded(uint32_t pid, std::optional<uint32_t> exitCode, int64_t wallTime) {
    Record* running = Running(pid);
    // Already ended by a pass that no longer listed it, or that found its id
    // taken by a newcomer: the newest ended record of that id.
    Record* ended = nullptr;
    // Ids rise with first sight, so walking backwards meets the newest ended record of the pid
    // first.
    for (auto it = processes_.rbegin(); it != processes_.rend() && !ended; ++it)
        if (it->second->pid == pid && it->second->ended) ended = it->second.get();
    // With count_ at 10 the last pass was index 9: a newcomer has firstSample 9 and the record it
    // displaced has lastSample 8. The notice then belongs to the displaced one, and the newcomer
    // goes on running.
    const bool newcomer = running && count_ > 0 && running->firstSample == count_ - 1;
    const bool endedLastPass = ended && count_ > 1 && ended->lastSample == count_ - 2;
    if (running && !(newcomer && endedLastPass)) {
        running->exitCode = exitCode;
        End(*running, wallTime);
        return;
    }
    if (ended && !ended->exitCode) ended->exitCode = exitCode;
}

void ProcessHistory::SetFacts(uint32_t pid, std::wstring path, std::wstring commandLine) {
    if (Record* r = Running(pid)) {
        r->path = std::move(path);
        r->commandLine = std::move(commandLine);
        return;
    }
    pendingFacts_[pid] = {std::move(path), std::move(commandLine), count_};
}

void ProcessHistory::ReleaseStaleChunks(Record& r) const {
    const uint64_t from = std::max(r.firstSample, OldestIndex());
    // A record with no kept samples is left to Evict, which erases it whole; one that fills the
    // ring needs every chunk.
    if (r.lastSample < from || r.lastSample - from + 1 >= kSeconds) return;
    // With samples 450 to 700 kept, the walk visits 450 and 600, so chunks 1 and 2 stay and the
    // other ten are freed.
    std::array<bool, kChunks> needed{};
    // The kept samples fill a stretch of the ring, chunk by chunk.
    for (uint64_t i = from; i <= r.lastSample; i = (i / kChunkSlots + 1) * kChunkSlots)
        needed[(i % kSeconds) / kChunkSlots] = true;
    for (uint32_t c = 0; c < kChunks; ++c)
        if (!needed[c]) r.chunks[c].reset();
}

void ProcessHistory::Evict() {
    const uint64_t oldest = OldestIndex();
    // Samples leave a chunk's stretch of the ring a whole chunk at a time.
    const bool chunkBoundary = count_ % kChunkSlots == 0;
    for (auto it = processes_.begin(); it != processes_.end();) {
        Record& r = *it->second;
        if (r.ended && chunkBoundary) ReleaseStaleChunks(r);
        // Running records must stay whatever their age, as running_ points to them.
        if (r.ended && r.lastSample < oldest) {
            if (r.created != 0) {
                const auto key = endedKeys_.find({r.pid, r.created});
                if (key != endedKeys_.end() && key->second == r.id) endedKeys_.erase(key);
            }
            it = processes_.erase(it);
        } else {
            ++it;
        }
    }
    // Facts for a process no pass listed within a few seconds are for one
    // that ended before it was seen.
    constexpr uint64_t kFactsKeptSamples = 10;
    // Facts parked at count 5 last through count 15 and go at 16.
    for (auto it = pendingFacts_.begin(); it != pendingFacts_.end();)
        it = it->second.atSample + kFactsKeptSamples < count_ ? pendingFacts_.erase(it)
                                                              : std::next(it);
}

std::optional<uint64_t> ProcessHistory::IndexAt(int64_t wallTime) const {
    if (count_ == 0) return std::nullopt;
    // Times rise with the index (one sample a second), so a binary search.
    uint64_t lo = OldestIndex(), hi = count_ - 1;
    // Ends at the first index whose time is not before wallTime, or at the newest when all are
    // earlier.
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (TimeAt(mid) < wallTime)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The sample before may be nearer: with times 100 and 110, 104 first lands on 110, then steps
    // back. A tie keeps the later index.
    if (lo > OldestIndex() && wallTime - TimeAt(lo - 1) < TimeAt(lo) - wallTime) --lo;
    return lo;
}

std::vector<ProcessHistory::SpanRow> ProcessHistory::RowsInSpan(uint64_t first,
                                                                uint64_t last) const {
    std::vector<SpanRow> rows;
    if (count_ == 0) return rows;
    first = std::max(first, OldestIndex());
    last = std::min(last, count_ - 1);
    if (first > last) return rows;
    for (const auto& [id, record] : processes_) {
        const Record& r = *record;
        const uint64_t from = std::max(first, r.firstSample);
        const uint64_t to = std::min(last, r.lastSample);
        if (from > to) continue;
        uint64_t sum = 0;
        for (uint64_t i = from; i <= to; ++i)
            if (const Chunk* c = r.ChunkAt(i)) sum += c->cpu[(i % kSeconds) % kChunkSlots];
        SpanRow row;
        row.id = r.id;
        row.pid = r.pid;
        row.name = r.name;
        row.path = r.path;
        row.commandLine = r.commandLine;
        row.startTime = r.startTime;
        row.endTime = r.endTime;
        row.ended = r.ended;
        row.exitCode = r.exitCode;
        // Divides by the process's own samples, not the span's length: codes 1000, 2000 and 3000
        // give 20 percent even in a 60-second span.
        row.spanCpuPercent = double(sum) / double(to - from + 1) / kShareScale;
        // The peaks and the processor time are not limited to the span.
        row.peakCpuPercent = double(r.peakCpu) / kShareScale;
        row.cpuTime = r.cpuTime;
        row.peakWorkingSet = r.peakWorkingSet;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<ProcessHistory::Point> ProcessHistory::PointsOf(uint64_t id, uint64_t first,
                                                            uint64_t last) const {
    std::vector<Point> points;
    const auto it = processes_.find(id);
    if (it == processes_.end() || count_ == 0) return points;
    const Record& r = *it->second;
    // Slots outside the record's own samples can hold zeros or values from an hour earlier, so the
    // range is cut before anything is read.
    first = std::max({first, OldestIndex(), r.firstSample});
    last = std::min({last, count_ - 1, r.lastSample});
    for (uint64_t i = first; i <= last && first <= last; ++i) {
        const Chunk* c = r.ChunkAt(i);
        if (!c) continue;
        const size_t slot = (i % kSeconds) % kChunkSlots;
        points.push_back({double(c->cpu[slot]) / kShareScale,
                          uint64_t{c->workingSetKb[slot]} * 1024, ExpandRate(c->disk[slot]),
                          ExpandRate(c->net[slot])});
    }
    return points;
}

size_t ProcessHistory::MemoryBytes() const {
    // Covers the shared rings too, which are arrays inside the object: 3600 * (8 + 2 + 2) = 43,200
    // bytes.
    size_t bytes = sizeof *this;
    const auto text = [](const std::wstring& s) { return s.capacity() * sizeof(wchar_t); };
    // A map node holds its value and three links and a colour.
    constexpr size_t kNode = 4 * sizeof(void*);
    for (const auto& [id, r] : processes_) {
        bytes += kNode + sizeof(id) + sizeof(r) + sizeof(Record) + text(r->name) + text(r->path) +
                 text(r->commandLine);
        // A chunk takes 300 * (2 + 2 + 2 + 4) = 3000 bytes, so a process seen for the full hour
        // costs 36,000.
        for (const auto& c : r->chunks)
            if (c) bytes += sizeof(Chunk);
    }
    bytes += running_.bucket_count() * sizeof(void*) +
             running_.size() * (kNode + sizeof(uint32_t) + sizeof(Record*));
    bytes += endedKeys_.size() * (kNode + sizeof(std::pair<uint32_t, int64_t>) + sizeof(uint64_t));
    for (const auto& [pid, f] : pendingFacts_)
        bytes += kNode + sizeof(Facts) + text(f.path) + text(f.commandLine);
    return bytes;
}

}  // namespace veyra
