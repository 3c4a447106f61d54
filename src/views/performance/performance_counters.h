// What both halves of the Performance page read the system with: one logical
// processor's times and a performance counter kept open between reads.
#pragma once

#include "framework/win.h"

#include <cstdint>

// One logical processor's times as the system reports them (100-ns units).
struct ProcessorTimes {
    int64_t idle;
    int64_t kernel;  // includes idle
    int64_t user;
    int64_t dpc;
    int64_t interrupt;
    uint32_t interruptCount;
};
static_assert(sizeof(ProcessorTimes) == 48);

// One performance counter whose query stays open: opening a query and adding
// a counter loads the counter's provider, which each tick would pay for
// again; kept open, a read is one collection. A counter the system lacks is
// asked for again only now and then.
class CounterReader {
public:
    explicit CounterReader(const wchar_t* path) : path_(path) {}
    ~CounterReader();
    CounterReader(const CounterReader&) = delete;
    CounterReader& operator=(const CounterReader&) = delete;
    // The counter's value now; 0 when it cannot be read.
    double Read();

private:
    void Close();
    const wchar_t* path_;
    HANDLE query_ = nullptr;
    HANDLE counter_ = nullptr;
    int readsUntilRetry_ = 0;
};
