// The confirmation box, the process-changing calls behind the Details
// commands, dump and export files, and the header's column moves, against
// real windows and real processes (copies of the vhelper stand-in).

#include "controls/confirm_box.h"
#include "framework/controls.h"
#include "framework/handles.h"
#include "procinfo/process_table.h"
#include "views/details/dump_export.h"
#include "views/details/gb18030.h"
#include "views/details/process_control.h"
#include "views/details/sel_columns_logic.h"
#include "helper_process.h"
#include "win_test_support.h"

#include <dbghelp.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using wintest::Helper;
using wintest::PollUntil;

// Judges the calls from outside: after each one the result is read back through Windows, as exit
// codes, priority classes, affinity masks, window texts, file bytes or the list's own column
// order. A confirmation box blocks its caller, so it runs on a second thread while the test thread
// finds it by caption, reads it and posts the answer. The tree tests pair running helper processes
// with a ProcessTable filled by hand, collect the pids from it and then end them. Export text is
// decoded again before it is compared.
std::optional<DWORD> ExitCodeOf(uint32_t pid, DWORD timeoutMs = 10000) {
    fw::UniqueHandle p(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    // An ended process can be opened by pid only while a handle to it is still held somewhere.
    // Otherwise the answer is nullopt, the same as for a process still running at the timeout.
    if (!p) return std::nullopt;
    // The wait comes first because GetExitCodeProcess reports STILL_ACTIVE for a process that has
    // not ended.
    if (::WaitForSingleObject(p.get(), timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(p.get(), &code);
    return code;
}

// A zero timeout asks for the state without blocking: a process object is signaled once it has
// ended, so a timeout means it is alive. A pid that cannot be opened counts as not running.
bool StillRunning(uint32_t pid) {
    fw::UniqueHandle p(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    return p && ::WaitForSingleObject(p.get(), 0) == WAIT_TIMEOUT;
}

// A process table holding records for the given pids with the parent ids a
// fill would have read.
void AddRecord(ProcessTable& table, uint32_t pid, uint32_t parentPid) {
    RecordRef r = RecordRef::Adopt(CProcessRecord::Create());
    r->pid = pid;
    r->parentPid = parentPid;
    r->name = L"vhelper.exe";
    // The lock is held for the insertion; the record is filled before that, while the table cannot
    // reach it yet.
    std::lock_guard lock(table.Lock());
    table.Insert(std::move(r));
}

// ---- confirmation box --------------------------------------------------------------

struct BoxSeen {
    std::wstring okText, cancelText, message, heading;
    // Relative to the box, not the screen, so boxes that opened in different places can be
    // compared.
    RECT ok{}, cancel{}, headingRect{}, messageRect{};
    LONG headingFontHeight = 0;
    bool hasHeading = false;
};

// The first visible dialog of this process titled `caption`.
HWND FindBox(const std::wstring& caption) {
    HWND found = nullptr;
    // The box belongs to another thread and appears some time after this is called, so the
    // top-level windows are walked again on each try. If none matches, the result stays null.
    PollUntil([&] {
        found = nullptr;
        for (HWND w = ::GetTopWindow(nullptr); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
            DWORD pid = 0;
            ::GetWindowThreadProcessId(w, &pid);
            wchar_t cls[16] = {};
            ::GetClassNameW(w, cls, 16);
            // The process id keeps out other programs' dialogs, and #32770 is the system's class
            // for dialog boxes. A longer class name is cut to fit the buffer and does not match.
            if (pid == ::GetCurrentProcessId() && ::IsWindowVisible(w) &&
                ::lstrcmpW(cls, L"#32770") == 0 && fw::WindowText(w) == caption) {
                found = w;
                return true;
            }
        }
        return false;
    });
    return found;
}

// The two points passed to MapWindowPoints are the rectangle's corners, taken from screen
// coordinates to those of the parent.
RECT ChildRect(HWND child) {
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

BoxSeen ReadBox(HWND box) {
    BoxSeen seen;
    HWND ok = ::GetDlgItem(box, IDOK), cancel = ::GetDlgItem(box, IDCANCEL);
    HWND message = ::GetDlgItem(box, veyra::kMessageBoxTextId);
    seen.okText = fw::WindowText(ok);
    seen.cancelText = fw::WindowText(cancel);
    seen.message = fw::WindowText(message);
    seen.ok = ChildRect(ok);
    seen.cancel = ChildRect(cancel);
    seen.messageRect = ChildRect(message);
    // The heading is looked up by what it is rather than by an id: a static child that is neither
    // the message nor the icon.
    for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[16] = {};
        ::GetClassNameW(child, cls, 16);
        // SS_ICON is one value within the type bits and not a flag, so the style is masked before
        // comparing.
        if (child == message || ::lstrcmpiW(cls, L"static") != 0 ||
            (::GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            continue;
        seen.hasHeading = true;
        seen.heading = fw::WindowText(child);
        seen.headingRect = ChildRect(child);
        LOGFONTW lf{};
        ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(child, WM_GETFONT, 0, 0)), sizeof lf,
                     &lf);
        // Taken from the font the control really uses, so it shows that the heading's font was
        // applied.
        seen.headingFontHeight = lf.lfHeight;
    }
    return seen;
}

// Opens a box on a thread of its own, reads it and presses `answer`.
struct BoxRun {
    int result = 0;
    BoxSeen seen;
    bool found = false;
};

// The caption must be unique among this process's visible dialogs, or the wrong box would be read
// and answered.
BoxRun RunBox(const std::wstring& caption, const std::wstring& ok, const std::wstring& cancel,
              const std::wstring& heading, int answer) {
    BoxRun run;
    std::thread box([&] {
        // Blocks this thread until the box is answered. The result is read after the join, so it
        // needs no lock.
        run.result = veyra::ConfirmBox(nullptr, L"正文 message", caption,
                                       MB_OKCANCEL | MB_ICONWARNING, ok, cancel, heading);
    });
    if (HWND hwnd = FindBox(caption)) {
        run.found = true;
        // Read before the answer is posted, since the controls are gone once the box closes.
        run.seen = ReadBox(hwnd);
        ::PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(hwnd, answer)));
    }
    box.join();
    return run;
}

TEST(ConfirmBox, RelabelsButtonsAndAddsTheHeading) {
    // An unchanged box with the same message serves as the yardstick for the positions and widths
    // below.
    const BoxRun plain = RunBox(L"plain box", L"", L"", L"", IDOK);
    ASSERT_TRUE(plain.found);
    const BoxRun run = RunBox(L"relabelled box", L"结束进程树 (long text)", L"不要",
                              L"你希望结束 'x.exe' 吗?", IDCANCEL);
    ASSERT_TRUE(run.found);
    // The two runs give different answers, so a fixed return value would fail one of them.
    EXPECT_EQ(run.result, IDCANCEL);
    EXPECT_EQ(plain.result, IDOK);
    const BoxSeen& s = run.seen;
    EXPECT_EQ(s.okText, L"结束进程树 (long text)");
    EXPECT_EQ(s.cancelText, L"不要");
    // Four line feeds keep the message clear of the heading.
    EXPECT_EQ(s.message, L"\n\n\n\n正文 message");
    ASSERT_TRUE(s.hasHeading);
    EXPECT_EQ(s.heading, L"你希望结束 'x.exe' 吗?");
    EXPECT_EQ(s.headingFontHeight, veyra::kConfirmHeadingFontHeight);
    // The heading lies over the top of the message control, sharing its left, top and right edges;
    // the message text starts lower because of its line feeds.
    EXPECT_EQ(s.headingRect.left, s.messageRect.left);
    EXPECT_EQ(s.headingRect.top, s.messageRect.top);
    EXPECT_EQ(s.headingRect.right, s.messageRect.right);
    EXPECT_EQ(s.headingRect.bottom - s.headingRect.top, veyra::kConfirmHeadingHeight);
    // OK grew to the left for its longer text, in its row and clear of Cancel.
    EXPECT_EQ(s.ok.right, plain.seen.ok.right);
    EXPECT_EQ(s.ok.top, s.cancel.top);
    EXPECT_EQ(s.ok.bottom, s.cancel.bottom);
    // The margin of 40 pixels rules out a button that merely kept its width.
    EXPECT_GT(s.ok.right - s.ok.left, plain.seen.ok.right - plain.seen.ok.left + 40);
    EXPECT_LE(s.ok.right, s.cancel.left);
    // The line feeds pushed the buttons down by the heading's room.
    EXPECT_GT(s.ok.top, plain.seen.ok.top);
}

TEST(ConfirmBox, EmptyTextsLeaveTheBoxAsTheSystemMadeIt) {
    const BoxRun plain = RunBox(L"untouched box", L"", L"", L"", IDCANCEL);
    ASSERT_TRUE(plain.found);
    EXPECT_EQ(plain.result, IDCANCEL);
    // An empty heading adds no control at all, and an empty text leaves the control's own text in
    // place.
    EXPECT_FALSE(plain.seen.hasHeading);
    EXPECT_EQ(plain.seen.message, L"正文 message");
    EXPECT_FALSE(plain.seen.okText.empty());
    // An empty OK text must not be replaced with the program's own label for ending a process.
    EXPECT_NE(plain.seen.okText, L"结束进程");
}

TEST(ConfirmBox, BoxesOfTwoThreadsKeepTheirOwnTexts) {
    // Both boxes are open at the same time before either is answered.
    std::atomic<int> a{0}, b{0};
    std::thread first([&] {
        a = veyra::ConfirmBox(nullptr, L"m", L"box A", MB_OKCANCEL, L"甲 OK", L"", L"甲 heading");
    });
    // Box A is known to be open before the second thread starts, so the second box is set up while
    // the first is still up.
    HWND boxA = FindBox(L"box A");
    std::thread second([&] {
        b = veyra::ConfirmBox(nullptr, L"m", L"box B", MB_OKCANCEL, L"乙 OK", L"", L"乙 heading");
    });
    HWND boxB = FindBox(L"box B");
    ASSERT_NE(boxA, nullptr);
    ASSERT_NE(boxB, nullptr);
    // Coming back to the first box must not relabel it again.
    ::SetForegroundWindow(boxA);
    // Both are read while both are open, when texts kept in one shared place would show up in the
    // wrong box.
    const BoxSeen seenA = ReadBox(boxA), seenB = ReadBox(boxB);
    for (HWND box : {boxA, boxB})
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(box, IDOK)));
    first.join();
    second.join();
    // Read after the joins, when both calls have returned.
    EXPECT_EQ(a, IDOK);
    EXPECT_EQ(b, IDOK);
    EXPECT_EQ(seenA.okText, L"甲 OK");
    EXPECT_EQ(seenA.heading, L"甲 heading");
    EXPECT_EQ(seenB.okText, L"乙 OK");
    EXPECT_EQ(seenB.heading, L"乙 heading");
}

