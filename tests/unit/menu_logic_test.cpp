/*
 * Pins the small text functions behind the menus: the screenshot's file name, the build line, the
 * choice between a configured link and its fallback, the order of task descriptions and the text
 * shown for a task. Dates, names and addresses are passed in as plain values, so no result depends
 * on the current time. The LC_TIME locale belongs to the whole process, so the screenshot tests
 * set it before they call.
 */
#include "mainwnd/menu_logic.h"

#include <gtest/gtest.h>

#include <clocale>

namespace veyra {
namespace {

// std::tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11. The
// weekday and day of the year stay 0, so a format that prints them would be wrong here.
std::tm At(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(ScreenshotFileName, DateAndTwentyFourHourTimeWithoutColons) {
    std::setlocale(LC_TIME, "C");
    EXPECT_EQ(ScreenshotFileName(At(2026, 12, 15, 8, 5, 9)), L"Veyra_(20261215-080509)");
    // Afternoon hours stay on the 24-hour clock.
    EXPECT_EQ(ScreenshotFileName(At(2014, 8, 6, 23, 59, 59)), L"Veyra_(20140806-235959)");
}

TEST(ScreenshotFileName, HoldsNoCharacterAFileNameCannotHold) {
    std::setlocale(LC_TIME, "C");
    const std::wstring name = ScreenshotFileName(At(2026, 1, 2, 3, 4, 5));
    EXPECT_EQ(name.find_first_of(L"\\/:*?\"<>|"), std::wstring::npos) << name.size();
}

TEST(BuildLine, DateTwoSpacesTimeTwoSpacesBracketedNumber) {
    // The two blanks in the first date are how __DATE__ pads a one-digit day; they must come
    // through unchanged.
    EXPECT_EQ(BuildLine("Aug  6 2014", "13:18:09", "1.0.4.73"), L"Aug  6 2014  13:18:09  [1.0.4.73]");
    EXPECT_EQ(BuildLine("Dec 15 2026", "08:00:00", "2.0.0.1"), L"Dec 15 2026  08:00:00  [2.0.0.1]");
}

TEST(LinkAddress, OnlyWebAddressesGetThrough) {
    const std::wstring fallback = L"https://fallback.example.org/";
    struct Case {
        const wchar_t* configured;
        bool kept;
    };
    // An address is kept only with a web scheme, which may be in capitals, and a host after the
    // slashes. A blank or tab rejects the whole address, even in front, where it is not trimmed.
    const Case cases[] = {
        {L"https://veyra.example.org/help", true},
        {L"HTTP://veyra.example.org", true},
        {L"", false},
        {L"calc.exe", false},
        {L"C:\\Windows\\System32\\cmd.exe", false},
        {L"file:///C:/Windows/System32/cmd.exe", false},
        {L"https://", false},
        {L"https:///path-without-host", false},
        {L"https://a.example.org/ x", false},
        {L"https://a.example.org/\tx", false},
        {L" https://a.example.org/", false},
        {L"javascript:alert(1)", false},
    };
    for (const Case& c : cases) {
        // A kept address comes back exactly as configured, capitals included.
        EXPECT_EQ(LinkAddress(c.configured, fallback), c.kept ? c.configured : fallback)
            << "configured: " << std::string(c.configured, c.configured + std::wcslen(c.configured));
    }
}

TEST(CompareTaskDescriptions, CodeUnitOrderWithPrefixesFirst) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int sign;
    };
    const Case cases[] = {
        {L"Notepad", L"Notepad", 0},
        {L"B", L"a", -1},                 // capitals come before small letters
        {L"Note", L"Notepad", -1},        // a prefix first
        {L"Notepad", L"Note", 1},
        {L"", L"a", -1},
        {L"zeta", L"\u8BB0\u4E8B\u672C", -1},  // Chinese after ASCII
        {L"\u4E00", L"\uFF01", -1},             // by unsigned value, not by locale
        {L"\uFF01", L"\u4E00", 1},
    };
    for (const Case& c : cases) {
        const int r = CompareTaskDescriptions(c.a, c.b);
        // Only the sign of the result is checked, so the function may return any positive or
        // negative number.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }
}

TEST(TaskText, DescriptionOrNameWithoutExtension) {
    EXPECT_EQ(TaskText(L"notepad.exe", L"Notepad"), L"Notepad");
    EXPECT_EQ(TaskText(L"notepad.exe", L""), L"notepad");
    EXPECT_EQ(TaskText(L"notepad.exe", L"   "), L"notepad");
    // A description with spaces around it is kept as it is.
    EXPECT_EQ(TaskText(L"notepad.exe", L" Notepad "), L" Notepad ");
    EXPECT_EQ(TaskText(L"a.exe", L""), L"a");
    // With nothing before the extension and no description the text is empty, so a caller can
    // receive an empty string.
    EXPECT_EQ(TaskText(L".exe", L""), L"");
}

}  // namespace
}  // namespace veyra
