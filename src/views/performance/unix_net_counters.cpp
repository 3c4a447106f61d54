#include "views/performance/unix_net_counters.h"

namespace {

using WineGetDosFileNameFn = LPWSTR(CDECL*)(LPCSTR);

}  // namespace

bool UnixNetCounters::Open() {
    if (file_) return true;
    // Only Wine's kernel32 has this; it also finds the file whatever drive
    // letter the Unix root has in the prefix.
    const auto dosName = reinterpret_cast<WineGetDosFileNameFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (!dosName) return false;
    LPWSTR path = dosName("/proc/net/dev");
    if (!path) return false;
    HANDLE h = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    ::HeapFree(::GetProcessHeap(), 0, path);
    if (h == INVALID_HANDLE_VALUE) return false;
    file_.reset(h);
    return true;
}

bool UnixNetCounters::Read(std::vector<veyra::NetDevCounters>& out) {
    out.clear();
    if (!file_) return false;
    // The kernel writes the file anew for every read from its start.
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(file_.get(), start, nullptr, FILE_BEGIN)) return false;
    text_.clear();
    char chunk[4096];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file_.get(), chunk, sizeof chunk, &got, nullptr)) return false;
        if (got == 0) break;
        text_.append(chunk, got);
        if (text_.size() > (1u << 20)) return false;  // not the file it should be
    }
    out = veyra::ParseNetDev(text_);
    return !out.empty();
}

std::string UnixNetCounters::NameOfAlias(const wchar_t* alias) {
    std::string name;
    for (const wchar_t* c = alias; c && *c; ++c) {
        if (*c > 0x7E || *c < 0x21) return {};
        name.push_back(static_cast<char>(*c));
    }
    return name;
}