// ---- end process tree ----------------------------------------------------------------

TEST(ProcessControl, LiveParentOfStartedProcesses) {
    // One child and no deeper level, so exactly one descendant is expected.
    Helper parent(L"--children 1");
    const std::vector<uint32_t> below = parent.Descendants();
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(veyra::LiveParentOf(below[0]), parent.pid());
    // The helper was started by this test, which makes the test process its live parent.
    EXPECT_EQ(veyra::LiveParentOf(parent.pid()), ::GetCurrentProcessId());
    EXPECT_FALSE(veyra::LiveParentOf(0xFFFFFFF0u).has_value());
}

TEST(ProcessControl, TreeOfThreeGenerationsEndsWithTheRootLast) {
    // Builds the chain root, child, grandchild. The code below counts on Descendants listing the
    // child before the grandchild.
    Helper root(L"--children 1 --depth 2");
    const std::vector<uint32_t> below = root.Descendants();
    ASSERT_EQ(below.size(), 2u);
    const uint32_t child = below[0], grandchild = below[1];
    // Has the same parent as the root, so ending it would mean the walk had reached beyond the
    // root's own descendants.
    Helper bystander;

    ProcessTable table;
    // Ascending pid order is the table's business; insert in any order.
    AddRecord(table, grandchild, child);
    AddRecord(table, bystander.pid(), ::GetCurrentProcessId());
    AddRecord(table, root.pid(), ::GetCurrentProcessId());
    AddRecord(table, child, root.pid());
    AddRecord(table, ::GetCurrentProcessId(), 0);

    const std::vector<uint32_t> pids = veyra::CollectProcessTree(table, root.pid());
    // The descendants come in ascending pid order, whatever their generation, and the root comes
    // last. With root 500, child 900 and grandchild 700 the result is {700, 900, 500}.
    std::vector<uint32_t> expected{child, grandchild};
    std::sort(expected.begin(), expected.end());
    expected.push_back(root.pid());
    EXPECT_EQ(pids, expected);

    // The list includes the root's pid, and the root is passed as an open handle as well.
    veyra::TerminateProcessTree(pids, root.process());
    // This exit code shows that the call ended the process and that it did not quit by itself.
    EXPECT_EQ(ExitCodeOf(child), veyra::kEndedExitCode);
    EXPECT_EQ(ExitCodeOf(grandchild), veyra::kEndedExitCode);
    EXPECT_EQ(ExitCodeOf(root.pid()), veyra::kEndedExitCode);
    EXPECT_TRUE(StillRunning(bystander.pid()));
}

