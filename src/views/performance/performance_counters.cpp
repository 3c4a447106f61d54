#include "views/performance/performance_counters.h"

#include <pdh.h>

CounterReader::~CounterReader() { Close(); }

void CounterReader::Close() {
    // Closing the query removes its counter as well.
    if (query_) ::PdhCloseQuery(query_);
    query_ = counter_ = nullptr;
}

double CounterReader::Read() {
    if (!query_) {
        if (readsUntilRetry_ > 0) {
            --readsUntilRetry_;
            return 0;
        }
        // English paths, so a localised system finds them too.
        if (::PdhOpenQueryW(nullptr, 0, &query_) != ERROR_SUCCESS) query_ = nullptr;
        if (!query_ || ::PdhAddEnglishCounterW(query_, path_, 0, &counter_) != ERROR_SUCCESS) {
            Close();
            readsUntilRetry_ = 120;  // a minute at the fastest speed
            return 0;
        }
    }
    PDH_FMT_COUNTERVALUE v{};
    if (::PdhCollectQueryData(query_) != ERROR_SUCCESS ||
        ::PdhGetFormattedCounterValue(counter_, PDH_FMT_DOUBLE, nullptr, &v) != ERROR_SUCCESS)
        return 0;
    return v.doubleValue;
}
