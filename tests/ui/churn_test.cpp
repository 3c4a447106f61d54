// Veyra under load: in full mode at High speed, every tab in turn, while helper processes come
// and go a few times a second (some with windows, some with children, some ended from outside).
// Afterwards no list may show a process that is gone, every live helper must be listed, the
// window must answer, the resources it holds must not have grown, and it must close cleanly
// with a valid settings file.
//
// The same churn runs for as long as VEYRA_SOAK_MINUTES says in Soak.ChurnAtHighSpeed (skipped
// otherwise; bench/soak.sh runs it), printing the resource figures every minute.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <cwctype>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

#include "driver.h"
#include "properties/handle_table.h"

#include <psapi.h>

namespace veyra::ui {
namespace {

constexpr int kTabControlId = 1001;
constexpr int kProcessesTab = 0;
constexpr int kDetailsTab = 3;
constexpr int kProcessListId = 1000;
constexpr int kDetailsListId = 1016;
constexpr int kProcessPidColumn = 4;
constexpr int kDetailsPidColumn = 2;
constexpr UINT kCmdSpeedHigh = 32783;

// A new helper this often: a few per second, as fast as Wine starts them without falling behind.
constexpr Millis kStartEvery{350};
// The window must answer a WM_NULL within this even while the lists churn. A tick takes well
// under a second of processor time, but on a two-core machine shared with builds (load 20 and
// more) that second stretches: answers of 2.4 s were seen there, none above 3.1 s.
constexpr Millis kAnswerDeadline{5000};

// The resources Veyra holds, read from outside the way a task manager reads another process.
// Wine 8 answers some of the usual calls with 0 for every process (GetProcessHandleCount,
// GetGuiResources, PrivateUsage), so each figure falls back to what Wine does answer: the
// handles from the system handle table, the USER objects as Veyra's windows (its menus and
// cursors are not counted then), the private bytes as the committed (page-file) bytes. GDI
// objects have no such second source: under Wine that figure stays 0 and its check is void.
struct Resources {
    DWORD handles = 0;
    // Of those, keys Wine's display driver opens in Veyra's process and never closes (see
    // HandleCensus); they are counted apart from Veyra's own handles. Quiet samples only.
    DWORD wineDisplayKeys = 0;
    DWORD gdiObjects = 0;
    DWORD userObjects = 0;
    SIZE_T privateBytes = 0;
};

// The raw class-64 entries of `pid` in the system handle table: every handle, also those whose
// name query could block. nullopt when the table cannot be read.
struct RawHandle {
    uint64_t value = 0;
    uint32_t access = 0;
    uint16_t typeIndex = 0;
};

std::optional<std::vector<RawHandle>> HandlesOf(DWORD pid) {
    using QuerySystemInformation = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return std::nullopt;
    std::vector<uint8_t> table(1 << 20);
    for (int attempt = 0; attempt < 6; ++attempt) {
        ULONG needed = 0;
        const LONG status = query(veyra::kSystemExtendedHandleInformation, table.data(),
                                  static_cast<ULONG>(table.size()), &needed);
        if (status >= 0) break;
        if (attempt == 5) return std::nullopt;
        table.resize(std::max<size_t>(table.size() * 2, needed + 4096));
    }
    uint64_t count = 0;
    std::memcpy(&count, table.data(), sizeof count);
    std::vector<RawHandle> mine;
    for (uint64_t i = 0; i < count; ++i) {
        const size_t at = veyra::kHandleTable64Header + static_cast<size_t>(i) * veyra::kHandleTable64Entry;
        if (at + veyra::kHandleTable64Entry > table.size()) break;
        uint64_t owner = 0;
        std::memcpy(&owner, table.data() + at + 8, sizeof owner);
        if (owner != pid) continue;
        RawHandle h;
        std::memcpy(&h.value, table.data() + at + 16, sizeof h.value);
        std::memcpy(&h.access, table.data() + at + 24, sizeof h.access);
        std::memcpy(&h.typeIndex, table.data() + at + 30, sizeof h.typeIndex);
        mine.push_back(h);
    }
    return mine;
}

// Handles of `pid` in the system handle table, or 0 when it cannot be read.
DWORD HandlesInSystemTable(DWORD pid) {
    const auto handles = HandlesOf(pid);
    return handles ? static_cast<DWORD>(handles->size()) : 0;
}

// Veyra's handles sorted into groups by what they are: the object type, and for process and
// thread handles whether the process or thread they point at has ended (a handle kept to an
// ended process is the usual leak of a process list). Keys and files are also counted by name,
// which tells a cache from a leak when one of those groups grows.
//
// One such group is not Veyra's: Wine 8's display driver, when it rebuilds its list of display
// devices inside a process (which happens now and then while other processes with windows
// start), opens a key of each display device's interface under
// \Control\DeviceClasses\ ("...\#") and does not close it: three more keys each time, the same
// three names again, in any process that uses the display. Nothing in Veyra opens those keys;
// they are counted apart (wineDisplayKeys) so that the drift below stays about Veyra's handles.
struct HandleCensus {
    int total = 0;
    int wineDisplayKeys = 0;
    std::map<std::wstring, int> byGroup;  // "Process (ended)", "Event", ...
    std::map<std::wstring, int> byName;   // "Key \REGISTRY\...", "File \??\C:\..."
    std::vector<DWORD> endedPids;         // targets of the handles to ended processes