TEST(ProcessControl, GrandchildOfAnEndedChildIsNotPartOfTheTree) {
    Helper root(L"--children 1 --depth 2");
    const std::vector<uint32_t> below = root.Descendants();
    ASSERT_EQ(below.size(), 2u);
    const uint32_t child = below[0], grandchild = below[1];
    ProcessTable table;
    AddRecord(table, root.pid(), ::GetCurrentProcessId());
    AddRecord(table, child, root.pid());
    AddRecord(table, grandchild, child);
    {
        // TerminateProcess returns before the process is gone, so the handle also carries
        // SYNCHRONIZE for the wait. The child must have ended before the tree is collected.
        fw::UniqueHandle p(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, child));
        ASSERT_TRUE(p);
        ::TerminateProcess(p.get(), 0);
        ::WaitForSingleObject(p.get(), 10000);
    }
    // The record of the ended child is still in the table: its own entry is
    // ended again (harmlessly), but the chain of the grandchild breaks at it.
    const std::vector<uint32_t> pids = veyra::CollectProcessTree(table, root.pid());
    EXPECT_EQ(std::count(pids.begin(), pids.end(), grandchild), 0);
    EXPECT_EQ(pids.back(), root.pid());
    veyra::TerminateProcessTree(pids, root.process());
    EXPECT_EQ(ExitCodeOf(root.pid()), veyra::kEndedExitCode);
    // The grandchild should still be running, so a short timeout replaces the default of ten
    // seconds.
    EXPECT_FALSE(ExitCodeOf(grandchild, 500).has_value());
    EXPECT_TRUE(StillRunning(grandchild));
    // The tree did not include the grandchild, so the test ends it here.
    fw::UniqueHandle g(::OpenProcess(PROCESS_TERMINATE, FALSE, grandchild));
    if (g) ::TerminateProcess(g.get(), 0);
}

