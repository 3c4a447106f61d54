// The process queries, the WMI routine and the shell actions against real
// processes: copies of the vhelper stand-in started with chosen command lines.

#include "app/shell_actions.h"
#include "app/url_encode.h"
#include "framework/handles.h"
#include "procinfo/process_counters.h"
#include "procinfo/process_format.h"
#include "procinfo/process_info.h"
#include "procinfo/wmi_query.h"
#include "helper_process.h"
#include "win_test_support.h"

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using wintest::Helper;
using wintest::HelperPath;
using wintest::Lower;
using wintest::EndsWithNoCase;

using veyra::ProcessTimes;
using veyra::ProcessTimesMap;

// Ties a newly created record to a scope: the ref adopts what Create returns. Each RecordOwner in
// a test stands for a separate process record, so the samples kept in one cannot mix with those of
// another.
struct RecordOwner {
    RecordRef ref = RecordRef::Adopt(CProcessRecord::Create());
};

// ---- owner, image path, file name ---------------------------------------------

TEST(ProcessInfo, OwnerOfStartedHelperIsCurrentUser) {
    // The helper is a child of this test process and runs under the same account, which makes
    // GetUserNameW a valid source for the expected owner.
    Helper helper;
    auto handle = helper.OpenLimited();
    ASSERT_TRUE(handle);
    wchar_t user[256] = {};
    DWORD chars = 256;
    ASSERT_TRUE(::GetUserNameW(user, &chars));

    CProcessInfo info;
    // The marker value separates two failures: a domain that was never written and one that was
    // written empty. The two checks below need both to be ruled out.
    std::wstring domain = L"unchanged";
    EXPECT_EQ(info.GetOwnerName(handle.get(), helper.pid(), &domain), user);
    EXPECT_FALSE(domain.empty());
    EXPECT_NE(domain, L"unchanged");
    EXPECT_EQ(info.GetOwnerName(handle.get(), helper.pid()), user);
}

TEST(ProcessInfo, OwnerWithoutQuery) {
    Helper helper;
    struct Case {
        HANDLE handle;
        uint32_t pid;
        const wchar_t* owner;
    };
    // Pids 0 and 4 are answered from the number alone, since no handle is passed. A live helper
    // without a handle gives an empty owner, which shows that the pid does not make the routine
    // open the process itself.
    const Case cases[] = {
        {nullptr, 0, L"SYSTEM"},
        {nullptr, 4, L"SYSTEM"},
        {nullptr, helper.pid(), L""},  // no handle, no token
    };
    CProcessInfo info;
    for (const Case& c : cases) {
        // Here the marker has to survive: when the owner does not come from a token, the caller's
        // domain string is left as it was.
        std::wstring domain = L"unchanged";
        EXPECT_EQ(info.GetOwnerName(c.handle, c.pid, &domain), c.owner) << c.pid;
        EXPECT_EQ(domain, L"unchanged") << c.pid;
    }
}

TEST(ProcessInfo, ImagePathAndFileName) {
    Helper helper;
    auto handle = helper.OpenLimited();
    ASSERT_TRUE(handle);
    CProcessInfo info;
    const std::wstring path = info.GetImagePath(handle.get());
    EXPECT_TRUE(EndsWithNoCase(path, L"\\vhelper.exe")) << wintest::Narrow(path);
    // Paths are compared in lower case because Windows file names ignore case and the two sources
    // may spell the same path differently.
    EXPECT_EQ(Lower(path), Lower(HelperPath()));
    EXPECT_EQ(Lower(CProcessInfo::GetFileName(path)), L"vhelper.exe");
    EXPECT_EQ(info.GetImagePath(nullptr), L"");
}

TEST(ProcessInfo, FileNameEdgeCases) {
    // The name is whatever follows the last backslash. A trailing backslash therefore leaves
    // nothing, and a string without one, such as "System", comes back whole.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"C:\\Windows\\system32\\notepad.exe", L"notepad.exe"},
        {L"notepad.exe", L"notepad.exe"},
        {L"C:\\Windows\\", L""},
        {L"", L""},
        {L"System", L"System"},
    };
    for (auto [path, name] : cases) EXPECT_EQ(CProcessInfo::GetFileName(path), name);
}

// ---- command line ------------------------------------------------------------------

TEST(ProcessInfo, ReadCommandLineOfStartedHelpers) {
    struct Case {
        const char* what;
        const wchar_t* tail;
        size_t totalLength;  // 0: as it comes
        bool readable;
    };
    // The lengths 1024 and 1025 sit on either side of the limit. At 1025 the expected result is
    // 1024 characters plus the ellipsis, which is 1025 again, so a check of the size alone would
    // not notice the cut.
    const Case cases[] = {
        {"plain", L"--title plain", 0, true},
        {"Chinese, spaces and quotes", L"--title \"带 空格 \\\"引号\\\" 任务\"", 0, true},
        {"exactly 1024 characters", L"", 1024, true},
        {"1025 characters", L"", 1025, false},
        {"3000 characters", L"", 3000, false},
    };
    CProcessInfo info;
    for (const Case& c : cases) {
        Helper helper(c.tail, c.totalLength);
        // Makes sure the helper really got a line of the wanted length. Without this a wrongly
        // padded line would move the boundary cases off the boundary.
        if (c.totalLength) {
            ASSERT_EQ(helper.commandLine().size(), c.totalLength) << c.what;
        }
        const std::wstring read = info.ReadCommandLine(helper.pid());
        // A longer line keeps its first 1024 characters and an ellipsis.
        EXPECT_EQ(read, c.readable ? helper.commandLine()
                                   : helper.commandLine().substr(0, 1024) + L"\u2026")
            << c.what;
    }
}

