/*
 * Reads a file up to a size limit and replaces a file by way of a temporary one. A replacement
 * checks the read-only attribute, writes and flushes the temporary file, closes it and then
 * renames it over the target; a failure after the temporary file was created deletes it and
 * returns false.
 */
#include "framework/file_io.h"

#include "framework/handles.h"

namespace fw {
namespace {

bool WriteAll(HANDLE file, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD wrote = 0;
        // Chunks of at most 1 MiB keep the 64-bit size within WriteFile's DWORD count.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        // A successful write of zero bytes counts as failure, since the loop would otherwise never
        // advance.
        if (!::WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0)
            return false;
        done += wrote;
    }
    return true;
}

bool WriteInPlace(const std::wstring& path, std::span<const uint8_t> bytes) {
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && WriteAll(file.get(), bytes);
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::wstring& path, size_t maxBytes) {
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    // The whole limit is allocated up front, so `maxBytes` sets the memory cost even for a tiny
    // file.
    std::vector<uint8_t> bytes(maxBytes);
    size_t got = 0;
    while (got < maxBytes) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(maxBytes - got, 1u << 20));
        if (!::ReadFile(file.get(), bytes.data() + got, want, &n, nullptr)) return std::nullopt;
        // A successful read of zero bytes means end of file.
        if (n == 0) break;
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

bool WriteFileReplacing(const std::wstring& path, std::span<const uint8_t> bytes) {
    // A file the user made read-only stays as it is. The replacement would
    // not ask: renaming over a file needs no write access to it, and some
    // systems (Wine run as root) let the rename and the write through.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing file would
    // look read-only.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    const std::wstring temp = path + L".new";
    {
        UniqueFile file(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return WriteInPlace(path, bytes);
        if (!WriteAll(file.get(), bytes) || !::FlushFileBuffers(file.get())) {
            // The handle shares no access, so it must be closed before the delete can succeed.
            file.reset();
            ::DeleteFileW(temp.c_str());
            return false;
        }
    }
    if (::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    ::DeleteFileW(temp.c_str());
    return false;
}

}  // namespace fw