// ---- priority and affinity ----------------------------------------------------------

TEST(ProcessControl, PriorityClassesTakeEffect) {
    Helper helper;
    // Matched by index with the classes below: 32860 stands for high priority, 32864 for idle.
    const UINT commands[] = {32860, 32861, 32862, 32863, 32864};
    const DWORD classes[] = {HIGH_PRIORITY_CLASS, ABOVE_NORMAL_PRIORITY_CLASS,
                             NORMAL_PRIORITY_CLASS, BELOW_NORMAL_PRIORITY_CLASS,
                             IDLE_PRIORITY_CLASS};
    for (size_t i = 0; i < std::size(commands); ++i) {
        const DWORD cls = veyra::PriorityClassOfCommand(commands[i]);
        EXPECT_EQ(cls, classes[i]);
        EXPECT_TRUE(veyra::ApplyPriorityClass(helper.pid(), cls));
        // Asked of the process through the helper's own handle, so it does not rest on the return
        // value above.
        EXPECT_EQ(::GetPriorityClass(helper.process()), cls);
    }
    // Just the mapping is checked; no process is put into the realtime class.
    EXPECT_EQ(veyra::PriorityClassOfCommand(32859), static_cast<DWORD>(REALTIME_PRIORITY_CLASS));
    // One past the last command of the run. Zero means that the command names no priority class.
    EXPECT_EQ(veyra::PriorityClassOfCommand(32865), 0u);
    EXPECT_FALSE(veyra::ApplyPriorityClass(0xFFFFFFF0u, NORMAL_PRIORITY_CLASS));
}