TEST(ProcessInfo, ReadCommandLineOfOwnAndEndedProcess) {
    CProcessInfo info;
    // Reading the own process by pid must give exactly what Windows reports to the process itself,
    // with quoting and spacing unchanged.
    EXPECT_EQ(info.ReadCommandLine(::GetCurrentProcessId()), ::GetCommandLineW());

    Helper helper(L"--title ended");
    helper.End();  // the test still holds its handle, so the pid is not reused
    // A process that has ended and pid 0 both yield an empty string, so callers get no error to
    // handle, just no text.
    EXPECT_EQ(info.ReadCommandLine(helper.pid()), L"");
    EXPECT_EQ(info.ReadCommandLine(0), L"");
}

// ---- version strings -------------------------------------------------------------

TEST(ProcessInfo, VersionStringsOfTheHelper) {
    // The first three values come from the version resource built into the helper. An unknown key
    // and an empty key must both give an empty string, not a neighbouring value.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"FileDescription", L"Veyra test helper"},
        {L"CompanyName", L"Veyra Tests"},
        {L"FileVersion", L"1.2.3.4"},
        {L"NoSuchValue", L""},
        {L"", L""},
    };
    CProcessInfo info;
    for (auto [key, value] : cases)
        EXPECT_EQ(info.GetFileVersionString(HelperPath(), key), value) << wintest::Narrow(key);
}

TEST(ProcessInfo, VersionStringsOfFilesWithoutOne) {
    // Three ways to have no version data: a file that is not an executable, a path where no file
    // exists, and an empty path. Each ends in an empty string.
    wintest::TempFolder folder;
    const std::wstring text = folder.File(L"plain.txt");
    ASSERT_TRUE(wintest::WriteWholeFile(text, wintest::Bytes("no version here")));
    CProcessInfo info;
    EXPECT_EQ(info.GetFileVersionString(text, L"FileDescription"), L"");
    EXPECT_EQ(info.GetFileVersionString(folder.File(L"missing.exe"), L"FileDescription"), L"");
    EXPECT_EQ(info.GetFileVersionString(L"", L"FileDescription"), L"");
}

// Builds a version resource block: every node is length, value length, type,
// key, padding, value, padding, children.
class VersionBlock {
public:
    // The caller passes valueLength because its unit depends on the type: text nodes (type 1)
    // count characters, binary nodes (type 0) count bytes. For the Translation node with two
    // pairs, the header takes 6 bytes and the key with its terminator 24, so the value starts at
    // 32 after padding. Its 8 bytes bring the length to 40.
    static std::vector<uint8_t> Node(const std::u16string& key, const std::vector<uint8_t>& value,
                                     uint16_t valueLength, uint16_t type,
                                     const std::vector<std::vector<uint8_t>>& children = {}) {
        // Reserves the three 16-bit header fields. They are filled in last, because the length
        // covers the value and the children, which are not yet appended.
        std::vector<uint8_t> out(6, 0);
        for (char16_t c : key + u'\0') Put16(out, c);
        Align(out);
        out.insert(out.end(), value.begin(), value.end());
        for (const auto& child : children) {
            // Padding goes in before a child, so it counts towards the parent's length and not
            // towards the previous child's. Since each child starts on a multiple of four, the
            // alignment worked out inside the child still holds within the parent.
            Align(out);
            out.insert(out.end(), child.begin(), child.end());
        }
        // The length field has 16 bits, so a whole tree must stay below 64 KB. The fields are
        // stored low byte first, like the characters written by Put16.
        const auto length = static_cast<uint16_t>(out.size());
        out[0] = static_cast<uint8_t>(length);
        out[1] = static_cast<uint8_t>(length >> 8);
        out[2] = static_cast<uint8_t>(valueLength);
        out[3] = static_cast<uint8_t>(valueLength >> 8);
        // The types used here are 0 and 1, so the high byte can keep the zero it was created with.
        out[4] = static_cast<uint8_t>(type);
        return out;
    }
    static std::vector<uint8_t> String(const std::u16string& key, const std::u16string& value) {
        std::vector<uint8_t> bytes;
        for (char16_t c : value + u'\0') Put16(bytes, c);
        // The value length counts characters including the terminator: "English" gives 8, although
        // its bytes number 16.
        return Node(key, bytes, static_cast<uint16_t>(value.size() + 1), 1);
    }
    // Tables are (language-codepage key, description); the translation list
    // is written in the given order.
    static std::vector<uint8_t> Build(
        const std::vector<std::pair<std::u16string, std::u16string>>& tables,
        const std::vector<std::pair<uint16_t, uint16_t>>& translations) {
        std::vector<std::vector<uint8_t>> stringTables;
        // A table node has no value of its own, just one FileDescription string as its child. Its
        // key is the language and code page as eight hex digits, which is how a translation pair
        // finds it.
        for (const auto& [key, description] : tables)
            stringTables.push_back(Node(key, {}, 0, 1, {String(u"FileDescription", description)}));
        std::vector<uint8_t> translationBytes;
        for (auto [language, codePage] : translations) {
            // Language first, then code page, 16 bits each. The lookup builds the table key in
            // that same order, so swapping the two would make it miss the tables.
            Put16(translationBytes, language);
            Put16(translationBytes, codePage);
        }
        // The translation list is binary, so its value length is in bytes: four for each pair, and
        // 0 when there are no translations.
        auto var = Node(u"Translation", translationBytes,
                        static_cast<uint16_t>(translationBytes.size()), 0);
        VS_FIXEDFILEINFO fixed{};
        // The signature and the structure version 1.0 mark the block as a valid fixed part. The
        // remaining fields stay zero because the tests read strings, not the binary version.
        fixed.dwSignature = 0xFEEF04BD;
        fixed.dwStrucVersion = 0x00010000;
        std::vector<uint8_t> fixedBytes(reinterpret_cast<uint8_t*>(&fixed),
                                        reinterpret_cast<uint8_t*>(&fixed) + sizeof fixed);
        // The root holds the fixed part as a binary value of 52 bytes, with the string tables and
        // the translation list as its two children.
        return Node(u"VS_VERSION_INFO", fixedBytes, sizeof fixed, 0,
                    {Node(u"StringFileInfo", {}, 0, 1, stringTables),
                     Node(u"VarFileInfo", {}, 0, 1, {var})});
    }

private:
    static void Put16(std::vector<uint8_t>& out, uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    // Pads to a multiple of four counted from the start of the node, not from a memory address.
    static void Align(std::vector<uint8_t>& out) {
        while (out.size() % 4) out.push_back(0);
    }
};

// A copy of the helper whose only resource is the given version block.
bool WriteExeWithVersion(const std::wstring& path, const std::vector<uint8_t>& block) {
    if (!::CopyFileW(HelperPath().c_str(), path.c_str(), FALSE)) return false;
    // TRUE drops the resources the copy already has. Otherwise the helper's own version block
    // would still be in the file and could answer in place of the one under test.
    HANDLE update = ::BeginUpdateResourceW(path.c_str(), TRUE);
    if (!update) return false;
    // UpdateResourceW takes a pointer to non-const data, hence the copy of the const block.
    std::vector<uint8_t> data = block;
    // If adding the block fails, the update is ended with the discard flag, which closes the
    // update handle and leaves the copied file unwritten.
    if (!::UpdateResourceW(update, RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO),
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), data.data(),
                           static_cast<DWORD>(data.size()))) {
        ::EndUpdateResourceW(update, TRUE);
        return false;
    }
    // The resource reaches the file in this call, so its result decides whether the whole function
    // succeeded.
    return ::EndUpdateResourceW(update, FALSE) != 0;
}

