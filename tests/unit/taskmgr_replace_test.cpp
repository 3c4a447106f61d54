/*
 * Checks the text handling behind starting Veyra in Task Manager's place: splitting a command
 * line, telling Veyra's own switches from usual starts, reading the debugger value, and judging
 * from security descriptors whether others could change the program. The argument writers and
 * ParseStartCommandLine must agree, so one test feeds the output of the first to the second.
 * PathsToCheck gives each path a role, and SddlLetsOthersChange uses the same roles to decide
 * which rights matter. Inputs are plain strings, mostly in tables of cases.
 */
#include "app/taskmgr_replace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veyra {
namespace {

// The space in the folder name matters: without quotes this path would split into two arguments.
const std::wstring kExe = L"C:\\Program Files\\Veyra\\Veyra.exe";

TEST(SplitCommandLine, ReadsArgumentsLikeTheRuntime) {
    struct Case {
        std::wstring line;
        std::vector<std::wstring> args;
    };
    // Quotes group but do not separate, so a"b c"d is the single argument ab cd. Blanks at the end
    // add no argument, while an empty pair of quotes adds an empty one.
    const Case cases[] = {
        {L"Veyra.exe", {L"Veyra.exe"}},
        {L"\"C:\\a b\\Veyra.exe\"", {L"C:\\a b\\Veyra.exe"}},
        // The program's name takes no escapes: a backslash before its closing quote stays.
        {L"\"C:\\a\\\" x", {L"C:\\a\\", L"x"}},
        {L"v  a\t b  ", {L"v", L"a", L"b"}},
        {L"v \"a b\" c", {L"v", L"a b", L"c"}},
        {L"v a\"b c\"d", {L"v", L"ab cd"}},
        {L"v \"\"", {L"v", L""}},
        {L"v a\\\\b", {L"v", L"a\\\\b"}},          // backslashes without a quote stay
        {L"v \"a\\\\\" b", {L"v", L"a\\", L"b"}},  // 2n before a quote: n, and the quote closes
        {L"v a\\\"b", {L"v", L"a\"b"}},            // 2n+1: n and a literal quote
        {L"v \"a\"\"b\"", {L"v", L"a\"b"}},        // "" inside quotes
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << testing::PrintToString(c.line);
}

// A switch counts only as the first argument after the program's name. Anywhere later it is
// ordinary text and the start stays kNormal.
TEST(ParseStartCommandLine, TellsPrivateSwitchesFromUsualStarts) {
    struct Case {
        std::wstring line;
        StartMode mode;
        // The defaults are also what a refused line must give: kInvalid comes with no path, no
        // process id and the switch off, so nothing read halfway gets through.
        bool on = false;
        std::wstring path;
        uint32_t pid = 0;
    };
    // Ends in a blank, so each case adds only what follows the program's name.
    const std::wstring me = L"\"C:\\V\\Veyra.exe\" ";
    // The words are matched in exact case, so OFF is refused. "on" needs exactly one path that is
    // not empty, and "off" takes none. A process id must be all digits and lie between 1 and
    // 4294967295; one more no longer fits 32 bits and has to be refused, not wrapped to 0.
    const Case cases[] = {
        {L"Veyra.exe", StartMode::kNormal},
        {L"\"C:\\V\\Veyra.exe\"", StartMode::kNormal},
        // Started in Task Manager's place: its path and arguments follow and are ignored.
        {me + L"C:\\Windows\\System32\\taskmgr.exe", StartMode::kNormal},
        {me + L"C:\\Windows\\System32\\taskmgr.exe /7 /startup", StartMode::kNormal},
        // Whoever starts taskmgr.exe chooses its arguments: they must never reach the switch.
        {me + L"C:\\Windows\\System32\\taskmgr.exe --veyra-taskmgr-debugger off", StartMode::kNormal},
        {me + L"C:\\Windows\\System32\\taskmgr.exe --veyra-elevated-restart 5", StartMode::kNormal},
        {me + L"--veyra-taskmgr-debugger off", StartMode::kSetDebugger},
        {me + L"--veyra-taskmgr-debugger on \"C:\\Program Files\\V\\Veyra.exe\"", StartMode::kSetDebugger,
         true, L"C:\\Program Files\\V\\Veyra.exe"},
        {me + L"--veyra-taskmgr-debugger on C:\\V\\Veyra.exe", StartMode::kSetDebugger, true, L"C:\\V\\Veyra.exe"},
        {me + L"--veyra-taskmgr-debugger", StartMode::kInvalid},
        {me + L"--veyra-taskmgr-debugger on", StartMode::kInvalid},
        {me + L"--veyra-taskmgr-debugger on \"\"", StartMode::kInvalid},
        {me + L"--veyra-taskmgr-debugger off C:\\V\\Veyra.exe", StartMode::kInvalid},
        {me + L"--veyra-taskmgr-debugger on C:\\a.exe C:\\b.exe", StartMode::kInvalid},
        {me + L"--veyra-taskmgr-debugger OFF", StartMode::kInvalid},
        {me + L"--veyra-taskmgr-debugger set C:\\a.exe", StartMode::kInvalid},
        {me + L"--veyra-elevated-restart 1234", StartMode::kElevatedRestart, false, L"", 1234},
        {me + L"--veyra-elevated-restart 4294967295", StartMode::kElevatedRestart, false, L"", 4294967295u},
        {me + L"--veyra-elevated-restart 4294967296", StartMode::kInvalid},
        {me + L"--veyra-elevated-restart 0", StartMode::kInvalid},
        {me + L"--veyra-elevated-restart -5", StartMode::kInvalid},
        {me + L"--veyra-elevated-restart 12a", StartMode::kInvalid},
        {me + L"--veyra-elevated-restart", StartMode::kInvalid},
        {me + L"--veyra-elevated-restart 1 2", StartMode::kInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        const StartRequest r = ParseStartCommandLine(c.line);
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_EQ(r.debuggerOn, c.on);
        EXPECT_EQ(r.debuggerPath, c.path);
        EXPECT_EQ(r.previousPid, c.pid);
    }
}

TEST(ParseStartCommandLine, ReadsBackTheArgumentsVeyraWrites) {
    // The paths cover a blank, no blank, characters outside ASCII and a network path, whose two
    // leading backslashes must survive the quoting.
    for (const std::wstring& path : {kExe, std::wstring(L"C:\\V\\Veyra.exe"),
                                    std::wstring(L"D:\\工具 箱\\任务\\Veyra.exe"),
                                    std::wstring(L"\\\\server\\share\\a b\\Veyra.exe")}) {
        SCOPED_TRACE(testing::PrintToString(path));
        const std::wstring prefix = L"\"" + path + L"\" ";
        StartRequest on = ParseStartCommandLine(prefix + DebuggerSwitchArguments(true, path));
        EXPECT_EQ(on.mode, StartMode::kSetDebugger);
        EXPECT_TRUE(on.debuggerOn);
        EXPECT_EQ(on.debuggerPath, path);
        // The path is passed here as well but must not be written: "off" followed by a path would
        // be read as kInvalid.
        StartRequest off = ParseStartCommandLine(prefix + DebuggerSwitchArguments(false, path));
        EXPECT_EQ(off.mode, StartMode::kSetDebugger);
        EXPECT_FALSE(off.debuggerOn);
        // 70312 is above 65535, so an id cut to 16 bits would not come back the same.
        StartRequest restart = ParseStartCommandLine(prefix + ElevatedRestartArguments(70312));
        EXPECT_EQ(restart.mode, StartMode::kElevatedRestart);
        EXPECT_EQ(restart.previousPid, 70312u);
    }
}

// The value has to work in two directions: DebuggerNamesExe must recognise it, and a command line
// that begins with it must parse as a usual start.
TEST(DebuggerValue, IsThePathInQuotesAndNamesItself) {
    EXPECT_EQ(DebuggerValueText(kExe), L"\"C:\\Program Files\\Veyra\\Veyra.exe\"");
    EXPECT_TRUE(DebuggerNamesExe(DebuggerValueText(kExe), kExe));
    // The start the system makes from it: the value, then taskmgr's own command line.
    EXPECT_EQ(ParseStartCommandLine(DebuggerValueText(kExe) + L" C:\\Windows\\System32\\taskmgr.exe").mode,
              StartMode::kNormal);
}

TEST(DebuggerValue, ProgramItStarts) {
    struct Case {
        std::wstring value;
        std::wstring program;
    };
    // With a leading quote, the program is what stands between the quotes. Without one, it ends at
    // the first .exe, in any case, that is followed by a blank or the end: in C:\my.exec\x.exe -a
    // the .exe inside my.exec is followed by a c and does not count. If there is no such place, as
    // in ntsd -d, the whole text is taken, without the blanks around it.
    const Case cases[] = {
        {L"\"C:\\x y\\Veyra.exe\"", L"C:\\x y\\Veyra.exe"},
        {L"  \"C:\\x\\a.exe\" -z", L"C:\\x\\a.exe"},
        {L"\"C:\\x\\a.exe", L"C:\\x\\a.exe"},  // no closing quote: the rest
        {L"C:\\Tools\\procexp64.exe /e", L"C:\\Tools\\procexp64.exe"},
        {L"C:\\Program Files\\P\\p.EXE", L"C:\\Program Files\\P\\p.EXE"},
        {L"C:\\my.exec\\x.exe -a", L"C:\\my.exec\\x.exe"},
        {L"ntsd -d", L"ntsd -d"},
        {L"  C:\\a.exe\t", L"C:\\a.exe"},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(DebuggerProgram(c.value), c.program) << testing::PrintToString(c.value);
}

TEST(DebuggerValue, NamesThisExeOnlyForTheSameFile) {
    struct Case {
        std::wstring value;
        bool names;
    };
    // Only the program part is compared, so arguments do not matter. Letter case and the direction
    // of slashes are ignored, but the whole path must match: the same file name in another folder,
    // or a longer name that begins the same, is a different program.
    const Case cases[] = {
        {L"\"C:\\Program Files\\Veyra\\Veyra.exe\"", true},
        {L"\"c:\\program files\\veyra\\VEYRA.EXE\"", true},
        {L"\"C:/Program Files/Veyra/Veyra.exe\"", true},
        {L"\"C:\\Program Files\\Veyra\\Veyra.exe\" /x", true},
        {L"C:\\Program Files\\Veyra\\Veyra.exe", true},
        {L"\"C:\\Program Files\\Veyra2\\Veyra.exe\"", false},
        {L"\"C:\\Tools\\Veyra.exe\"", false},
        {L"\"C:\\Program Files\\Veyra\\Veyra.exe.bak\"", false},
        {L"", false},
        {L"\"\"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(DebuggerNamesExe(c.value, kExe), c.names) << testing::PrintToString(c.value);
    // Two empty names are equal as text, yet an empty value must never count as naming this
    // program.
    EXPECT_FALSE(DebuggerNamesExe(L"\"\"", L""));
}

TEST(PathsToCheck, ProgramItsFolderAndEveryFolderUpToTheTop) {
    using R = PathRole;
    struct Case {
        std::wstring exe;
        // The order is part of the result: the program first, then its folder, then each folder
        // further up.
        std::vector<std::pair<std::wstring, PathRole>> paths;
    };
    const Case cases[] = {
        {kExe,
         {{kExe, R::kProgram},
          {L"C:\\Program Files\\Veyra", R::kProgramFolder},
          {L"C:\\Program Files", R::kAncestorFolder},
          {L"C:\\", R::kAncestorFolder}}},
        {L"C:\\Veyra.exe", {{L"C:\\Veyra.exe", R::kProgram}, {L"C:\\", R::kProgramFolder}}},
        {L"\\\\srv\\tools\\v\\Veyra.exe",
         {{L"\\\\srv\\tools\\v\\Veyra.exe", R::kProgram},
          {L"\\\\srv\\tools\\v", R::kProgramFolder},
          {L"\\\\srv\\tools", R::kAncestorFolder}}},
        {L"\\\\srv\\tools\\Veyra.exe",
         {{L"\\\\srv\\tools\\Veyra.exe", R::kProgram}, {L"\\\\srv\\tools", R::kProgramFolder}}},
        {L"Veyra.exe", {{L"Veyra.exe", R::kProgram}}},
        {L"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::wstring, PathRole>> got;
        // Pairs can be compared and printed as they are, so a mismatch shows both lists.
        for (const CheckedPath& p : PathsToCheck(c.exe)) got.emplace_back(p.path, p.role);
        EXPECT_EQ(got, c.paths) << testing::PrintToString(c.exe);
    }
}

// Descriptors as Windows writes them out for the folders a copy of Veyra is found in.
const std::wstring kTi = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
// An ordinary account, used below as owner and as grantee where the place must count as open.
const std::wstring kUser = L"S-1-5-21-1004336348-1177238915-682003330-1001";

// True means that someone beyond the accepted owners could change the path, or that the text does
// not settle the question. The same descriptor can give different answers for different roles.
TEST(SddlLetsOthersChange, ProtectedAndOpenPlaces) {
    struct Case {
        const char* name;
        std::wstring sddl;
        PathRole role;
        bool open;
    };
    // The full-access entry for CO carries IO, so it applies only to what is created inside and
    // not to this folder. The entries for BU, AC and S-1-15-2-2 that do apply here give 0x1200a9,
    // which must not count as a change. 0x1301bf is accepted for SY and BA, while a case below
    // gives it to BU and expects open.
    const std::wstring programFiles =
        L"O:" + kTi + L"G:" + kTi + L"D:PAI(A;;FA;;;" + kTi + L")(A;CIIO;GA;;;" + kTi +
        L")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)"
        L"(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)(A;;0x1200a9;;;AC)"
        L"(A;OICIIO;GXGR;;;AC)(A;;0x1200a9;;;S-1-15-2-2)(A;OICIIO;GXGR;;;S-1-15-2-2)";
    // ID marks inherited entries, which must weigh as much as explicit ones.
    const std::wstring installed =
        L"O:BAG:SYD:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1200a9;;;BU)(A;OICIIOID;GA;;;CO)";
    const std::wstring installedExe = L"O:BAG:SYD:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1200a9;;;BU)";
    // On folders LC is the bit for adding a subfolder and DC the one for adding a file. AU gets LC
    // on the root itself, but DC only through an inherit-only entry, so the root is closed as an
    // ancestor and open when the program lies directly in it.
    const std::wstring root = L"O:" + kTi + L"G:" + kTi +
                              L"D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;CI;LC;;;AU)"
                              L"(A;CIIO;DC;;;AU)(A;OICIIO;SDGXGWGR;;;AU)";
    // Open on two grounds, the owner and the full access given to the same account. The case "a
    // user's own file" leaves only the owner.
    const std::wstring downloads = L"O:" + kUser + L"D:(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;FA;;;" +
                                   kUser + L")";
    // An owner may rewrite the access list even if no entry names him, so a user as owner is
    // enough for open, unless an OW entry limits that right: FRFX does, FA does not. Denials are
    // not set against grants, so WD with both stays open. "O:BAD:" reads as owner BA and then an
    // empty list, which grants nothing and is closed, while a missing list or owner is open. Text
    // that cannot be parsed is open as well, even where the only grantee is BA. 0x40 is the right
    // to delete what a folder holds, and it counts for ancestors too.
    const Case cases[] = {
        {"program files as a folder above", programFiles, PathRole::kAncestorFolder, false},
        {"program files holding the program", programFiles, PathRole::kProgramFolder, false},
        {"installed folder", installed, PathRole::kProgramFolder, false},
        {"installed program", installedExe, PathRole::kProgram, false},
        {"installed folder where users may modify",
         L"O:BAG:SYD:AI(A;OICI;0x1301bf;;;BU)(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)", PathRole::kProgramFolder, true},
        {"program inheriting users' modify", L"O:BAD:AI(A;ID;0x1301bf;;;BU)(A;ID;FA;;;BA)", PathRole::kProgram, true},
        // Anyone may make folders in the root: harmless above, not beside the program.
        {"system drive's root above", root, PathRole::kAncestorFolder, false},
        {"program straight in the root", root, PathRole::kProgramFolder, true},
        {"a user's downloads", downloads, PathRole::kProgramFolder, true},
        {"a user's own file", L"O:" + kUser + L"D:(A;;FA;;;BA)(A;;FA;;;SY)", PathRole::kProgram, true},
        {"owner limited by owner rights", L"O:" + kUser + L"D:(A;;FA;;;BA)(A;;FA;;;SY)(A;;FRFX;;;OW)",
         PathRole::kProgram, false},
        {"owner rights that let write", L"O:" + kUser + L"D:(A;;FA;;;BA)(A;;FA;;;OW)", PathRole::kProgram, true},
        {"owner rights of a trusted owner", L"O:BAD:(A;;FA;;;OW)", PathRole::kProgram, false},
        {"everyone may write the program", L"O:BAD:(A;;FA;;;BA)(A;;FW;;;WD)", PathRole::kProgram, true},
        {"everyone may read and run it", L"O:BAD:(A;;FA;;;BA)(A;;FRFX;;;WD)", PathRole::kProgram, false},
        {"a denial does not make it safe", L"O:BAD:(D;;FW;;;WD)(A;;FA;;;WD)", PathRole::kProgram, true},
        {"a denial alone grants nothing", L"O:BAD:(D;;FA;;;WD)(A;;FA;;;BA)", PathRole::kProgram, false},
        {"inherit-only grant is for what comes inside", L"O:BAD:(A;;FA;;;BA)(A;OICIIO;FA;;;BU)",
         PathRole::kProgramFolder, false},
        {"users may delete inside a folder above", L"O:SYD:(A;;FA;;;SY)(A;;0x40;;;BU)", PathRole::kAncestorFolder,
         true},
        {"users may add files above", L"O:SYD:(A;;FA;;;SY)(A;;DC;;;BU)", PathRole::kAncestorFolder, false},
        {"users may add files beside", L"O:SYD:(A;;FA;;;SY)(A;;DC;;;BU)", PathRole::kProgramFolder, true},
        {"users may write attributes only", L"O:SYD:(A;;FA;;;SY)(A;;CRLORC;;;BU)", PathRole::kProgram, false},
        {"installer service owns it", L"O:" + kTi + L"D:(A;;FA;;;" + kTi + L")", PathRole::kProgram, false},
        {"no access control (FAT drive)", L"O:BAD:NO_ACCESS_CONTROL", PathRole::kProgram, true},
        {"empty DACL, trusted owner", L"O:BAD:", PathRole::kProgram, false},
        {"no owner", L"D:(A;;FA;;;BA)", PathRole::kProgram, true},
        {"no DACL", L"O:BA", PathRole::kProgram, true},
        // As Wine reports every file: owned by and open to its one user.
        {"wine", L"O:S-1-5-21-0-0-0-1000D:(A;OICI;FA;;;SY)(A;OICI;FA;;;S-1-5-21-0-0-0-1000)(A;OICI;0x1200a9;;;WD)",
         PathRole::kProgramFolder, true},
        {"empty text", L"", PathRole::kProgram, true},
        {"unknown right", L"O:BAD:(A;;ZZ;;;BA)", PathRole::kProgram, true},
        {"unclosed entry", L"O:BAD:(A;;FA;;;BA", PathRole::kProgram, true},
        {"short entry", L"O:BAD:(A;;FA)", PathRole::kProgram, true},
        {"garbage", L"hello", PathRole::kProgram, true},
    };
    // The case name is printed on failure, as the descriptors are too long to tell apart.
    for (const Case& c : cases) EXPECT_EQ(SddlLetsOthersChange(c.sddl, c.role), c.open) << c.name;
}

}  // namespace
}  // namespace veyra