TEST(ProcessControl, AffinityMaskTakesEffect) {
    Helper helper;
    DWORD_PTR processMask = 0, systemMask = 0;
    // systemMask has one bit per processor, and the loop below climbs while the next bit is set:
    // 0xFF gives 0x80. With all 64 bits set the shift gives 0, which ends the loop as well.
    ASSERT_TRUE(::GetProcessAffinityMask(helper.process(), &processMask, &systemMask));
    // The highest processor alone, then everything again.
    DWORD_PTR highest = 1;
    while ((highest << 1) & systemMask) highest <<= 1;
    EXPECT_TRUE(veyra::ApplyAffinityMask(helper.pid(), highest));
    ASSERT_TRUE(::GetProcessAffinityMask(helper.process(), &processMask, &systemMask));
    EXPECT_EQ(processMask, highest);
    EXPECT_TRUE(veyra::ApplyAffinityMask(helper.pid(), systemMask));
    ASSERT_TRUE(::GetProcessAffinityMask(helper.process(), &processMask, &systemMask));
    EXPECT_EQ(processMask, systemMask);
    // A processor the machine does not have is refused.
    EXPECT_FALSE(veyra::ApplyAffinityMask(helper.pid(), highest << 1));
    EXPECT_FALSE(veyra::ApplyAffinityMask(0xFFFFFFF0u, 1));
}

TEST(ProcessControl, NameGoesIntoTheTextAsIs) {
    // The name contains format fields of its own. They must come out literally, so the name may
    // not be treated as a format or searched again after it is put in.
    EXPECT_EQ(veyra::FormatWithName(L"你希望结束 '%s' 吗?", L"a%sb%d.exe"),
              L"你希望结束 'a%sb%d.exe' 吗?");
    // Without a field the text comes back unchanged and the name is not appended.
    EXPECT_EQ(veyra::FormatWithName(L"no field", L"x"), L"no field");
}

// ---- dump files -------------------------------------------------------------------

// The header and stream directory of a dump file lie inside the file.
void ExpectReadableDump(const std::vector<uint8_t>& bytes) {
    // The size is checked before the header is copied. A failed ASSERT leaves this helper but not
    // the test that called it.
    ASSERT_GE(bytes.size(), sizeof(MINIDUMP_HEADER));
    MINIDUMP_HEADER header{};
    std::memcpy(&header, bytes.data(), sizeof header);
    EXPECT_EQ(std::memcmp(bytes.data(), "MDMP", 4), 0);
    ASSERT_GT(header.NumberOfStreams, 0u);
    // Added in 64 bits so that two large 32-bit values cannot wrap round and seem to fit. A
    // directory at offset 32 with 10 streams of 12 bytes each ends at 152.
    const uint64_t dirEnd = uint64_t{header.StreamDirectoryRva} +
                            uint64_t{header.NumberOfStreams} * sizeof(MINIDUMP_DIRECTORY);
    ASSERT_LE(dirEnd, bytes.size());
    for (ULONG32 i = 0; i < header.NumberOfStreams; ++i) {
        MINIDUMP_DIRECTORY entry{};
        // Copied out because an entry's offset in the byte buffer need not be aligned for the
        // struct.
        std::memcpy(&entry, bytes.data() + header.StreamDirectoryRva + i * sizeof entry,
                    sizeof entry);
        EXPECT_LE(uint64_t{entry.Location.Rva} + entry.Location.DataSize, bytes.size())
            << "stream " << i;
    }
}