TEST(ProcessInfo, VersionStringsOfEveryTranslationAreJoinedInOrder) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint16_t, uint16_t>> translations;
        const wchar_t* description;
    };
    // Code page 1200 is 04b0 in hex, so the pair 0x0409, 1200 leads to the table "040904b0". The
    // descriptions follow the order of the translation list, not that of the tables. The pair
    // 0x0407, 1252 has no table and adds nothing; with an empty list the tables are not consulted
    // at all.
    const Case cases[] = {
        {"English then Chinese", {{0x0409, 1200}, {0x0804, 1200}}, L"English文件说明"},
        {"Chinese then English", {{0x0804, 1200}, {0x0409, 1200}}, L"文件说明English"},
        {"a translation without its table", {{0x0407, 1252}, {0x0409, 1200}}, L"English"},
        {"no translations", {}, L""},
    };
    wintest::TempFolder folder;
    CProcessInfo info;
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a file name of its own, so no result can come from a file written for an
        // earlier case.
        const std::wstring exe = folder.File(L"versioned" + std::to_wstring(++n) + L".exe");
        ASSERT_TRUE(WriteExeWithVersion(
            exe, VersionBlock::Build({{u"040904b0", u"English"}, {u"080404b0", u"文件说明"}},
                                     c.translations)))
            << c.what;
        EXPECT_EQ(info.GetFileVersionString(exe, L"FileDescription"), c.description) << c.what;
    }
}

// ---- priority ---------------------------------------------------------------------

TEST(ProcessInfo, PriorityClassNamesAfterSetPriorityClass) {
    Helper helper;
    // OpenLimited is not enough here: SetPriorityClass needs the right to set information, while
    // reading the class back needs the query right.
    fw::UniqueHandle handle(::OpenProcess(
        PROCESS_SET_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, helper.pid()));
    ASSERT_TRUE(handle);
    const std::pair<DWORD, const wchar_t*> cases[] = {
        {IDLE_PRIORITY_CLASS, L"Low"},      {BELOW_NORMAL_PRIORITY_CLASS, L"Below Normal"},
        {NORMAL_PRIORITY_CLASS, L"Normal"}, {ABOVE_NORMAL_PRIORITY_CLASS, L"Above Normal"},
        {HIGH_PRIORITY_CLASS, L"High"},     {REALTIME_PRIORITY_CLASS, L"Realtime"},
    };
    CProcessInfo info;
    for (auto [priorityClass, name] : cases) {
        ASSERT_TRUE(::SetPriorityClass(handle.get(), priorityClass)) << priorityClass;
        // Without the privilege Windows turns realtime into high.
        const bool downgraded = priorityClass == REALTIME_PRIORITY_CLASS &&
                                ::GetPriorityClass(handle.get()) == HIGH_PRIORITY_CLASS;
        // Starts empty in each round, so a name left over from the previous class cannot pass for
        // the new one.
        std::wstring text;
        const DWORD returned = info.GetPriorityClassName(handle.get(), text);
        EXPECT_EQ(returned, downgraded ? HIGH_PRIORITY_CLASS : priorityClass);
        EXPECT_EQ(text, downgraded ? L"High" : name);
        // The overload without an output string must give the same name as the one that also
        // returns the class.
        EXPECT_EQ(info.GetPriorityClassName(handle.get()), text);
    }
    std::wstring text = L"unchanged";
    // Without a handle the class is 0, and the text is replaced by "N/A" instead of being left
    // alone as the domain is in GetOwnerName.
    EXPECT_EQ(info.GetPriorityClassName(nullptr, text), 0u);
    EXPECT_EQ(text, L"N/A");
}

