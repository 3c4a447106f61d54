// Splits a fuzzer's bytes into the typed pieces a target needs. Running out
// of bytes is not an error: every read then gives zero or an empty string,
// so short inputs still reach the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace veyra::fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    template <typename T>
    T Take() {
        T value{};
        const size_t n = sizeof(T) < Left() ? sizeof(T) : Left();
        if (n) std::memcpy(&value, data_ + pos_, n);
        pos_ += n;
        return value;
    }

    // Text as the program holds it on Windows: UTF-16 code units, one per
    // wchar_t, whatever the width of wchar_t here. Up to `maxUnits` units, or
    // up to a unit of 0xFFFF, which the targets use as a separator (it never
    // ends a real cell, so a cell may hold NULs and lone surrogates).
    std::wstring TakeText(size_t maxUnits = 4096) {
        std::wstring text;
        while (Left() >= 2 && text.size() < maxUnits) {
            const uint16_t unit = Take<uint16_t>();
            if (unit == 0xFFFF) break;
            text.push_back(static_cast<wchar_t>(unit));
        }
        return text;
    }

    std::wstring TakeRestAsText() { return TakeText(static_cast<size_t>(-1)); }

    std::span<const uint8_t> TakeRest() {
        std::span<const uint8_t> rest(data_ + pos_, Left());
        pos_ = size_;
        return rest;
    }

    size_t Left() const { return size_ - pos_; }
    bool Empty() const { return pos_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Every character of `text` is a UTF-16 code unit.
inline bool HoldsOnlyCodeUnits(const std::wstring& text) {
    for (wchar_t c : text) {
        if (static_cast<uint32_t>(c) > 0xFFFF) return false;
    }
    return true;
}

// Stops the run the way a sanitizer finding does, so libFuzzer keeps the input.
#define VEYRA_FUZZ_CHECK(cond)                                                   \
    do {                                                                         \
        if (!(cond)) {                                                           \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            __builtin_trap();                                                    \
        }                                                                        \
    } while (0)

}  // namespace veyra::fuzz