TEST(DumpFile, MiniDumpOfARunningProcess) {
    Helper helper;
    wintest::TempFolder folder;
    // The characters outside ASCII show that the path is passed on in its wide form.
    const std::wstring path = folder.File(L"vhelper(转储).DMP");
    wintest::WriteWholeFile(path, std::vector<uint8_t>(4 << 20, 0xCD));  // replaced whole
    ASSERT_EQ(veyra::WriteDumpFile(helper.pid(), path, veyra::kMiniDumpType),
              veyra::DumpResult::kWritten);
    const std::vector<uint8_t> bytes = wintest::ReadWholeFile(path);
    // The old file was 4 MiB. Had the dump been written over its start without truncating, the
    // size would still be at least that.
    EXPECT_LT(bytes.size(), 4u << 20);
    ExpectReadableDump(bytes);
}

TEST(DumpFile, FailuresAreTold) {
    Helper helper;
    wintest::TempFolder folder;
    // A process that cannot be opened gives its own result, and no file may be left behind.
    EXPECT_EQ(veyra::WriteDumpFile(0xFFFFFFF0u, folder.File(L"x.DMP"), veyra::kMiniDumpType),
              veyra::DumpResult::kCannotOpenProcess);
    EXPECT_FALSE(wintest::FileExists(folder.File(L"x.DMP")));
    // Here the process can be opened but the folder is missing, so the other failure is reported.
    EXPECT_EQ(veyra::WriteDumpFile(helper.pid(), folder.File(L"no such folder\\x.DMP"),
                                   veyra::kMiniDumpType),
              veyra::DumpResult::kCannotCreateFile);
}

// ---- export files -------------------------------------------------------------------

wchar_t FromChineseCodePage(uint16_t code) {
    // The high byte goes first, as in the file: code 0xC3FB becomes the bytes C3 FB.
    const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    wchar_t c = 0;
    // Zero stands for a code that has no character or does not give exactly one.
    return ::MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes, 2, &c, 1) == 1 ? c : 0;
}

// Through the system's GB18030 where it has one, else the program's own.
std::wstring DecodeGb18030(const std::vector<uint8_t>& bytes) {
    const char* data = reinterpret_cast<const char*>(bytes.data());
    // Called without a buffer to get the length. Zero means the system lacks the code page or
    // rejects the bytes, and then the program's decoder below is used.
    const int n = ::MultiByteToWideChar(54936, MB_ERR_INVALID_CHARS, data,
                                        static_cast<int>(bytes.size()), nullptr, 0);
    if (n > 0) {
        std::wstring text(static_cast<size_t>(n), L'\0');
        ::MultiByteToWideChar(54936, 0, data, static_cast<int>(bytes.size()), text.data(), n);
        return text;
    }
    // Bytes that cannot be decoded give a marker text, so the comparison fails with a readable
    // message.
    return veyra::DecodeGb18030(std::string(bytes.begin(), bytes.end()), FromChineseCodePage)
        .value_or(L"<not GB18030>");
}

TEST(ExportFile, CharactersBeyondTheChineseCodePageSurvive) {
    wintest::TempFolder folder;
    const std::wstring path = folder.File(L"export.txt");
    // Longer than the new content, so bytes left over from the old file would show in the exact
    // comparison below.
    wintest::WriteWholeFile(path, std::vector<uint8_t>(10000, 'x'));
    const std::wstring document =
        L"名称 vhelper_\U0001F600\u03A9.exe\n\u20AC \u00E9\u00DF \u4E2D\u6587\n";
    ASSERT_TRUE(veyra::WriteExportFile(path, document));
    const std::vector<uint8_t> bytes = wintest::ReadWholeFile(path);
    // Each \n of the document is CR LF in the file. After the last one comes a further CR CR LF
    // that the document itself does not contain.
    EXPECT_EQ(DecodeGb18030(bytes),
              L"名称 vhelper_\U0001F600\u03A9.exe\r\n\u20AC \u00E9\u00DF \u4E2D\u6587\r\n\r\r\n");
    // The bytes of the standard: Chinese characters in their two bytes of the
    // Chinese code page, the rest in four (the euro sign in two).
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "\xC3\xFB\xB3\xC6 vhelper_\x94\x39\xFC\x36\xA6\xB8.exe\r\n"
              "\xA2\xE3 \xA8\xA6\x81\x30\x89\x38 \xD6\xD0\xCE\xC4\r\n\r\r\n");
}

