// A performance counter kept open between reads, for the Performance tab's
// sampler.
#pragma once

#include "framework/win.h"

#include <cstdint>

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