// ---- processor usage ----------------------------------------------------------------

TEST(ProcessInfoCpu, SnapshotTimesMatchTheProcessOwnTimes) {
    // Our own times are right everywhere, so they check the snapshot's layout:
    // each of kernel and user lies between a reading before and one after.
    Helper helper;
    // The order of these three readings matters: processor times never go down, so the snapshot's
    // values must lie between the two direct readings.
    const ProcessTimes before = veyra::ReadProcessTimes(::GetCurrentProcess());
    const ProcessTimesMap snapshot = veyra::ReadProcessTimesSnapshot();
    const ProcessTimes after = veyra::ReadProcessTimes(::GetCurrentProcess());
    ASSERT_TRUE(snapshot.count(::GetCurrentProcessId()));
    EXPECT_TRUE(snapshot.count(helper.pid()));
    const ProcessTimes own = snapshot.at(::GetCurrentProcessId());
    EXPECT_LE(before.kernel, own.kernel);
    EXPECT_LE(own.kernel, after.kernel);
    EXPECT_LE(before.user, own.user);
    EXPECT_LE(own.user, after.user);
    // Rules out a layout that reads zeros: with all three readings at 0 the comparisons above
    // would hold as well.
    EXPECT_GT(own.kernel + own.user, 0u);
}

TEST(ProcessInfoCpu, SnapshotCountsThreadsAsToolhelpDoes) {
    // The Details table takes its thread counts from the snapshot where it has
    // one, from Toolhelp elsewhere: the two must give one number.
    Helper helper;
    const auto toolhelpThreads = [&]() -> uint32_t {
        fw::UniqueFile snap(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        // The first member is the structure size, which must be set before the call or
        // Process32FirstW fails.
        PROCESSENTRY32W entry{sizeof entry};
        for (BOOL ok = snap && ::Process32FirstW(snap.get(), &entry); ok;
             ok = ::Process32NextW(snap.get(), &entry))
            if (entry.th32ProcessID == helper.pid()) return entry.cntThreads;
        // Also the answer when the snapshot failed. It cannot count as a match, because the poll
        // below asks for a thread count above 0.
        return 0;
    };
    uint32_t fromSnapshot = 0, fromToolhelp = 0;
    // A process just started may still be starting threads of its own.
    EXPECT_TRUE(wintest::PollUntil([&] {
        // Both sources are read anew in each attempt, close together, so that a thread starting in
        // between makes just that attempt fail.
        const ProcessTimesMap snapshot = veyra::ReadProcessTimesSnapshot();
        const auto it = snapshot.find(helper.pid());
        fromSnapshot = it != snapshot.end() ? it->second.threads : 0;
        fromToolhelp = toolhelpThreads();
        return fromSnapshot > 0 && fromSnapshot == fromToolhelp;
    })) << fromSnapshot
        << " " << fromToolhelp;
}

// Kernel + user time of every thread of a process: a second source of the
// process's time, independent of the one under test.
uint64_t ThreadTimesOf(uint32_t pid) {
    uint64_t total = 0;
    fw::UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    // A failed snapshot gives 0, the same as a process without readable threads.
    if (!snapshot) return 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL ok = ::Thread32First(snapshot.get(), &entry); ok;
         ok = ::Thread32Next(snapshot.get(), &entry)) {
        // A thread snapshot lists the threads of the whole system whatever pid is asked for, so
        // the filtering has to happen here.
        if (entry.th32OwnerProcessID != pid) continue;
        fw::UniqueHandle thread(
            ::OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID));
        FILETIME created{}, exited{}, kernel{}, user{};
        // A thread may end between the snapshot and this call. It is then skipped and adds nothing
        // to the sum.
        if (!thread || !::GetThreadTimes(thread.get(), &created, &exited, &kernel, &user)) continue;
        // The two halves are joined into one 64-bit number of 100-nanosecond units. Kernel and
        // user time are both durations and can be added directly.
        for (const FILETIME* ft : {&kernel, &user})
            total += (static_cast<uint64_t>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
    }
    return total;
}

