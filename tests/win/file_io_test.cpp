// Whole-file reads and the replace-by-rename write of the settings file, on
// real files in a temporary folder.

#include "framework/file_io.h"
#include "framework/win.h"
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <optional>
#include <string>
#include <vector>

namespace {

using wintest::Bytes;
using wintest::FileExists;
using wintest::ReadWholeFile;
using wintest::WriteWholeFile;

std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 131 + 7) & 0xFF);
    return bytes;
}

class WriteFileReplacingTest : public ::testing::Test {
protected:
    wintest::TempFolder folder;
    std::wstring target = folder.File(L"Veyra.CFG");
    std::wstring temp = target + L".new";
};

struct WriteCase {
    const char* name;
    std::optional<std::vector<uint8_t>> before;  // nullopt: no file yet
    std::vector<uint8_t> written;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WriteFileReplacingCases : public WriteFileReplacingTest,
                                public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteFileReplacingCases, LeavesExactlyTheNewBytes) {
    const WriteCase& c = GetParam();
    if (c.before) {
        ASSERT_TRUE(WriteWholeFile(target, *c.before));
    }
    EXPECT_TRUE(fw::WriteFileReplacing(target, c.written));
    EXPECT_EQ(ReadWholeFile(target), c.written);
    EXPECT_FALSE(FileExists(temp)) << "the temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    FileIo, WriteFileReplacingCases,
    ::testing::Values(WriteCase{"NewFile", std::nullopt, Bytes("fresh settings")},
                      WriteCase{"ReplacesLongerFile", Pattern(4000), Bytes("short")},
                      WriteCase{"ReplacesShorterFile", Bytes("short"), Pattern(1526)},
                      WriteCase{"EmptyContent", Bytes("old"), {}},
                      // Crosses the write loop's 1 MiB chunks.
                      WriteCase{"LargerThanOneChunk", Bytes("old"), Pattern((1u << 20) * 2 + 17)}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// Wine run as root writes to and replaces read-only files (the Unix
// permission it maps the attribute to does not bind root), so there the
// read-only cases cannot be shown.
bool ReadOnlyIsEnforced(const std::wstring& readOnlyFile) {
    HANDLE h = ::CreateFileW(readOnlyFile.c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return true;
    ::CloseHandle(h);
    return false;
}

enum class Obstacle {
    kReadOnly,  // the user made the file read-only
    kHeldOpen,  // another program has it open without delete sharing
};

struct BlockedCase {
    const char* name;
    Obstacle obstacle;
    bool noTemporaryFile;  // the in-place fallback is taken
};

void PrintTo(const BlockedCase& c, std::ostream* os) { *os << c.name; }

class TargetCannotBeReplaced : public WriteFileReplacingTest,
                               public ::testing::WithParamInterface<BlockedCase> {};

TEST_P(TargetCannotBeReplaced, FailsAndKeepsTheOldContent) {
    const BlockedCase& c = GetParam();
    const auto old = Bytes("the user's settings");
    ASSERT_TRUE(WriteWholeFile(target, old));
    if (c.noTemporaryFile) {
        ASSERT_TRUE(::CreateDirectoryW(temp.c_str(), nullptr));
    }
    HANDLE holder = INVALID_HANDLE_VALUE;
    if (c.obstacle == Obstacle::kReadOnly) {
        // Wine run as root could write the file (see above); the write must leave it alone
        // because of the attribute, not because the system refuses.
        ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
        if (!ReadOnlyIsEnforced(target)) std::printf("note: read-only files are writable here\n");
    } else {
        holder = ::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    }

    const bool wrote = fw::WriteFileReplacing(target, Bytes("something else entirely"));

    if (holder != INVALID_HANDLE_VALUE) ::CloseHandle(holder);
    if (c.obstacle == Obstacle::kReadOnly) {
        const DWORD attributes = ::GetFileAttributesW(target.c_str());
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            << "the file lost its read-only attribute";
    }
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(ReadWholeFile(target), old);
    if (!c.noTemporaryFile) {
        EXPECT_FALSE(FileExists(temp)) << "the temporary file was left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(
    FileIo, TargetCannotBeReplaced,
    ::testing::Values(BlockedCase{"ReadOnly", Obstacle::kReadOnly, false},
                      BlockedCase{"ReadOnlyInPlace", Obstacle::kReadOnly, true},
                      BlockedCase{"HeldOpen", Obstacle::kHeldOpen, false},
                      BlockedCase{"HeldOpenInPlace", Obstacle::kHeldOpen, true}),
    [](const ::testing::TestParamInfo<BlockedCase>& info) { return std::string(info.param.name); });

// Wine ignores folder permissions for root and has no folder ACLs, so a
// folder that refuses new files cannot be made here. What the write sees in
// that case, a temporary file that cannot be created, is made instead by a
// folder standing where the temporary file would go.
TEST_F(WriteFileReplacingTest, FallsBackToInPlaceWhenNoTemporaryFileCanBeMade) {
    ASSERT_TRUE(WriteWholeFile(target, Pattern(3000)));
    ASSERT_TRUE(::CreateDirectoryW(temp.c_str(), nullptr));
    const auto written = Bytes("written in place");

    EXPECT_TRUE(fw::WriteFileReplacing(target, written));
    EXPECT_EQ(ReadWholeFile(target), written) << "the old content was not fully replaced";
}

TEST_F(WriteFileReplacingTest, MissingFolderFails) {
    const std::wstring nowhere = folder.File(L"no such folder\\Veyra.CFG");
    EXPECT_FALSE(fw::WriteFileReplacing(nowhere, Bytes("x")));
    EXPECT_FALSE(FileExists(nowhere));
}

struct ReadCase {
    const char* name;
    size_t fileSize;
    size_t maxBytes;
    size_t expectedSize;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadFileBytesCases : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadFileBytesCases, ReadsUpToTheCap) {
    const ReadCase& c = GetParam();
    wintest::TempFolder folder;
    const std::wstring path = folder.File(L"data.bin");
    const auto content = Pattern(c.fileSize);
    ASSERT_TRUE(WriteWholeFile(path, content));

    const auto got = fw::ReadFileBytes(path, c.maxBytes);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, std::vector<uint8_t>(content.begin(), content.begin() + c.expectedSize));
}

INSTANTIATE_TEST_SUITE_P(
    FileIo, ReadFileBytesCases,
    ::testing::Values(ReadCase{"EmptyFile", 0, 1526, 0}, ReadCase{"SmallerThanCap", 100, 1526, 100},
                      ReadCase{"ExactlyTheCap", 1526, 1526, 1526},
                      ReadCase{"LargerThanCap", 4000, 1526, 1526},
                      ReadCase{"ZeroCap", 10, 0, 0},
                      // Crosses the read loop's 1 MiB chunks, capped inside the third.
                      ReadCase{"CapBeyondOneChunk", (1u << 20) * 3, (1u << 20) * 2 + 5,
                               (1u << 20) * 2 + 5}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(ReadFileBytes, NothingForAMissingFileOrAFolder) {
    wintest::TempFolder folder;
    EXPECT_FALSE(fw::ReadFileBytes(folder.File(L"missing.cfg"), 1526).has_value());
    EXPECT_FALSE(fw::ReadFileBytes(folder.path(), 1526).has_value());
}

// The preferences program may hold the file open for writing while Veyra
// reads it.
TEST(ReadFileBytes, ReadsAFileOpenForWritingElsewhere) {
    wintest::TempFolder folder;
    const std::wstring path = folder.File(L"shared.cfg");
    ASSERT_TRUE(WriteWholeFile(path, Bytes("shared")));
    HANDLE writer = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const auto got = fw::ReadFileBytes(path, 1526);
    ::CloseHandle(writer);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, Bytes("shared"));
}

}  // namespace
