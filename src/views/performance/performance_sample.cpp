/*
 * Turns the raw readings of one tick into a sample of the machine. BuildSample is the way in:
 * memory figures come from the current readings alone, while processor, disk and adapter figures
 * come from the difference to the values kept in the history. Each of the three helpers uses its
 * own part of that history and leaves it at the new readings, so a set of readings must go through
 * once, in tick order. The load percentages are plain means over the processors, disks or
 * adapters, and 0 when there are none.
 */
#include "views/performance/performance_sample.h"

namespace veyra {

namespace {

void SampleProcessors(const SystemReadings& readings, SampleHistory& history,
                      PerformanceSample& out) {
    const size_t n = readings.processors.size();
    // The history only grows here. A processor seen for the first time gets zeroed times, so its
    // first difference is its whole count so far.
    if (history.processors.size() < n) history.processors.resize(n, ProcessorTimes{});
    out.processorUse.resize(n);
    out.processorKernel.resize(n);
    double total = 0, kernel = 0;
    for (size_t i = 0; i < n; ++i) {
        const ProcessorTimes& now = readings.processors[i];
        ProcessorTimes& before = history.processors[i];
        const ProcessorShare share = ProcessorShareOf(
            now.user - before.user, now.kernel - before.kernel, now.idle - before.idle);
        // Each cell moves in whole percent, as the shares are integers.
        out.processorUse[i] = static_cast<float>(share.use) / 100.0f;
        out.processorKernel[i] = static_cast<float>(share.kernel) / 100.0f;
        total += out.processorUse[i];
        kernel += out.processorKernel[i];
        // `before` refers into the history, so this may only happen once the share has been taken.
        before = now;
    }
    // Four processors at 50, 30, 20 and 0 percent give 1.0 / 4 = 0.25, and a load of 25 percent.
    out.cpuTotal = n ? total / static_cast<double>(n) : 0;
    out.cpuKernel = n ? kernel / static_cast<double>(n) : 0;
    out.cpuLoadPercent = out.cpuTotal * 100.0;
}

void SampleDisks(const SystemReadings& readings, SampleHistory& history, double interval,
                 PerformanceSample& out) {
    out.disksSampled = readings.disksRead;
    // `out.disks` stays empty and the load 0; `disksSampled` tells this apart from a sample that
    // found no disks.
    if (!readings.disksRead) return;
    double sum = 0;
    for (const DiskReading& reading : readings.disks) {
        // A disk not met before gets a fresh entry with previous counts of 0, which stand for no
        // reading yet.
        SampleHistory::Disk& before = history.disks[reading.disk];
        DiskFigures s;
        s.disk = reading.disk;
        s.readRate = CounterRate(reading.counters.bytesRead, before.previousRead, interval);
        s.writeRate = CounterRate(reading.counters.bytesWritten, before.previousWritten, interval);
        s.activity = DiskActivityOf(reading.counters, before.times);
        sum += s.activity.active;
        out.disks.push_back(s);
    }
    out.diskLoadPercent =
        out.disks.empty() ? 0.0 : sum / static_cast<double>(out.disks.size()) * 100.0;
}

void SampleAdapters(const SystemReadings& readings, SampleHistory& history, double interval,
                    PerformanceSample& out) {
    if (!readings.adaptersRead) return;
    double sum = 0;
    for (const AdapterReading& reading : readings.adapters) {
        SampleHistory::Adapter& before = history.adapters[reading.index];
        AdapterFigures s;
        s.index = reading.index;
        s.receiveRate = CounterRate(reading.received, before.previousReceived, interval);
        s.sendRate = CounterRate(reading.sent, before.previousSent, interval);
        // An idle adapter does not count towards the sum, but still towards
        // the adapters it is the mean over.
        const double u = AdapterUtilisation(s.receiveRate, s.sendRate, reading.linkSpeed);
        if (u > 0.001) sum += u;
        out.adapters.push_back(s);
    }
    // Three adapters at 0.3, 0.0005 and 0 sum to 0.3, since the second is under the threshold, and
    // give 0.3 / 3 = 10 percent.
    out.networkLoadPercent =
        out.adapters.empty() ? 0.0 : sum / static_cast<double>(out.adapters.size()) * 100.0;
}

}  // namespace

MemorySample MemorySampleOf(const SystemReadings& readings, uint64_t totalPhysicalBytes) {
    MemorySample m;
    m.pages = readings.memory;
    const double page = static_cast<double>(m.pages.pageSize);
    if (const std::optional<MemoryParts>& k = readings.kernelMemory) {
        m.modifiedBytes = static_cast<double>(k->modified);
        m.standbyBytes = static_cast<double>(k->standby);
        m.inUseBytes = k->inUse;
        m.kernelParts = k;
    } else {
        m.modifiedBytes = readings.modifiedCounter;
        // Available pages hold standby, free and zeroed memory, so taking off the last two leaves
        // standby. Without that counter `standbyBytes` stays empty rather than 0.
        if (readings.freeAndZeroCounter)
            m.standbyBytes = static_cast<double>(m.pages.physicalAvailable) * page -
                             *readings.freeAndZeroCounter;
        // The physical total already leaves out what the hardware reserves.
        m.inUseBytes = MemoryInUseBytes(
            static_cast<uint64_t>(static_cast<double>(m.pages.physicalTotal) * page),
            static_cast<uint64_t>(static_cast<double>(m.pages.physicalAvailable) * page),
            static_cast<uint64_t>(m.modifiedBytes));
    }
    const double total = static_cast<double>(totalPhysicalBytes);
    m.fraction = total > 0 ? static_cast<double>(m.inUseBytes) / total : 0;
    // The total is the caller's and the bytes in use come from the readings, so nothing else keeps
    // the quotient within 1.
    if (m.fraction > 1) m.fraction = 1;
    return m;
}

uint64_t AvailableBytes(const MemorySample& memory) {
    // The kernel's split is in bytes already; the page count below has to be multiplied by the
    // page size.
    if (memory.kernelParts) return memory.kernelParts->standby + memory.kernelParts->free;
    return memory.pages.physicalAvailable * memory.pages.pageSize;
}

PerformanceSample BuildSample(const SystemReadings& readings, SampleHistory& history,
                              double intervalSeconds, uint64_t totalPhysicalBytes) {
    PerformanceSample out;
    out.memory = MemorySampleOf(readings, totalPhysicalBytes);
    out.memoryLoadPercent = out.memory.fraction * 100.0;
    out.counts = readings.counts;
    SampleDisks(readings, history, intervalSeconds, out);
    SampleAdapters(readings, history, intervalSeconds, out);
    SampleProcessors(readings, history, out);
    out.clockGhz = readings.clockGhz;
    return out;
}

}  // namespace veyra
