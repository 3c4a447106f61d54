// The settings file is whatever is on disk: any bytes, any length. A file
// that parses must survive a save and a second load unchanged, and the
// start-up load must always end with a usable record.
#include <cstring>

#include "app/settings_record.h"
#include "fuzz_input.h"

using namespace veyra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> file(data, size);
    const std::optional<SettingsRecord> parsed = ParseSettings(file);
    if (parsed) {
        const std::vector<uint8_t> saved = SerializeSettings(*parsed);
        VEYRA_FUZZ_CHECK(saved.size() == kSettingsFileSize);
        // The record is plain data: the file's own bytes come back.
        VEYRA_FUZZ_CHECK(std::memcmp(saved.data(), data, kSettingsFileSize) == 0);
        const std::optional<SettingsRecord> again = ParseSettings(saved);
        VEYRA_FUZZ_CHECK(again.has_value());
        VEYRA_FUZZ_CHECK(std::memcmp(&*again, &*parsed, sizeof(SettingsRecord)) == 0);
    }

    SettingsRecord live{};
    const bool valid = LoadSettings(live, file);
    VEYRA_FUZZ_CHECK(valid == parsed.has_value());
    // Whatever the file held, what the program then saves is a valid file.
    VEYRA_FUZZ_CHECK(ParseSettings(SerializeSettings(live)).has_value());
    return 0;
}
