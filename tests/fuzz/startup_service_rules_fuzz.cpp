// Run values and service binary paths come from the registry and the service
// manager, which any installer can fill with anything. The rules that turn
// them into the Startup and Services rows must take any data without reading
// past it and keep to what their results promise.
#include <algorithm>
#include <memory>

#include "fuzz_input.h"
#include "views/services/service_logic.h"
#include "views/startup/startup_logic.h"

using namespace veyra;

namespace {

void CheckRunValue(fuzz::FuzzInput& in) {
    const uint32_t type = in.Take<uint8_t>() % 4;  // REG_NONE .. REG_BINARY, REG_SZ among them
    const size_t bufferBytes = in.Take<uint16_t>() % 1024;
    const std::span<const uint8_t> value = in.TakeRest();
    // A block of exactly the value's size: a read past it is caught.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[value.size() ? value.size() : 1]);
    if (!value.empty()) std::memcpy(copy.get(), value.data(), value.size());

    const std::optional<std::wstring> text = RunValueText(type, copy.get(), value.size(), bufferBytes);
    if (!text) return;
    VEYRA_FUZZ_CHECK(type == 1);
    VEYRA_FUZZ_CHECK(value.size() <= bufferBytes);
    VEYRA_FUZZ_CHECK(text->find(L'\0') == std::wstring::npos);
    VEYRA_FUZZ_CHECK((text->size() + 1) * sizeof(wchar_t) <= value.size());

    const std::wstring command = RemoveDoubleQuotes(*text);
    VEYRA_FUZZ_CHECK(command.find(L'"') == std::wstring::npos);
    VEYRA_FUZZ_CHECK(command.size() + static_cast<size_t>(std::count(text->begin(), text->end(), L'"')) == text->size());
    const std::wstring file = CutAtLastSpace(command);
    VEYRA_FUZZ_CHECK(command.compare(0, file.size(), file) == 0);
    if (command.find(L' ') == std::wstring::npos) {
        VEYRA_FUZZ_CHECK(file.empty());
    } else {
        VEYRA_FUZZ_CHECK(command[file.size()] == L' ');
        VEYRA_FUZZ_CHECK(command.find(L' ', file.size() + 1) == std::wstring::npos);
    }
    (void)IsShortcutPath(file);
}

void CheckServicePath(fuzz::FuzzInput& in) {
    const std::wstring path = in.TakeText();
    const std::wstring group = ServiceGroupOfBinaryPath(path);
    VEYRA_FUZZ_CHECK(group.size() <= path.size());
    if (path.find(L"-k") == std::wstring::npos) VEYRA_FUZZ_CHECK(group.empty());
    if (!group.empty()) VEYRA_FUZZ_CHECK(path.find(group) != std::wstring::npos);

    const std::wstring pidText = in.TakeText(64);
    (void)ServicePidValue(pidText);
    const uint32_t pid = in.Take<uint32_t>();
    const std::wstring cell = ServicePidText(pid);
    VEYRA_FUZZ_CHECK(ServicePidValue(cell) == (pid ? static_cast<int64_t>(pid) : 0) ||
                     static_cast<int32_t>(pid) < 0);

    const std::wstring name = in.TakeText(256);
    (void)IsListedStartupName(name);
    (void)IsShortcutPath(name);
    const std::wstring systemDirectory = in.TakeText(300);
    (void)StartupFolderOfSystemDirectory(systemDirectory);
    (void)FavoriteTarget(RunKeyLocation(systemDirectory));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput in(data, size);
    if (in.Take<uint8_t>() & 1) {
        CheckServicePath(in);
    } else {
        CheckRunValue(in);
    }
    return 0;
}
