/*
 * Checks the message for processes that could not be ended: the names, each in single quotes and
 * joined with "、", replace the %s of the pattern, and the hint follows after a blank line only
 * when the caller is not elevated.
 */
#include "views/details/end_refusal.h"

#include <gtest/gtest.h>

namespace veyra {
namespace {

// One %s stands for the whole joined list, so the pattern is the same for one name or several.
const std::wstring kPattern = L"无法结束 %s。\n\n拒绝访问。";
const std::wstring kHint = L"以管理员身份运行任务管理器后可能可以结束。";

TEST(EndRefusedMessage, NamesTheProcessesAndHintsOnlyWhereElevationWouldHelp) {
    struct Case {
        const char* what;
        std::vector<std::wstring> names;
        bool elevated;
        std::wstring expected;
    };
    const Case cases[] = {
        {"one process, not elevated", {L"svchost.exe"}, false,
         L"无法结束 'svchost.exe'。\n\n拒绝访问。\n\n" + kHint},
        {"one process, elevated", {L"svchost.exe"}, true, L"无法结束 'svchost.exe'。\n\n拒绝访问。"},
        {"a tree's refusals", {L"a.exe", L"b.exe", L"c.exe"}, true,
         L"无法结束 'a.exe'、'b.exe'、'c.exe'。\n\n拒绝访问。"},
        // A name is no pattern: its own "%s" stays as it is.
        {"name with a pattern in it", {L"%s%s.exe"}, true, L"无法结束 '%s%s.exe'。\n\n拒绝访问。"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EndRefusedMessage(kPattern, kHint, c.names, c.elevated), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace veyra