TEST(ProcessInfoCpu, BusyHelperVersusIdleHelper) {
    Helper busy(L"--burn 50");
    Helper idle;
    RecordOwner busyRecord, idleRecord;
    busyRecord.ref->pid = busy.pid();
    // release hands the handle over to the record. The test does not close it afterwards.
    busyRecord.ref->handle = busy.OpenLimited().release();
    idleRecord.ref->pid = idle.pid();
    idleRecord.ref->handle = idle.OpenLimited().release();

    CProcessInfo info;
    // One snapshot per round for every record, as the process table does where
    // GetProcessTimes cannot be trusted.
    double busyUsage = 0, idleUsage = 0, busyTime = 0;
    // Takes one sample for both records, from the source that suits the platform. In the snapshot
    // branch the two share one snapshot, so their figures describe the same moment.
    auto sample = [&] {
        if (veyra::ProcessTimesNeedSnapshot()) {
            const ProcessTimesMap snapshot = veyra::ReadProcessTimesSnapshot();
            busyUsage = info.UpdateCpuUsage(*busyRecord.ref, snapshot, &busyTime);
            idleUsage = info.UpdateCpuUsage(*idleRecord.ref, snapshot);
        } else {
            busyUsage = info.UpdateCpuUsage(*busyRecord.ref, &busyTime);
            idleUsage = info.UpdateCpuUsage(*idleRecord.ref);
        }
    };
    // Wall time in the same 100-nanosecond units as the thread times, so the two can be divided
    // without conversion.
    auto now = [] {
        FILETIME ft{};
        ::GetSystemTimeAsFileTime(&ft);
        return static_cast<double>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) |
                                   ft.dwLowDateTime);
    };

    // How busy the helper really is depends on the load of the machine, so
    // each one-second round is checked against the helper's thread times over
    // the same second: the same usage within a quarter, and the idle helper
    // near 0.
    double wallStart = now();
    uint64_t threadStart = ThreadTimesOf(busy.pid());
    // Usage is a difference between two samples, so this call just gives the records their
    // starting point. Its figures are not checked.
    sample();
    double truth = 0;
    bool agreed = false;
    const ULONGLONG deadline = ::GetTickCount64() + 20000;
    while (!agreed && ::GetTickCount64() < deadline) {
        const ULONGLONG roundEnd = ::GetTickCount64() + 1000;
        while (::GetTickCount64() < roundEnd) ::Sleep(50);
        sample();
        const uint64_t threadEnd = ThreadTimesOf(busy.pid());
        const double wallEnd = now();
        // The share of the whole machine: with 5,000,000 units of thread time in a wall second of
        // 10,000,000 and 4 processors, this is 0.5 / 4 * 100 = 12.5 percent.
        truth = static_cast<double>(threadEnd - threadStart) / (wallEnd - wallStart) /
                info.cpuCount * 100;
        // For a truth of 12.5 the accepted range is 8.875 to 16.125. The extra half point keeps
        // the range usable at small values on machines with many processors, and the lower limit
        // on truth rejects a round in which the helper hardly ran.
        agreed = truth > 0.5 && busyUsage > truth * 0.75 - 0.5 && busyUsage < truth * 1.25 + 0.5 &&
                 idleUsage < 1;
        // The next round starts where this one ended, just as the records keep the sample taken in
        // this round as their new base.
        wallStart = wallEnd;
        threadStart = threadEnd;
    }
    // One agreeing round within the 20 seconds is enough. The message shows the figures of the
    // last round tried.
    EXPECT_TRUE(agreed) << "busy " << busyUsage << "%, its threads " << truth << "%, idle "
                        << idleUsage << "%";
    // Half a core at most, whatever the load.
    EXPECT_LE(busyUsage, 50.0 / info.cpuCount + 2);
    // The returned usage is also stored in the record, and the optional output is the sum of the
    // kernel and user times kept there, not the difference since the last sample.
    EXPECT_EQ(busyRecord.ref->cpuPercent, busyUsage);
    EXPECT_GT(busyTime, 0);
    EXPECT_EQ(static_cast<double>(busyRecord.ref->lastKernelTime + busyRecord.ref->lastUserTime),
              busyTime);
}

// Kept outside FakeLoad so that a test can change the machine load between calls while the
// CProcessInfo under test goes on calling the same function.
double g_machineCpu = 0;
veyra::SystemLoadFigures FakeLoad() {
    return {g_machineCpu, 8ull << 30};
}

TEST(ProcessInfoCpu, IdleProcessFollowsTheMachine) {
    CProcessInfo info(FakeLoad);
    struct Case {
        uint32_t pid;
        double machine, returned, kept;
    };
    // Pid 0 gets what the machine leaves over: 100 - 30 = 70. At a load of 130 the record keeps
    // the raw -30 while the returned value is held at 0. Pids 1 and 3 get 0 whatever the machine
    // does.
    const Case cases[] = {
        {0, 30, 70, 70}, {0, 0, 100, 100}, {0, 130, 0, -30}, {1, 30, 0, 0}, {3, 99, 0, 0},
    };
    for (const Case& c : cases) {
        g_machineCpu = c.machine;
        RecordOwner record;
        record.ref->pid = c.pid;
        // A value that none of the cases expects, so a record that was not written shows up as 55.
        record.ref->cpuPercent = 55;
        EXPECT_EQ(info.UpdateCpuUsage(*record.ref), c.returned) << c.pid << " " << c.machine;
        EXPECT_EQ(record.ref->cpuPercent, c.kept) << c.pid << " " << c.machine;
    }
}

TEST(ProcessInfoCpu, MissingTimesCountAsZero) {
    CProcessInfo info;
    RecordOwner record;
    record.ref->pid = 0x7ffffff0;  // in no snapshot, no handle
    // Starts at -1 so that the 0 expected below must have been written by the call.
    double cpuTime = -1;
    EXPECT_EQ(info.UpdateCpuUsage(*record.ref, ProcessTimesMap{}, &cpuTime), 0);
    EXPECT_EQ(cpuTime, 0);
    EXPECT_EQ(info.UpdateCpuUsage(*record.ref, &cpuTime), 0);
    // The time of the sample is recorded even when no processor times could be read.
    EXPECT_NE(record.ref->lastSampleTime, 0);
}