    int Group(const std::wstring& name) const {
        const auto it = byGroup.find(name);
        return it == byGroup.end() ? 0 : it->second;
    }
};

using NtQueryObjectFn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
constexpr ULONG kObjectNameInformation = 1;
constexpr ULONG kObjectTypeInformation = 2;

// The UNICODE_STRING both information classes begin with.
std::wstring ObjectString(NtQueryObjectFn query, HANDLE h, ULONG infoClass) {
    alignas(8) uint8_t buffer[2048];
    ULONG needed = 0;
    if (query(h, infoClass, buffer, sizeof buffer - sizeof(wchar_t), &needed) < 0) return {};
    USHORT bytes = 0;
    std::memcpy(&bytes, buffer, sizeof bytes);
    const wchar_t* text = nullptr;
    std::memcpy(&text, buffer + 8, sizeof text);
    if (!text || bytes == 0) return {};
    return std::wstring(text, bytes / sizeof(wchar_t));
}

std::optional<HandleCensus> TakeHandleCensus(DWORD pid) {
    static const auto query = reinterpret_cast<NtQueryObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    const auto handles = HandlesOf(pid);
    UniqueHandle owner(OpenProcess(PROCESS_DUP_HANDLE, FALSE, pid));
    if (!query || !handles || !owner) return std::nullopt;
    HandleCensus census;
    census.total = static_cast<int>(handles->size());
    for (const RawHandle& raw : *handles) {
        HANDLE copy = nullptr;
        if (!DuplicateHandle(owner.Get(), reinterpret_cast<HANDLE>(raw.value), GetCurrentProcess(), &copy,
                             0, FALSE, DUPLICATE_SAME_ACCESS)) {
            ++census.byGroup[L"(type " + std::to_wstring(raw.typeIndex) + L", not copied)"];
            continue;
        }
        UniqueHandle held(copy);
        std::wstring type = ObjectString(query, copy, kObjectTypeInformation);
        if (type.empty()) type = L"(type " + std::to_wstring(raw.typeIndex) + L")";
        std::wstring group = type;
        if (type == L"Process") {
            const DWORD target = GetProcessId(copy);
            DWORD code = 0;
            const bool ended = WaitForSingleObject(copy, 0) == WAIT_OBJECT_0 ||
                               (GetExitCodeProcess(copy, &code) && code != STILL_ACTIVE);
            if (target == pid) group += L" (itself)";
            else if (ended) {
                group += L" (ended)";
                census.endedPids.push_back(target);
            } else group += L" (live)";
        } else if (type == L"Thread") {
            const DWORD process = GetProcessIdOfThread(copy);
            const bool ended = WaitForSingleObject(copy, 0) == WAIT_OBJECT_0;
            group += process == pid ? L" (own" : L" (other";
            group += ended ? L", ended)" : L")";
        } else if (type == L"Key" || (type == L"File" && !veyra::NameQueryMayBlock(raw.access))) {
            const std::wstring name = ObjectString(query, copy, kObjectNameInformation);
            ++census.byName[type + L" " + name];
            if (type == L"Key" && name.find(L"\\Control\\DeviceClasses\\") != std::wstring::npos) {
                ++census.wineDisplayKeys;
                group += L" (Wine display)";
            }
        }
        ++census.byGroup[group];
    }
    return census;
}

std::string Describe(const HandleCensus& c) {
    std::ostringstream out;
    out << c.total << " =";
    for (const auto& [group, n] : c.byGroup) out << ' ' << Narrow(group) << ' ' << n << ',';
    std::string text = out.str();
    if (!text.empty() && text.back() == ',') text.pop_back();
    return text;
}

// The named handles whose count differs between two censuses.
std::string NamedChanges(const HandleCensus& from, const HandleCensus& to) {
    std::map<std::wstring, int> delta;
    for (const auto& [name, n] : from.byName) delta[name] -= n;
    for (const auto& [name, n] : to.byName) delta[name] += n;
    std::ostringstream out;
    for (const auto& [name, d] : delta)
        if (d != 0) out << "\n    " << (d > 0 ? "+" : "") << d << ' ' << Narrow(name);
    return out.str();
}

// Every window of `pid`: its top-level windows and all their descendants.
DWORD WindowCount(DWORD pid) {
    DWORD n = 0;
    for (HWND top : TopLevelWindows(pid)) n += 1 + static_cast<DWORD>(Descendants(top).size());
    return n;
}

std::optional<Resources> ReadResources(DWORD pid) {
    UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    if (!process) return std::nullopt;
    Resources r;
    if (!GetProcessHandleCount(process.Get(), &r.handles)) return std::nullopt;
    if (r.handles == 0) r.handles = HandlesInSystemTable(pid);
    r.gdiObjects = GetGuiResources(process.Get(), GR_GDIOBJECTS);
    r.userObjects = GetGuiResources(process.Get(), GR_USEROBJECTS);
    if (r.userObjects == 0) r.userObjects = WindowCount(pid);
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (!GetProcessMemoryInfo(process.Get(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                              sizeof memory))
        return std::nullopt;
    r.privateBytes = memory.PrivateUsage ? memory.PrivateUsage : memory.PagefileUsage;
    if (r.handles == 0 || r.privateBytes == 0) return std::nullopt;
    return r;
}

std::string Describe(const Resources& r) {
    char line[224];
    char keys[64] = "";
    if (r.wineDisplayKeys)
        std::snprintf(keys, sizeof keys, " (%lu Wine display keys)", static_cast<unsigned long>(r.wineDisplayKeys));
    std::snprintf(line, sizeof line, "handles %lu%s, GDI %lu, USER %lu, private %.1f MiB",
                  static_cast<unsigned long>(r.handles), keys, static_cast<unsigned long>(r.gdiObjects),
                  static_cast<unsigned long>(r.userObjects), r.privateBytes / (1024.0 * 1024.0));
    return line;
}

// The pids of a fresh snapshot.
std::set<DWORD> LivePids() {
    std::set<DWORD> pids;
    for (const ProcessEntry& e : ProcessSnapshot()) pids.insert(e.pid);
    return pids;
}

// The pids a list's rows name in `column` (header and window rows without a pid left out).
std::set<DWORD> ListedPids(HWND list, int column) {
    std::set<DWORD> pids;
    const int rows = ListRowCount(list);
    for (int r = 0; r < rows; ++r) {
        const std::wstring text = CellText(list, r, column);
        if (!text.empty() && std::all_of(text.begin(), text.end(), iswdigit))
            pids.insert(static_cast<DWORD>(std::wcstoul(text.c_str(), nullptr, 10)));
    }
    return pids;
}

// What is wrong with a list right now: rows of processes that are gone, and processes of
// `mustList` without a row. Empty when nothing is. A process that starts or ends while the list
// is read is neither, so the live set is taken on both sides of the read.
std::string ListProblems(HWND list, int column, const std::vector<DWORD>& mustList) {
    const std::set<DWORD> before = LivePids();
    const std::set<DWORD> listed = ListedPids(list, column);
    const std::set<DWORD> after = LivePids();
    if (before.empty() || after.empty()) return "no process snapshot";
    std::ostringstream out;
    for (DWORD pid : listed) {
        // The idle process has no entry of its own in every snapshot.
        if (pid != 0 && !before.count(pid) && !after.count(pid)) out << " gone:" << pid;
    }
    for (DWORD pid : mustList) {
        if (!listed.count(pid)) out << " missing:" << pid;
    }
    return out.str();
}

// Starts and ends helpers: one every kStartEvery, of five kinds in turn.
class HelperChurn {
public:
    // Keeps churning for `duration`; `onTick` runs between starts (the responsiveness probe).
    void Run(Millis duration, const std::function<void()>& onTick) {
        const Deadline end(duration);
        while (!end.Expired()) {
            StartOne();
            Reap();
            onTick();
            const Deadline next(kStartEvery);
            WaitFor([&] { return next.Expired(); }, kStartEvery + Millis(50), Millis(25));
        }
    }

    // Ends whatever still runs and waits until no helper of the churn is left (`keep`, a helper
    // that is not the churn's, aside).
    bool Drain(DWORD keep = 0) {
        for (auto& h : helpers_) h.process->KillTree();
        helpers_.clear();
        // Children of the tree helpers end on their own (--exit-after is passed down).
        return WaitFor([&] { return HelperCount(keep) == 0; }, Millis(20000), Millis(250));
    }

    int Started() const { return started_; }

    static int HelperCount(DWORD except = 0) {
        int n = 0;
        for (const ProcessEntry& e : ProcessSnapshot())
            if (e.pid != except && _wcsicmp(ProcessName(e.pid).c_str(), L"vhelper.exe") == 0) ++n;
        return n;
    }

private:
    struct Helper {
        std::unique_ptr<Process> process;
        std::chrono::steady_clock::time_point killAt;
    };

    void StartOne() {
        const int kind = started_ % 5;
        std::vector<std::wstring> args;
        auto killAt = std::chrono::steady_clock::time_point::max();
        switch (kind) {
            case 0:  // a background process that ends by itself
                args = {L"--exit-after", L"900"};
                break;
            case 1:  // an application with a window
                args = {L"--windows", L"1", L"--exit-after", L"1500"};
                break;
            case 2:  // a parent with two children that outlive it briefly
                args = {L"--exit-after", L"1200", L"--children", L"2",
                        L"--child-args", L"--exit-after", L"1600"};
                break;
            case 3:  // a hidden window
                args = {L"--hidden-window", L"--exit-after", L"700"};
                break;
            default:  // ended from outside, with its window, the way End Task does
                args = {L"--windows", L"1", L"--exit-after", L"60000"};
                killAt = std::chrono::steady_clock::now() + Millis(1000);
                break;
        }
        auto process = std::make_unique<Process>();
        if (process->Start(HelperExePath(), args)) {
            helpers_.push_back({std::move(process), killAt});
            ++started_;
        }
    }

    void Reap() {
        const auto now = std::chrono::steady_clock::now();
        for (auto& h : helpers_)
            if (now >= h.killAt) h.process->KillTree();
        std::erase_if(helpers_, [](const Helper& h) { return !h.process->Running(); });
    }

    std::deque<Helper> helpers_;
    int started_ = 0;
};

class Churn : public ::testing::Test {
protected:
    void SetUp() override {
        veyra::SettingsRecord record = veyra::MakeDefaultSettings();
        record.moreDetails = 1;
        record.selectedTab = kProcessesTab;
        record.updateInterval = 0.5f;  // High
        ASSERT_TRUE(veyra_.Start(dir_.Path(), SettingsFileBytes(record)));
        main_ = veyra_.MainWindow();
        ASSERT_NE(main_, nullptr) << "no main window that answers; Veyra "
                                  << (veyra_.Running() ? "still runs"
                                                       : "ended with " + std::to_string(veyra_.ExitCode().value_or(0)));
        tabs_ = FindControl(main_, kTabControlId);
        ASSERT_NE(tabs_, nullptr);
        tabCount_ = TabCount(tabs_);
        ASSERT_GE(tabCount_, 4);
        // The menu command as well as the file: the speed is High whatever the file said.
        ASSERT_TRUE(SendCommand(main_, kCmdSpeedHigh));
        ASSERT_TRUE(WaitUntilIdle(main_));
    }

    bool ShowTab(int tab) {
        currentTab_ = tab;
        return ClickTab(tabs_, tab) && WaitFor([&] { return TabSelection(tabs_) == tab; });
    }

    // The list view of that id (other tabs' controls may share small ids).
    HWND List(int id) const {
        for (HWND child : Descendants(main_))
            if (GetDlgCtrlID(child) == id && ClassName(child) == L"SysListView32") return child;
        return nullptr;
    }

    // A window that does nothing but answer, in a helper outside the churn. Sent its WM_NULL at
    // the same moment as Veyra's, it tells a machine too busy to run anybody (both slow) from a
    // window thread that is held up by Veyra's own work (Veyra alone slow).
    bool StartControlWindow() {
        if (!StartHelper(control_, {L"--windows", L"1"})) return false;
        const std::vector<HWND> windows = TopLevelWindows(control_.Pid(), true);
        controlWindow_ = windows.empty() ? nullptr : windows.front();
        return controlWindow_ != nullptr;
    }

    // One WM_NULL round trip; records the slowest and fails when one misses the deadline.
    void Probe() {
        Millis controlTook{0};
        std::thread control;
        if (controlWindow_) {
            control = std::thread([&] {
                const auto start = std::chrono::steady_clock::now();
                SendWithTimeout(controlWindow_, WM_NULL, 0, 0, nullptr, kAnswerDeadline);
                controlTook = std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - start);
            });
        }
        const auto start = std::chrono::steady_clock::now();
        const bool answered = SendWithTimeout(main_, WM_NULL, 0, 0, nullptr, kAnswerDeadline);
        const auto took = std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - start);
        if (control.joinable()) {
            control.join();
            slowestControlLately_ = std::max(slowestControlLately_, controlTook);
            // Slow is a second: twenty times a quiet machine's answer.
            if (took >= Millis(1000)) {
                const bool alone = controlTook < took / 2;
                ++(alone ? slowAlone_ : slowWithControl_);
                std::printf("slow answer: %lld ms on tab %d, control %lld ms%s\n",
                            static_cast<long long>(took.count()), currentTab_,
                            static_cast<long long>(controlTook.count()), alone ? " (Veyra alone)" : "");
                std::fflush(stdout);
            }
        }
        slowest_ = std::max(slowest_, took);
        slowestLately_ = std::max(slowestLately_, took);
        ++probes_;
        Millis& onTab = slowestOnTab_[currentTab_];
        onTab = std::max(onTab, took);
        if (!answered) ++unanswered_;
    }

