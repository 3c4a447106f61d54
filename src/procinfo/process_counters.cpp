/*
 * Keeps one performance counter query open with three wildcard counters, and copies each
 * collection into plain arrays for the matching code. ReadProcessCounters asks a shared cache,
 * which decides when to open, close and collect and lets one thread at a time do so; the handles
 * and the buffer here have no lock of their own and rely on that. A failed Open makes the cache
 * give up for good, while a failed Collect only leaves it without figures until the next one.
 */
#include "procinfo/process_counters.h"

#include "framework/win.h"

#include <pdh.h>
#include <pdhmsg.h>

#include <vector>

namespace veyra {

namespace {

// The English paths resolve on every display language.
constexpr const wchar_t* kIdPath = L"\\Process(*)\\ID Process";
constexpr const wchar_t* kPrivatePath = L"\\Process(*)\\Working Set - Private";
constexpr const wchar_t* kWorkingSetPath = L"\\Process(*)\\Working Set";

class PdhProcessCounters : public ProcessCounterSource {
public:
    ~PdhProcessCounters() override { Close(); }

    bool Open() override {
        Close();
        if (::PdhOpenQueryW(nullptr, 0, &query_) != ERROR_SUCCESS) {
            query_ = nullptr;
            return false;
        }
        if (::PdhAddEnglishCounterW(query_, kIdPath, 0, &ids_) != ERROR_SUCCESS ||
            ::PdhAddEnglishCounterW(query_, kPrivatePath, 0, &private_) != ERROR_SUCCESS ||
            ::PdhAddEnglishCounterW(query_, kWorkingSetPath, 0, &workingSet_) != ERROR_SUCCESS) {
            // One missing counter fails the whole open, so a query that stays open has all three
            // handles set.
            Close();
            return false;
        }
        return true;
    }

    void Close() override {
        if (query_) ::PdhCloseQuery(query_);
        query_ = nullptr;
        // Closing the query also frees its counters, so their handles must not outlive it.
        ids_ = private_ = workingSet_ = nullptr;
    }

    bool Collect(ProcessCounterArrays& out) override {
        if (!query_ || ::PdhCollectQueryData(query_) != ERROR_SUCCESS) return false;
        // All three arrays come from the one collection just made.
        return ReadArray(ids_, out.ids) && ReadArray(private_, out.privateWs) &&
               ReadArray(workingSet_, out.workingSet);
    }

private:
    // The counter's value for every instance of the last collection.
    bool ReadArray(PDH_HCOUNTER counter, std::vector<CounterArrayItem>& out) {
        out.clear();
        for (int attempt = 0; attempt < 2; ++attempt) {
            DWORD bytes = 0, count = 0;
            // With no buffer the call only reports the size needed, so PDH_MORE_DATA is the
            // expected answer here and any other status ends the read. If the filled call asks for
            // more again, the size is asked for once more before giving up.
            PDH_STATUS status =
                ::PdhGetFormattedCounterArrayW(counter, PDH_FMT_LARGE, &bytes, &count, nullptr);
            if (status != static_cast<PDH_STATUS>(PDH_MORE_DATA)) return false;
            // Whole 8-byte elements keep the items aligned.
            buffer_.assign(bytes / sizeof(LONGLONG) + 1, 0);
            // The size passed on is the rounded one: 100 bytes needed become 13 elements, or 104
            // bytes.
            bytes = static_cast<DWORD>(buffer_.size() * sizeof(LONGLONG));
            auto* items = reinterpret_cast<PDH_FMT_COUNTERVALUE_ITEM_W*>(buffer_.data());
            status = ::PdhGetFormattedCounterArrayW(counter, PDH_FMT_LARGE, &bytes, &count, items);
            if (status == static_cast<PDH_STATUS>(PDH_MORE_DATA)) continue;
            if (status != ERROR_SUCCESS) return false;
            out.reserve(count);
            for (DWORD i = 0; i < count; ++i) {
                const PDH_FMT_COUNTERVALUE_ITEM_W& item = items[i];
                const bool valid = item.FmtValue.CStatus == PDH_CSTATUS_VALID_DATA ||
                                   item.FmtValue.CStatus == PDH_CSTATUS_NEW_DATA;
                // Invalid items are kept, because matching numbers items by their position among
                // equal names; dropping one would shift the later ones. The name is copied since
                // szName points into the buffer, which the next array overwrites.
                out.push_back({item.szName ? item.szName : L"",
                               static_cast<double>(item.FmtValue.largeValue), valid});
            }
            return true;
        }
        return false;
    }

    PDH_HQUERY query_ = nullptr;
    PDH_HCOUNTER ids_ = nullptr;
    PDH_HCOUNTER private_ = nullptr;
    PDH_HCOUNTER workingSet_ = nullptr;
    std::vector<LONGLONG> buffer_;  // only the collecting thread uses it
};

}  // namespace

bool ReadProcessCounters(uint32_t pid, ProcessCounterFigures& out) {
    // Never destroyed: workers may still ask while the program exits, and the
    // system closes the query with the process.
    static auto* const source = new PdhProcessCounters;
    // The cache holds a reference to the source, so the source is made first. Both are built once,
    // even when several threads make the first call together.
    static auto* const cache =
        new ProcessCounterCache(*source, [] { return static_cast<uint64_t>(::GetTickCount64()); });
    return cache->Read(pid, out);
}

}  // namespace veyra
