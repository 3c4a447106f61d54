#include "views/startup/startup_logic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace veyra {
namespace {

constexpr uint32_t kRegSz = 1, kRegExpandSz = 2, kRegBinary = 3, kRegMultiSz = 7;

// The bytes of a wide text, optionally with its terminating NUL.
std::vector<uint8_t> Bytes(const std::wstring& text, bool terminated = true) {
    std::vector<uint8_t> bytes((text.size() + (terminated ? 1 : 0)) * sizeof(wchar_t));
    std::memcpy(bytes.data(), text.c_str(), bytes.size());
    return bytes;
}

TEST(RunValueText, TakesATerminatedStringUpToItsFirstNul) {
    const std::vector<uint8_t> data = Bytes(L"\"C:\\Program Files\\a.exe\" /x");
    EXPECT_EQ(RunValueText(kRegSz, data.data(), data.size()), L"\"C:\\Program Files\\a.exe\" /x");
    // An embedded NUL ends the text; what follows it is not shown.
    std::vector<uint8_t> two = Bytes(L"a.exe");
    const std::vector<uint8_t> tail = Bytes(L"junk");
    two.insert(two.end(), tail.begin(), tail.end());
    EXPECT_EQ(RunValueText(kRegSz, two.data(), two.size()), L"a.exe");
    const std::vector<uint8_t> empty = Bytes(L"");
    EXPECT_EQ(RunValueText(kRegSz, empty.data(), empty.size()), L"");
}

TEST(RunValueText, SkipsOtherTypesUnterminatedAndOverlongData) {
    const std::vector<uint8_t> data = Bytes(L"%SystemRoot%\\x.exe");
    for (uint32_t type : {0u, kRegExpandSz, kRegBinary, 4u, kRegMultiSz, 11u})
        EXPECT_FALSE(RunValueText(type, data.data(), data.size())) << type;

    const std::vector<uint8_t> open = Bytes(L"C:\\x.exe", false);
    EXPECT_FALSE(RunValueText(kRegSz, open.data(), open.size()));
    // An odd byte count leaves half a character, which is not a terminator.
    std::vector<uint8_t> odd = Bytes(L"ab", false);
    odd.push_back(0);
    EXPECT_FALSE(RunValueText(kRegSz, odd.data(), odd.size()));
    EXPECT_FALSE(RunValueText(kRegSz, nullptr, 0));
    EXPECT_FALSE(RunValueText(kRegSz, nullptr, 4));

    // 259 characters and the NUL fill the 260-character buffer exactly; one
    // more does not fit.
    const std::vector<uint8_t> fits = Bytes(std::wstring(259, L'x'));
    EXPECT_EQ(RunValueText(kRegSz, fits.data(), fits.size()), std::wstring(259, L'x'));
    const std::vector<uint8_t> tooLong = Bytes(std::wstring(260, L'x'));
    EXPECT_FALSE(RunValueText(kRegSz, tooLong.data(), tooLong.size()));
}

TEST(RunValueText, NeverReadsPastTheGivenSize) {
    // Under the sanitizer a read past the exact-size block fails the test.
    const std::wstring text = L"abc";
    auto* exact = new uint8_t[text.size() * sizeof(wchar_t)];
    std::memcpy(exact, text.data(), text.size() * sizeof(wchar_t));
    EXPECT_FALSE(RunValueText(kRegSz, exact, text.size() * sizeof(wchar_t)));
    delete[] exact;
    // Unaligned data is read correctly too.
    std::vector<uint8_t> shifted(1);
    const std::vector<uint8_t> data = Bytes(L"ok");
    shifted.insert(shifted.end(), data.begin(), data.end());
    EXPECT_EQ(RunValueText(kRegSz, shifted.data() + 1, data.size()), L"ok");
}

struct CommandCase {
    const wchar_t* data;
    const wchar_t* command;  // quotes removed
    const wchar_t* cut;      // the file when the command names none as a whole
};

class RunCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(RunCommand, LosesItsQuotesAndIsCutAtTheLastSpace) {
    const std::wstring command = RemoveDoubleQuotes(GetParam().data);
    EXPECT_EQ(command, GetParam().command);
    EXPECT_EQ(CutAtLastSpace(command), GetParam().cut);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RunCommand,
    ::testing::Values(
        CommandCase{L"\"C:\\Program Files\\Tool\\tool.exe\" /background",
                    L"C:\\Program Files\\Tool\\tool.exe /background", L"C:\\Program Files\\Tool\\tool.exe"},
        // A path with spaces and several arguments keeps all but the last one.
        CommandCase{L"\"C:\\Program Files\\Tool\\tool.exe\" -a -b", L"C:\\Program Files\\Tool\\tool.exe -a -b",
                    L"C:\\Program Files\\Tool\\tool.exe -a"},
        CommandCase{L"C:\\tool.exe", L"C:\\tool.exe", L""},
        CommandCase{L"\"C:\\tool.exe\"", L"C:\\tool.exe", L""},
        // Every quote goes, also one inside an argument.
        CommandCase{L"a.exe \"x\"y\"", L"a.exe xy", L"a.exe"},
        CommandCase{L"", L"", L""},
        CommandCase{L"trailing ", L"trailing ", L"trailing"}));

TEST(StartupFolder, LiesOnTheSystemDrive) {
    EXPECT_EQ(StartupFolderOfSystemDirectory(L"C:\\windows\\system32"),
              L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\");
    EXPECT_EQ(StartupFolderOfSystemDirectory(L"D:\\WINNT\\System32"),
              L"D:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\");
    EXPECT_EQ(StartupFolderOfSystemDirectory(L"C:"),
              L"C:ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\");
}

TEST(StartupFolder, ListsEverythingButDotsAndLowerCaseDesktopIni) {
    for (const wchar_t* skipped : {L".", L"..", L"desktop.ini"}) EXPECT_FALSE(IsListedStartupName(skipped)) << skipped;
    for (const wchar_t* listed : {L"Desktop.ini", L"DESKTOP.INI", L"desktop.ini.lnk", L"sub folder", L"...", L"a.lnk"})
        EXPECT_TRUE(IsListedStartupName(listed));
}

TEST(StartupFolder, ShortcutsAreKnownByTheirExtensionInAnyCase) {
    for (const wchar_t* yes : {L"a.lnk", L"C:\\x\\Tool.LNK", L".lnk", L"b.LnK"}) EXPECT_TRUE(IsShortcutPath(yes)) << yes;
    for (const wchar_t* no : {L"lnk", L"a.lnk ", L"a.exe", L"", L"a.ln", L"alnk"}) EXPECT_FALSE(IsShortcutPath(no)) << no;
}

TEST(StartupLocation, RunKeysAreNamedUnderTheMachineRoot) {
    EXPECT_EQ(RunKeyLocation(kRunKeyPath), L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
    EXPECT_EQ(RunKeyLocation(kRunKeyPathWow64),
              L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run");
    EXPECT_EQ(FavoriteTarget(RunKeyLocation(kRunKeyPath)),
              L"Computer\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
}

TEST(RegistryFavorite, CommandCountsTheTemporaryFavouriteLast) {
    // Three favourites of the user and the temporary one.
    EXPECT_EQ(FavoriteCommandId(4), 1285);
    // Without the Favorites key nothing was written or counted.
    EXPECT_EQ(FavoriteCommandId(0), 1281);
    EXPECT_EQ(FavoriteCommandId(1), 1282);
}

TEST(RegistryFavorite, NameIsTheSignedSeedOrTheFirstFreeOneAfterIt) {
    EXPECT_EQ(UnusedFavoriteName(12345, nullptr), L"12345");
    // A sum past 2^31 shows as a negative number.
    EXPECT_EQ(UnusedFavoriteName(0x80000000u, nullptr), L"-2147483648");
    EXPECT_EQ(UnusedFavoriteName(0xFFFFFFFFu, nullptr), L"-1");

    const std::set<std::wstring> existing = {L"-1", L"0", L"1", L"7"};
    const auto taken = [&](const std::wstring& name) { return existing.count(name) > 0; };
    EXPECT_EQ(UnusedFavoriteName(0xFFFFFFFFu, taken), L"2");
    EXPECT_EQ(UnusedFavoriteName(7, taken), L"8");
    EXPECT_EQ(UnusedFavoriteName(5, taken), L"5");
}

}  // namespace
}  // namespace veyra