// ---- memory ---------------------------------------------------------------------

TEST(ProcessInfo, MemoryCountersFromTheHandle) {
    Helper helper;
    RecordOwner record;
    record.ref->pid = helper.pid();
    record.ref->handle = helper.OpenLimited().release();
    CProcessInfo info;
    info.UpdateMemoryCounters(*record.ref);
    EXPECT_GT(record.ref->workingSet, 0);
    // The peak is the highest working set so far, so it can equal the current one but not lie
    // below it.
    EXPECT_GE(record.ref->peakWorkingSet, record.ref->workingSet);
}

TEST(ProcessInfo, MemoryCountersWithoutHandleOrCounter) {
    RecordOwner record;
    record.ref->pid = 1234;
    // The fields are filled with 77 first: the update has to clear figures it cannot read, not
    // leave those of an earlier round standing.
    for (double* field :
         {&record.ref->workingSet, &record.ref->peakWorkingSet, &record.ref->pagedPool,
          &record.ref->nonPagedPool, &record.ref->pageFaults, &record.ref->commitSize})
        *field = 77;
    CProcessInfo info(FakeLoad);
    info.UpdateMemoryCounters(*record.ref);
    for (double field : {record.ref->workingSet, record.ref->peakWorkingSet, record.ref->pagedPool,
                         record.ref->nonPagedPool, record.ref->pageFaults, record.ref->commitSize})
        EXPECT_EQ(field, 0);
}

TEST(ProcessInfo, PrivateWorkingSet) {
    // Wine has neither the per-process counters nor the working-set list, so
    // there both sources read nothing and the result is 0; Windows has both.
    const bool wine = veyra::ProcessTimesNeedSnapshot();
    CProcessInfo info;

    std::vector<ULONG_PTR> list;
    // The status follows the NT convention: negative values are failures, zero and above are
    // successes. On failure the list must be left empty.
    const LONG status = CProcessInfo::QueryWorkingSetList(::GetCurrentProcess(), list);
    if (wine) {
        EXPECT_LT(status, 0);
        EXPECT_TRUE(list.empty());
    } else {
        ASSERT_GE(status, 0);
        ASSERT_FALSE(list.empty());
        EXPECT_GT(list[0], 0u);
    }
    const double fromPages = info.GetPrivateWorkingSetFromPages(::GetCurrentProcessId());
    EXPECT_EQ(fromPages > 0, !wine) << fromPages;
    // Pid 0 cannot be opened, so there are no pages to count and the result is 0 on both
    // platforms.
    EXPECT_EQ(info.GetPrivateWorkingSetFromPages(0), 0);

    RecordOwner record;
    record.ref->pid = ::GetCurrentProcessId();
    record.ref->name = L"veyra_win_tests.exe";
    // The shared counter collection: Wine has no process counters at all
    // (the query cannot be opened, and is not asked again); Windows lists
    // this process under its own id.
    veyra::ProcessCounterFigures counters{};
    EXPECT_EQ(veyra::ReadProcessCounters(record.ref->pid, counters), !wine);
    if (!wine) {
        EXPECT_GT(counters.privateWorkingSet, 0);
        // The private working set is a part of the whole working set and so cannot exceed it.
        EXPECT_GE(counters.workingSet, counters.privateWorkingSet);
    }
    EXPECT_FALSE(veyra::ReadProcessCounters(0xFFFFFFF0u, counters)) << "no process has that id";
    const double privateWs = info.GetPrivateWorkingSet(*record.ref);
    EXPECT_EQ(privateWs > 0, !wine) << privateWs;
}

// Two live helpers of one image name each get their own figure: the counter
// values are tied to the processes by their ids, not by instance names. Wine
// has no process counters, so there only the fallback is checked: nothing is
// read, and nothing of another process.
TEST(ProcessInfo, SameNamedProcessesGetTheirOwnCounterFigures) {
    const bool wine = veyra::ProcessTimesNeedSnapshot();
    Helper small;
    // The helper is asked for 64 MB of private memory, and the checks demand a lead of 32 MB. Half
    // the amount leaves room for differences between the two processes and for pages not in
    // memory.
    Helper large(L"--private-mb 64");
    CProcessInfo info;
    RecordOwner a, b;
    a.ref->pid = small.pid();
    b.ref->pid = large.pid();
    const auto readsLarger = [&] {
        return info.GetPrivateWorkingSet(*b.ref) >
               info.GetPrivateWorkingSet(*a.ref) + 32.0 * 1024 * 1024;
    };
    // With nothing to read, the figure must be 0 for both. Anything else would have come from
    // another process.
    if (wine) {
        EXPECT_EQ(info.GetPrivateWorkingSet(*a.ref), 0);
        EXPECT_EQ(info.GetPrivateWorkingSet(*b.ref), 0);
        return;
    }
    // The figures may trail behind the helper's allocation, so the comparison is repeated for up
    // to ten seconds.
    EXPECT_TRUE(wintest::PollUntil(readsLarger, 10000));
    // Ends the first of the two same-named processes. Where figures are matched by instance name,
    // the remaining process could now take over the other's name and be mixed up with it.
    small.End();
    // The helper that stays keeps its figure after the other one ended.
    EXPECT_TRUE(wintest::PollUntil(
        [&] { return info.GetPrivateWorkingSet(*b.ref) > 32.0 * 1024 * 1024; }, 10000));
}