TEST(ExportFile, FileThatCannotBeCreatedIsNotWritten) {
    wintest::TempFolder folder;
    // A missing folder is not created on the way; the call returns false.
    EXPECT_FALSE(veyra::WriteExportFile(folder.File(L"missing\\x.html"), L"x"));
}

// ---- column moves of the list's header ------------------------------------------------

// The selection dialog applies the order the pure arrangement computes. It
// must be the order the list itself gives when each column is moved in turn
// (LVM_SETCOLUMN with LVCF_ORDER), which is how a user of the list sees it.
TEST(ColumnArrangement, MatchesTheListsOwnMoves) {
    // Registers the list view's window class, without which the window below could not be created.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&icc);
    wintest::PlainWindow host(WS_POPUP);
    // Report style, because it is the view that has columns. The list goes away with its parent
    // window.
    HWND list = ::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | LVS_REPORT, 0, 0, 800, 200,
                                  host.get(), nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    constexpr int kCount = 8;
    for (int c = 0; c < kCount; ++c) {
        LVCOLUMNW col{};
        col.mask = LVCF_WIDTH | LVCF_TEXT;
        col.cx = 50;
        col.pszText = const_cast<wchar_t*>(L"c");
        ListView_InsertColumn(list, c, &col);
    }
    struct Case {
        const char* name;
        // Holds the column index at each position from left to right, so {3, 5, 0, ...} shows
        // column 3 first and column 0 third.
        std::vector<int> start;
        std::vector<bool> chosen;  // columns 1..7
    };
    const Case cases[] = {
        {"hidden first, then shown",
         {3, 5, 0, 1, 2, 4, 6, 7},
         {true, true, false, true, false, true, true}},
        {"Name last", {1, 2, 3, 4, 5, 6, 7, 0}, {true, false, true, false, true, false, true}},
        {"newly chosen left of Name",
         {6, 7, 1, 0, 2, 3, 4, 5},
         {true, true, true, true, true, true, true}},
        {"nothing chosen", {0, 1, 2, 3, 4, 5, 6, 7}, std::vector<bool>(7, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The macro takes a pointer to non-const data, so it gets a copy and c.start stays intact
        // for the computation below. Setting the order also undoes the moves of the case before.
        std::vector<int> order = c.start;
        ASSERT_TRUE(ListView_SetColumnOrderArray(list, kCount, order.data()));
        // Column 0 is not moved itself; the others are placed relative to it.
        for (int col = 1; col < kCount; ++col) {
            int p = 0;
            std::vector<int> now(kCount);
            ListView_GetColumnOrderArray(list, kCount, now.data());
            // Looked up anew for each column, since every move can shift column 0.
            p = static_cast<int>(std::find(now.begin(), now.end(), 0) - now.begin());
            // The list refuses a position past its end; the dialog puts such
            // a column last.
            LVCOLUMNW move{};
            move.mask = LVCF_ORDER;
            // A chosen column goes right behind column 0, any other to the far left. If column 0
            // is at position 2, a chosen one goes to 3; if it is last, at 7, then 8 is cut to 7.
            // With nothing chosen, moving 1 to 7 to the front in turn gives {7, 6, 5, 4, 3, 2, 1,
            // 0}.
            move.iOrder = c.chosen[static_cast<size_t>(col - 1)] ? std::min(p + 1, kCount - 1) : 0;
            ListView_SetColumn(list, col, &move);
        }
        std::vector<int> live(kCount);
        ListView_GetColumnOrderArray(list, kCount, live.data());
        // Computed from the starting order in one call, not from the live list, so the two results
        // are reached independently.
        const veyra::ColumnArrangement computed =
            veyra::ArrangeChosenColumns({c.start, std::vector<int>(kCount, 50)}, c.chosen);
        EXPECT_EQ(computed.order, live);
    }
}

}  // namespace
