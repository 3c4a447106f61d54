// Another process's memory is outside data: the addresses and the length in
// its environment block may be anything. The target builds a fake remote
// memory of a few regions from its bytes and checks that the reader asks
// only for fixed or checked sizes and returns only what it read.
#include <vector>

#include "fuzz_input.h"
#include "procinfo/command_line_reader.h"

using namespace veyra;

namespace {

struct Region {
    uint64_t base = 0;
    std::vector<uint8_t> bytes;
};

struct Read {
    uint64_t address;
    size_t size;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput in(data, size);
    const uint64_t peb = in.Take<uint64_t>();
    std::vector<Region> regions;
    const int regionCount = in.Take<uint8_t>() % 5;
    for (int i = 0; i < regionCount && !in.Empty(); ++i) {
        Region r;
        r.base = in.Take<uint64_t>();
        const size_t length = in.Take<uint16_t>() % 4096;
        for (size_t k = 0; k < length && !in.Empty(); ++k) r.bytes.push_back(in.Take<uint8_t>());
        regions.push_back(std::move(r));
    }

    std::vector<Read> reads;
    std::vector<uint8_t> lastRead;
    const RemoteRead read = [&](uint64_t address, std::span<uint8_t> out) {
        reads.push_back({address, out.size()});
        for (const Region& r : regions) {
            if (address < r.base) continue;
            const uint64_t offset = address - r.base;
            if (offset > r.bytes.size() || out.size() > r.bytes.size() - offset) continue;
            std::copy_n(r.bytes.begin() + static_cast<ptrdiff_t>(offset), out.size(), out.begin());
            lastRead.assign(out.begin(), out.end());
            return true;
        }
        return false;
    };

    const std::wstring text = ReadCommandLineFromPeb(peb, read);

    VEYRA_FUZZ_CHECK(reads.size() <= 3);
    if (!reads.empty()) VEYRA_FUZZ_CHECK(reads[0].address == peb && reads[0].size == kPebReadSize);
    if (reads.size() > 1) VEYRA_FUZZ_CHECK(reads[1].size == kParametersReadSize);
    if (reads.size() > 2) {
        VEYRA_FUZZ_CHECK(reads[2].size > 0 && reads[2].size <= kMaxCommandLineBytes);
        VEYRA_FUZZ_CHECK(reads[2].size % 2 == 0);
    }
    // A text cut at the limit ends in the ellipsis, which the block never held.
    const bool cut = text.size() == kMaxCommandLineChars + 1 && text.back() == kCommandLineEllipsis;
    VEYRA_FUZZ_CHECK(text.size() <= kMaxCommandLineChars || cut);
    const size_t readChars = cut ? kMaxCommandLineChars : text.size();
    if (!text.empty()) {
        // The text is the start of the last block read, cut at its first NUL.
        VEYRA_FUZZ_CHECK(reads.size() == 3);
        VEYRA_FUZZ_CHECK(readChars * 2 <= lastRead.size());
        for (size_t i = 0; i < readChars; ++i) {
            const uint16_t unit = static_cast<uint16_t>(lastRead[2 * i] | (lastRead[2 * i + 1] << 8));
            VEYRA_FUZZ_CHECK(unit != 0 && static_cast<wchar_t>(unit) == text[i]);
        }
        VEYRA_FUZZ_CHECK(readChars * 2 == lastRead.size() ||
                         (lastRead[2 * readChars] == 0 && lastRead[2 * readChars + 1] == 0));
    }
    return 0;
}