TEST(ProcessInfo, GroupedNumbersInTheLocale) {
    // The grouping separator depends on the locale; the digits and the missing
    // decimals do not.
    const std::wstring grouped = veyra::GroupedNumber(1234567);
    // Keeps just the digits, so the value can be checked without knowing which separator the
    // locale uses.
    std::wstring digits;
    for (wchar_t c : grouped)
        if (c >= L'0' && c <= L'9') digits.push_back(c);
    EXPECT_EQ(digits, L"1234567") << wintest::Narrow(grouped);
    EXPECT_GT(grouped.size(), 7u);
    // Groups of three, as the locale's grouping says ("3;0": every three digits): a separator
    // after the first digit and after the fourth, "1,234,567" and not "1234,567".
    const size_t separator = grouped.size() - 7 == 2 ? 1 : 0;
    // Seven digits and two separators make nine characters. This has to stop the test on failure,
    // because the positions read below depend on it.
    ASSERT_EQ(grouped.size(), 9u) << wintest::Narrow(grouped);
    EXPECT_EQ(grouped.substr(0, 1), L"1") << wintest::Narrow(grouped);
    EXPECT_EQ(grouped.substr(2, 3), L"234") << wintest::Narrow(grouped);
    EXPECT_EQ(grouped[1], grouped[5]) << wintest::Narrow(grouped);
    EXPECT_EQ(separator, 1u);
    // The input is in bytes: 1024 * 1139320 gives 1139320 KB, shown as "1,139,320 KB" where the
    // separator is a comma. The separator is taken from the earlier result to keep the expectation
    // independent of the locale.
    EXPECT_EQ(veyra::KilobytesGrouped(1024.0 * 1139320), L"1" + std::wstring(1, grouped[1]) + L"139" +
                                                          std::wstring(1, grouped[1]) + L"320 KB");
    // Up to three digits there is nothing to group, and zero gives one digit rather than an empty
    // string.
    EXPECT_EQ(veyra::GroupedNumber(999), L"999");
    EXPECT_EQ(veyra::GroupedNumber(0), L"0");
    EXPECT_EQ(veyra::KilobytesGrouped(2048), L"2 KB");
    // The variant without the unit must match GroupedNumber for the same count of kilobytes.
    EXPECT_EQ(veyra::KilobytesGroupedNumber(1024.0 * 1234567), grouped);
}

// ---- WMI ----------------------------------------------------------------------------

TEST(Wmi, ProcessCaptionOfLiveAndEndedHelper) {
    Helper helper;
    EXPECT_EQ(Lower(veyra::WmiProcessCaption(helper.pid())), L"vhelper.exe");
    helper.End();
    // After the process has ended the query finds no object, and the caption is empty rather than
    // an error.
    EXPECT_EQ(veyra::WmiProcessCaption(helper.pid()), L"");
}

TEST(Wmi, QueryOnAFreshThreadLeavesComAsItFoundIt) {
    Helper helper;
    std::wstring caption;
    // Starts as a failure, so the check at the end cannot pass unless the worker really reached
    // CoInitializeEx.
    HRESULT afterwards = E_FAIL;
    std::thread worker([&] {
        caption = veyra::WmiProcessCaption(helper.pid());
        // Had the routine left its apartment behind, this would fail with
        // RPC_E_CHANGED_MODE.
        afterwards = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // A successful CoInitializeEx has to be balanced on the same thread, also when it returns
        // S_FALSE.
        if (SUCCEEDED(afterwards)) ::CoUninitialize();
    });
    worker.join();
    EXPECT_EQ(Lower(caption), L"vhelper.exe");
    // S_OK means that COM was not initialised on the thread at that point. S_FALSE would show that
    // an initialisation by the routine was still in force.
    EXPECT_EQ(afterwards, S_OK);
}

TEST(Wmi, RunQueryReturnsTheEnumerator) {
    Helper helper;
    int objects = 0;
    // Runs on a new thread, so the query cannot rely on COM having been set up by an earlier test.
    // The enumerator is created, used and released on that thread.
    std::thread worker([&] {
        auto results =
            veyra::RunWmiQuery(L"Win32_Process WHERE ProcessId = " + std::to_wstring(helper.pid()));
        // Inside the lambda a failed assertion leaves just the lambda. The count then stays 0, and
        // the check after the join fails too.
        ASSERT_TRUE(results);
        for (;;) {
            // Declared inside the loop so that each call to Next writes into an empty reference
            // and the previous object is released first.
            veyra::ComRef<IWbemClassObject> object;
            ULONG returned = 0;
            // The end of the results and a timeout are both success codes in WMI, so FAILED alone
            // would not end the loop. A returned count of 0 does.
            if (FAILED(results->Next(10000, 1, object.put(), &returned)) || returned == 0) break;
            ++objects;
        }
    });
    worker.join();
    // A pid belongs to one live process, so the condition must select exactly one object.
    EXPECT_EQ(objects, 1);
}

// ---- shell actions --------------------------------------------------------------------

TEST(ShellActions, SelectParameterQuotesThePath) {
    // Quotes inside the path are dropped, since one of them would end the quoted part early and
    // turn the rest into further switches. In the third case "/root," thereby stays part of the
    // path text, between a single pair of quotes.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"C:\\Program Files\\Veyra\\Veyra.exe",
         L"/select,\"C:\\Program Files\\Veyra\\Veyra.exe\""},
        {L"Z:\\tmp\\任务 管理\\a.exe", L"/select,\"Z:\\tmp\\任务 管理\\a.exe\""},
        {L"C:\\x\" /root,\"C:\\", L"/select,\"C:\\x /root,C:\\\""},
        {L"", L"/select,\"\""},
    };
    for (auto [path, parameter] : cases) EXPECT_EQ(veyra::ExplorerSelectParameter(path), parameter);
}