    // Every tab in turn, `perTab` on each, under churn.
    void ChurnEveryTab(HelperChurn& churn, Millis perTab) {
        for (int tab = 0; tab < tabCount_; ++tab) {
            ASSERT_TRUE(ShowTab(tab)) << "tab " << tab << " not shown";
            churn.Run(perTab, [&] { Probe(); });
        }
    }

    // The quiet state the resources are compared in: no helper left, the Processes tab shown
    // and its list showing only live processes.
    std::optional<Resources> QuietSample(HelperChurn& churn) {
        const DWORD control = controlWindow_ ? control_.Pid() : 0;
        EXPECT_TRUE(churn.Drain(control)) << HelperChurn::HelperCount(control) << " helpers still running";
        EXPECT_TRUE(ShowTab(kProcessesTab));
        std::string problems;
        EXPECT_TRUE(WaitFor([&] {
            problems = ListProblems(List(kProcessListId), kProcessPidColumn, {});
            return problems.empty();
        }, Millis(15000), Millis(250))) << problems;
        EXPECT_TRUE(WaitUntilIdle(main_));
        // A record keeps its process handle for a short grace after the process has left the
        // lists; after that no handle to an ended process may remain, however many have ended.
        std::optional<HandleCensus> census;
        EXPECT_TRUE(WaitFor([&] {
            census = TakeHandleCensus(veyra_.Pid());
            return census && census->endedPids.empty();
        }, Millis(15000), Millis(500))) << "handles to ended processes kept: " << EndedPids(census);
        std::optional<Resources> resources = ReadResources(veyra_.Pid());
        if (resources && census) resources->wineDisplayKeys = static_cast<DWORD>(census->wineDisplayKeys);
        return resources;
    }

    static std::string EndedPids(const std::optional<HandleCensus>& census) {
        if (!census) return "(no handle census)";
        std::ostringstream out;
        for (DWORD pid : census->endedPids) out << ' ' << pid;
        return out.str();
    }

    TempDir dir_;
    VeyraProcess veyra_;
    HWND main_ = nullptr;
    HWND tabs_ = nullptr;
    int tabCount_ = 0;
    int currentTab_ = kProcessesTab;
    // Slowest answer overall and on each tab, for the figures.
    Millis slowest_{0};
    // Slowest since the soak's last figures, and the round trips made.
    Millis slowestLately_{0};
    int probes_ = 0;
    Process control_;
    HWND controlWindow_ = nullptr;
    Millis slowestControlLately_{0};
    // Answers of a second or more, with the control window at least half as slow, and without.
    int slowWithControl_ = 0;
    int slowAlone_ = 0;
    std::map<int, Millis> slowestOnTab_;
    int unanswered_ = 0;

    std::string SlowestPerTab() const {
        std::ostringstream out;
        for (const auto& [tab, took] : slowestOnTab_) out << " tab " << tab << ": " << took.count() << " ms";
        return out.str();
    }
};

// How far the resources may move between two quiet samples, and why:
//  - handles: a tick can be halfway through opening the processes of its snapshot when the
//    sample is taken, and Wine's thread pool may keep a worker more or less; one handle per
//    churned process (several hundred here) is far above this. Handles to ended processes are
//    not part of the drift: none may be left at all (QuietSample). Wine's display keys are left
//    out: they grow by three now and then whatever Veyra does (about six in ten minutes of
//    churn), which in an hour's soak alone would outgrow any allowance that still catches a leak.
//  - GDI and USER objects: the shown tab and its list are the same in both samples; a tooltip
//    or a cached icon may come and go. One per churned process would again be hundreds.
//  - private bytes: the heap does not hand freed blocks back, and the tables keep the capacity
//    of their largest moment; 8 MiB is some ten times the growth seen between two quiet
//    samples, well below what keeping every churned record's strings and icons would cost.
constexpr long kHandleDrift = 24;

// The handles Veyra itself holds: Wine's display keys (see HandleCensus) left out.
DWORD VeyrasHandles(const Resources& r) { return r.handles - r.wineDisplayKeys; }
constexpr long kGdiDrift = 12;
constexpr long kUserDrift = 12;
constexpr double kPrivateDriftMiB = 8.0;

TEST_F(Churn, ListsStayTrueResourcesStayFlatAndVeyraClosesCleanly) {
    HelperChurn churn;
    // Warm-up: every tab builds its view and first data once; that is no leak.
    ChurnEveryTab(churn, Millis(2500));
    const std::optional<Resources> first = QuietSample(churn);
    ASSERT_TRUE(first.has_value()) << "Veyra's resources cannot be read";

    const int warmUpStarts = churn.Started();
    ChurnEveryTab(churn, Millis(6000));
    const int steadyStarts = churn.Started() - warmUpStarts;
    const std::optional<Resources> last = QuietSample(churn);
    ASSERT_TRUE(last.has_value());

    std::printf("[ churn    ] %d helpers in the steady phase, slowest answer %lld ms (%s)\n"
                "[ churn    ] start: %s\n[ churn    ] end:   %s\n",
                steadyStarts, static_cast<long long>(slowest_.count()), SlowestPerTab().c_str(),
                Describe(*first).c_str(), Describe(*last).c_str());
    EXPECT_EQ(unanswered_, 0) << "the main window missed the " << kAnswerDeadline.count()
                              << " ms deadline " << unanswered_ << " times";
    // Enough that one handle or window kept per helper would stand far above the drift.
    EXPECT_GT(steadyStarts, 30) << "too few helpers started for a churn";

    const auto grown = [](auto a, auto b) { return static_cast<long>(b) - static_cast<long>(a); };
    EXPECT_LE(grown(VeyrasHandles(*first), VeyrasHandles(*last)), kHandleDrift)
        << Describe(*first) << " -> " << Describe(*last);
    EXPECT_LE(grown(first->gdiObjects, last->gdiObjects), kGdiDrift)
        << Describe(*first) << " -> " << Describe(*last);
    EXPECT_LE(grown(first->userObjects, last->userObjects), kUserDrift)
        << Describe(*first) << " -> " << Describe(*last);
    EXPECT_LE((static_cast<double>(last->privateBytes) - static_cast<double>(first->privateBytes)) /
                  (1024.0 * 1024.0),
              kPrivateDriftMiB)
        << Describe(*first) << " -> " << Describe(*last);

    // Live helpers of every kind, after the churn: each must be listed on both process lists,
    // and no row may name a process that is gone.
    Process app, tree, background;
    ASSERT_TRUE(StartHelper(app, {L"--windows", L"1", L"--exit-after", L"120000"}));
    ASSERT_TRUE(StartHelper(tree, {L"--children", L"1", L"--exit-after", L"120000"}));
    ASSERT_TRUE(StartHelper(background, {L"--exit-after", L"120000"}));
    std::vector<DWORD> live = {app.Pid(), tree.Pid(), background.Pid()};
    for (DWORD child : DescendantPids(tree.Pid())) live.push_back(child);
    ASSERT_GE(live.size(), 4u) << "the tree helper's child is not running";

    for (const auto& [tabIndex, listIdent, pidColumn] :
         {std::tuple{kProcessesTab, kProcessListId, kProcessPidColumn},
          std::tuple{kDetailsTab, kDetailsListId, kDetailsPidColumn}}) {
        const int tab = tabIndex, listId = listIdent, column = pidColumn;
        ASSERT_TRUE(ShowTab(tab));
        std::string problems;
        EXPECT_TRUE(WaitFor([&] {
            problems = ListProblems(List(listId), column, live);
            return problems.empty();
        }, Millis(15000), Millis(250))) << "tab " << tab << ":" << problems;
    }

    Probe();
    EXPECT_EQ(unanswered_, 0);
    ASSERT_TRUE(veyra_.Close(Millis(15000))) << "Veyra did not end on WM_CLOSE";
    EXPECT_EQ(veyra_.ExitCode(), std::optional<DWORD>(0));
    const std::optional<veyra::SettingsRecord> saved = veyra_.Settings();
    ASSERT_TRUE(saved.has_value()) << "the settings file is missing or invalid after the churn";
    EXPECT_EQ(saved->updateInterval, 0.5f);
}

// The long run: churn at High speed over every tab in turn for VEYRA_SOAK_MINUTES, with the
// resources printed every minute. Not part of the suite's time budget: skipped unless asked for.
TEST_F(Churn, Soak) {
    const char* minutesText = std::getenv("VEYRA_SOAK_MINUTES");
    if (!minutesText || std::atoi(minutesText) <= 0) GTEST_SKIP() << "VEYRA_SOAK_MINUTES not set";
    const int minutes = std::atoi(minutesText);

    ASSERT_TRUE(StartControlWindow());
    HelperChurn churn;
    ChurnEveryTab(churn, Millis(2500));
    const std::optional<Resources> first = QuietSample(churn);
    ASSERT_TRUE(first.has_value());
    std::printf("minute   0: %s (after warm-up)\n", Describe(*first).c_str());
    const std::optional<HandleCensus> firstCensus = TakeHandleCensus(veyra_.Pid());
    if (firstCensus) std::printf("handles   0: %s\n", Describe(*firstCensus).c_str());
    std::fflush(stdout);

    Resources peak = *first;
    peak.wineDisplayKeys = 0;  // counted in quiet samples only
    const auto start = std::chrono::steady_clock::now();
    for (int minute = 1; minute <= minutes; ++minute) {
        // A minute of churn, a tab every ten seconds, then a sample under load.
        const auto minuteEnd = start + std::chrono::minutes(minute);
        int tab = 0;
        while (std::chrono::steady_clock::now() < minuteEnd) {
            ShowTab(tab);
            tab = (tab + 1) % tabCount_;
            const auto left = std::chrono::duration_cast<Millis>(minuteEnd - std::chrono::steady_clock::now());
            churn.Run(std::min(Millis(10000), std::max(left, Millis(0))), [&] { Probe(); });
        }
        const std::optional<Resources> now = ReadResources(veyra_.Pid());
        ASSERT_TRUE(now.has_value()) << "Veyra is gone at minute " << minute;
        peak.handles = std::max(peak.handles, now->handles);
        peak.gdiObjects = std::max(peak.gdiObjects, now->gdiObjects);
        peak.userObjects = std::max(peak.userObjects, now->userObjects);
        peak.privateBytes = std::max(peak.privateBytes, now->privateBytes);
        std::printf("minute %3d: %s, %d helpers so far, answers %d (missed %d, slow %d alone, %d with the "
                    "control), slowest this minute %lld ms (control %lld ms)\n",
                    minute, Describe(*now).c_str(), churn.Started(), probes_, unanswered_, slowAlone_,
                    slowWithControl_, static_cast<long long>(slowestLately_.count()),
                    static_cast<long long>(slowestControlLately_.count()));
        slowestLately_ = slowestControlLately_ = Millis(0);
        if (const auto census = TakeHandleCensus(veyra_.Pid()))
            std::printf("handles %3d: %s\n", minute, Describe(*census).c_str());
        std::fflush(stdout);
    }
    const std::optional<Resources> last = QuietSample(churn);
    ASSERT_TRUE(last.has_value());
    std::printf("end (quiet): %s\npeak:        %s\nslowest answers:%s\n", Describe(*last).c_str(),
                Describe(peak).c_str(), SlowestPerTab().c_str());
    if (const auto lastCensus = TakeHandleCensus(veyra_.Pid())) {
        std::printf("handles end: %s\n", Describe(*lastCensus).c_str());
        if (firstCensus) std::printf("named handles changed:%s\n", NamedChanges(*firstCensus, *lastCensus).c_str());
    }
    std::fflush(stdout);
    EXPECT_EQ(unanswered_, 0);
    EXPECT_LE(static_cast<long>(VeyrasHandles(*last)) - static_cast<long>(VeyrasHandles(*first)), kHandleDrift);
    EXPECT_LE(static_cast<long>(last->gdiObjects) - static_cast<long>(first->gdiObjects), kGdiDrift);
    EXPECT_LE(static_cast<long>(last->userObjects) - static_cast<long>(first->userObjects), kUserDrift);
    ASSERT_TRUE(veyra_.Close(Millis(15000)));
    EXPECT_EQ(veyra_.ExitCode(), std::optional<DWORD>(0));
    EXPECT_TRUE(veyra_.Settings().has_value());
}

}  // namespace
}  // namespace veyra::ui