TEST(ShellActions, SearchEnginesFromTheSettingsFile) {
    struct Case {
        const char* ini;  // nullptr: no file
        const wchar_t* first;
        const wchar_t* second;
    };
    // Each engine falls back to its default separately, as the case with just Engine2 shows.
    // Values count in the Search section alone and must be http or https addresses. A port or a
    // closing slash is accepted, while an address with a path and query is replaced by the
    // default.
    const Case cases[] = {
        {nullptr, veyra::kDefaultSearchEngine1, veyra::kDefaultSearchEngine2},
        {"[Other]\r\nEngine1=https://a.example\r\n", veyra::kDefaultSearchEngine1,
         veyra::kDefaultSearchEngine2},
        {"[Search]\r\nEngine1=https://a.example\r\nEngine2=http://b.example:8080\r\n",
         L"https://a.example", L"http://b.example:8080"},
        {"[Search]\r\nEngine1=javascript:alert(1)\r\nEngine2=file:///C:/x.exe\r\n",
         veyra::kDefaultSearchEngine1, veyra::kDefaultSearchEngine2},
        {"[Search]\r\nEngine2=https://b.example/\r\n", veyra::kDefaultSearchEngine1,
         L"https://b.example/"},
        {"[Search]\r\nEngine1=https://a.example/search?q=\r\n", veyra::kDefaultSearchEngine1,
         veyra::kDefaultSearchEngine2},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that the case without a file does not find the one
        // written by another case.
        wintest::TempFolder folder;
        const std::wstring ini = folder.File(L"Veyra.ini");
        if (c.ini) {
            ASSERT_TRUE(wintest::WriteWholeFile(ini, wintest::Bytes(c.ini)));
        }
        const veyra::SearchEngines engines = veyra::ReadSearchEngines(ini);
        EXPECT_EQ(engines.first, c.first) << (c.ini ? c.ini : "no file");
        EXPECT_EQ(engines.second, c.second) << (c.ini ? c.ini : "no file");
    }
}

TEST(ShellActions, SettingsFileSitsBesideTheProgram) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder = self;
    // Cuts after the last backslash and keeps it, so the file name can be appended directly.
    folder.resize(folder.rfind(L'\\') + 1);
    EXPECT_EQ(veyra::SearchSettingsPath(), folder + L"Veyra.ini");
}

std::set<uint32_t> ExplorerPids() {
    std::set<uint32_t> pids;
    fw::UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    // A failed snapshot looks like a system without Explorer: the set is empty.
    if (!snapshot) return pids;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL ok = ::Process32FirstW(snapshot.get(), &entry); ok;
         ok = ::Process32NextW(snapshot.get(), &entry)) {
        // Compared in lower case because the image name may be spelled "Explorer.EXE" or
        // otherwise.
        if (Lower(entry.szExeFile) == L"explorer.exe") pids.insert(entry.th32ProcessID);
    }
    return pids;
}

TEST(ShellActions, OpenFileLocationStartsExplorerSelectingTheFile) {
    // The started Explorer's own command line shows what it was asked to do.
    const std::set<uint32_t> before = ExplorerPids();
    CProcessInfo info;
    // Every Explorer this test caused goes with it, also when it fails or one came late.
    fw::ScopeExit endStarted([&] {
        for (uint32_t pid : ExplorerPids()) {
            // Both conditions are needed to end a process: it is new, and its command line has the
            // select switch. The desktop's own Explorer, or a window opened in the meantime
            // without the switch, is left running.
            if (before.count(pid) ||
                info.ReadCommandLine(pid).find(L"/select,") == std::wstring::npos)
                continue;
            // SYNCHRONIZE is needed for the wait that follows the termination.
            fw::UniqueHandle explorer(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
            if (!explorer) continue;
            ::TerminateProcess(explorer.get(), 0);
            ::WaitForSingleObject(explorer.get(), 5000);
        }
    });
    const std::wstring path = HelperPath();
    veyra::OpenFileLocation(path);
    uint32_t started = 0;
    std::wstring commandLine;
    // A program's first start on a busy machine can take many seconds.
    const ULONGLONG deadline = ::GetTickCount64() + 30000;
    // Polls because Explorer starts on its own time. A new process whose command line cannot be
    // read yet gives an empty string and is simply looked at again 100 ms later.
    while (!started && ::GetTickCount64() < deadline) {
        for (uint32_t pid : ExplorerPids()) {
            if (before.count(pid)) continue;
            commandLine = info.ReadCommandLine(pid);
            if (commandLine.find(L"/select,") != std::wstring::npos) started = pid;
        }
        if (!started) ::Sleep(100);
    }
    ASSERT_NE(started, 0u) << "no new explorer.exe with /select,";
    // Just the end is compared, since the line begins with Explorer's own path, which differs
    // between systems. The closing quote in the expected text shows that nothing follows the
    // file's path.
    EXPECT_TRUE(EndsWithNoCase(commandLine, L"/select,\"" + path + L"\""))
        << wintest::Narrow(commandLine);
}

}  // namespace
