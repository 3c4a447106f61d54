// What the program asks the system for when it opens processes and services,
// and how it gets on when the system refuses a right, as it does for a user
// without administrator rights. Wine grants every program every right, so the
// refusals are played through the access gate, which sees each request and
// refuses what the test says; where Wine itself can be made to refuse (a
// process whose security descriptor denies PROCESS_TERMINATE), the test uses
// that too and says what Wine did.

#include "framework/access_gate.h"
#include "framework/handles.h"
#include "procinfo/process_info.h"
#include "procinfo/process_sampler.h"
#include "views/details/dump_export.h"
#include "views/details/process_control.h"
#include "views/services/service_control.h"
#include "helper_process.h"
#include "win_test_support.h"

#include <dbghelp.h>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using wintest::Helper;
using wintest::PollUntil;

constexpr wchar_t kHarmlessService[] = L"Spooler";

// Records every request; refuses those `refuse` picks.
class GateWatch {
public:
    explicit GateWatch(std::function<bool(const fw::AccessRequest&)> refuse = {})
        : state_(std::make_shared<State>()) {
        state_->refuse = std::move(refuse);
        fw::SetAccessWatcher([state = state_](const fw::AccessRequest& r) {
            std::lock_guard guard(state->lock);
            state->seen.push_back(r);
            return !(state->refuse && state->refuse(r));
        });
    }
    ~GateWatch() { fw::SetAccessWatcher({}); }
    GateWatch(const GateWatch&) = delete;
    GateWatch& operator=(const GateWatch&) = delete;

    std::vector<fw::AccessRequest> Seen(fw::AccessTarget target) const {
        std::lock_guard guard(state_->lock);
        std::vector<fw::AccessRequest> out;
        for (const auto& r : state_->seen)
            if (r.target == target) out.push_back(r);
        return out;
    }
    std::vector<DWORD> ProcessRights(uint32_t pid) const {
        std::vector<DWORD> out;
        for (const auto& r : Seen(fw::AccessTarget::kProcess))
            if (r.pid == pid) out.push_back(r.rights);
        return out;
    }
    void Clear() {
        std::lock_guard guard(state_->lock);
        state_->seen.clear();
    }

private:
    struct State {
        std::mutex lock;
        std::vector<fw::AccessRequest> seen;
        std::function<bool(const fw::AccessRequest&)> refuse;
    };
    std::shared_ptr<State> state_;
};

// What a normal user meets for another user's process: anything beyond the
// limited query right and SYNCHRONIZE is refused.
std::function<bool(const fw::AccessRequest&)> LikeAnotherUsersProcess(uint32_t pid) {
    return [pid](const fw::AccessRequest& r) {
        return r.target == fw::AccessTarget::kProcess && r.pid == pid &&
               (r.rights & ~static_cast<DWORD>(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE)) != 0;
    };
}

bool IsRunning(const Helper& helper) {
    return ::WaitForSingleObject(helper.process(), 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> ExitCodeWithin(const Helper& helper, DWORD ms) {
    if (::WaitForSingleObject(helper.process(), ms) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(helper.process(), &code);
    return code;
}

// ---- the record's handle and ending --------------------------------------------

TEST(ProcessRights, RecordHandleAsksOnlyForWhatEveryProcessGrants) {
    Helper helper;
    GateWatch watch(LikeAnotherUsersProcess(helper.pid()));
    const RecordRef record = ProcessSampler::NewRecord(helper.pid(), L"vhelper.exe");
    ASSERT_TRUE(record->handle) << "the handle was refused";
    const std::vector<DWORD> asked = watch.ProcessRights(helper.pid());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], static_cast<DWORD>(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE));
    // The handle serves what the rows show: the path and the times.
    CProcessInfo info;
    EXPECT_TRUE(wintest::EndsWithNoCase(info.GetImagePath(record->handle), L"\\vhelper.exe"));
    EXPECT_EQ(::WaitForSingleObject(record->handle, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(ProcessRights, RecordHandleWithoutSynchronizeStillQueries) {
    Helper helper;
    GateWatch watch([&](const fw::AccessRequest& r) {
        return r.target == fw::AccessTarget::kProcess && r.pid == helper.pid() && (r.rights & SYNCHRONIZE);
    });
    const RecordRef record = ProcessSampler::NewRecord(helper.pid(), L"vhelper.exe");
    ASSERT_TRUE(record->handle);
    EXPECT_EQ(watch.ProcessRights(helper.pid()),
              (std::vector<DWORD>{PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE,
                                  PROCESS_QUERY_LIMITED_INFORMATION}));
    CProcessInfo info;
    EXPECT_TRUE(wintest::EndsWithNoCase(info.GetImagePath(record->handle), L"\\vhelper.exe"));
}

TEST(ProcessRights, EndingARefusedProcessSaysSoAndLeavesItRunning) {
    Helper helper;
    const RecordRef record = ProcessSampler::NewRecord(helper.pid(), L"vhelper.exe");
    ASSERT_TRUE(record->handle);
    {
        GateWatch watch(LikeAnotherUsersProcess(helper.pid()));
        EXPECT_EQ(veyra::EndRecordProcess(*record), veyra::EndOutcome::kRefused);
        // The right to end is asked for then; after the refusal, only
        // whether the process had ended already.
        const std::vector<DWORD> asked = watch.ProcessRights(helper.pid());
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked[0], static_cast<DWORD>(PROCESS_TERMINATE));
        for (size_t i = 1; i < asked.size(); ++i)
            EXPECT_EQ(asked[i], static_cast<DWORD>(PROCESS_QUERY_LIMITED_INFORMATION));
    }
    EXPECT_FALSE(ExitCodeWithin(helper, 300)) << "the refused end ended it";
    // With the right granted the same call ends it, with the program's exit code.
    EXPECT_EQ(veyra::EndRecordProcess(*record), veyra::EndOutcome::kEnded);
    EXPECT_EQ(ExitCodeWithin(helper, 10000), std::optional<DWORD>(veyra::kEndedExitCode));
    // Once it has ended, ending it again is no refusal.
    EXPECT_EQ(veyra::EndRecordProcess(*record), veyra::EndOutcome::kGone);
}

// An ended process can still be opened while a handle to it is held (the
// table holds one until it notices); ending it again is no refusal, whether
// the record's handle can tell or not.
TEST(ProcessRights, EndingAProcessThatHasEndedIsNoRefusal) {
    Helper helper;
    const RecordRef record = ProcessSampler::NewRecord(helper.pid(), L"vhelper.exe");
    helper.End();  // the helper's handle stays open, and so does the record's
    // Windows refuses to end it again, Wine takes the request: neither is a refusal.
    EXPECT_NE(veyra::EndProcessById(helper.pid()), veyra::EndOutcome::kRefused);
    EXPECT_EQ(veyra::EndRecordProcess(*record), veyra::EndOutcome::kGone);
    {
        GateWatch watch(LikeAnotherUsersProcess(helper.pid()));
        EXPECT_EQ(veyra::EndProcessById(helper.pid()), veyra::EndOutcome::kGone);
    }
}

TEST(ProcessRights, TreeEndNamesTheProcessesItCouldNotEnd) {
    Helper root(L"--children 2");
    const std::vector<uint32_t> children = root.Descendants();
    ASSERT_EQ(children.size(), 2u);
    const RecordRef record = ProcessSampler::NewRecord(root.pid(), L"vhelper.exe");
    std::vector<uint32_t> refused;
    {
        // One child and the root refuse; the other child ends.
        GateWatch watch([&](const fw::AccessRequest& r) {
            return r.target == fw::AccessTarget::kProcess && (r.rights & PROCESS_TERMINATE) &&
                   (r.pid == children[0] || r.pid == root.pid());
        });
        refused = veyra::TerminateProcessTree({children[0], children[1], root.pid()}, record->handle);
    }
    EXPECT_EQ(refused, (std::vector<uint32_t>{children[0], root.pid()}));
    EXPECT_TRUE(IsRunning(root));
    fw::UniqueHandle second(::OpenProcess(SYNCHRONIZE, FALSE, children[1]));
    if (second) {
        EXPECT_EQ(::WaitForSingleObject(second.get(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    }
}

// A security descriptor that denies PROCESS_TERMINATE to everyone, set by the
// helper itself. Windows honours it for a program without the debug
// privilege; whether Wine does is printed, and each way the program must
// keep its handle and tell the user.
TEST(ProcessRights, HelperThatRefusesTerminateKeepsItsFactsAndEndingTells) {
    Helper helper(L"--deny-terminate --burn 40");
    fw::UniqueHandle probe(::OpenProcess(PROCESS_TERMINATE, FALSE, helper.pid()));
    const bool wineRefuses = !probe;
    std::cout << "[ info ] the system " << (wineRefuses ? "honours" : "ignores")
              << " a descriptor that denies PROCESS_TERMINATE (error " << ::GetLastError() << ")\n";
    probe.reset();
    // Asked in one call with the query right, the refused right costs the
    // whole handle: the fault of a handle that asks for PROCESS_TERMINATE.
    fw::UniqueHandle together(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, helper.pid()));
    EXPECT_EQ(static_cast<bool>(together), !wineRefuses);
    together.reset();

    const RecordRef record = ProcessSampler::NewRecord(helper.pid(), L"vhelper.exe");
    ASSERT_TRUE(record->handle) << "no handle for a process that only refuses the end";
    CProcessInfo info;
    EXPECT_TRUE(wintest::EndsWithNoCase(info.GetImagePath(record->handle), L"\\vhelper.exe"));
    EXPECT_FALSE(info.GetOwnerName(record->handle, helper.pid()).empty());

    if (wineRefuses) {
        EXPECT_EQ(veyra::EndRecordProcess(*record), veyra::EndOutcome::kRefused);
        EXPECT_TRUE(IsRunning(helper));
    } else {
        // Played through the gate instead.
        GateWatch watch(LikeAnotherUsersProcess(helper.pid()));
        EXPECT_EQ(veyra::EndRecordProcess(*record), veyra::EndOutcome::kRefused);
        EXPECT_TRUE(IsRunning(helper));
    }
}

// ---- times and sessions from the process list -----------------------------------

TEST(ProcessRights, ListGivesSessionsAsTheSystemDoes) {
    Helper helper;
    std::vector<veyra::ListedProcess> listed;
    std::vector<ULONG_PTR> buffer;
    ASSERT_TRUE(ProcessSampler::ReadProcessList(listed, buffer));
    int compared = 0;
    for (const veyra::ListedProcess& p : listed) {
        DWORD session = 0;
        if (p.pid == 0 || !::ProcessIdToSessionId(p.pid, &session)) continue;
        EXPECT_EQ(p.sessionId, session) << "pid " << p.pid;
        ++compared;
    }
    EXPECT_GT(compared, 1);
    // A record made from the list keeps the list's session without asking.
    GateWatch watch([](const fw::AccessRequest&) { return true; });
    const RecordRef record = ProcessSampler::NewRecord(helper.pid(), L"vhelper.exe", 7u);
    EXPECT_FALSE(record->handle);
    EXPECT_EQ(record->sessionId, 7u);
}

TEST(ProcessRights, ProcessWithoutAHandleStillShowsItsProcessorUse) {
    Helper helper(L"--burn 60");
    RecordRef record;
    {
        GateWatch watch([&](const fw::AccessRequest& r) { return r.pid == helper.pid(); });
        record = ProcessSampler::NewRecord(helper.pid(), L"vhelper.exe");
    }
    ASSERT_FALSE(record->handle);
    ProcessTable table;
    {
        std::lock_guard lock(table.Lock());
        table.Insert(record);
    }
    EXPECT_EQ(table.WithoutHandle(), 1u);
    // A table with such a record reads the list on every tick, also on Windows.
    EXPECT_TRUE(veyra::ProcessTimesFromList(table));

    CProcessInfo info;
    const auto times = [] {
        veyra::ProcessTimesMap map;
        std::vector<veyra::ListedProcess> listed;
        std::vector<ULONG_PTR> buffer;
        if (ProcessSampler::ReadProcessList(listed, buffer))
            for (const auto& p : listed) map[p.pid] = {p.kernelTime, p.userTime, p.threads};
        return map;
    };
    info.UpdateCpuUsage(*record, times());
    // A burning helper uses some of one processor: over a second, more
    // than nothing on any machine.
    double cpu = 0;
    PollUntil([&] {
        ::Sleep(250);
        cpu = info.UpdateCpuUsage(*record, times());
        return cpu > 0;
    }, 5000);
    EXPECT_GT(cpu, 0.0);

    {
        std::lock_guard lock(table.Lock());
        table.Remove(helper.pid());
    }
    EXPECT_EQ(table.WithoutHandle(), 0u);
}

// ---- services ------------------------------------------------------------------------

TEST(ServiceRights, RefreshAsksForConnectEnumerateAndStatusOnly) {
    GateWatch watch;
    const std::vector<veyra::ServiceListing> listings = veyra::ReadServiceListings();
    ASSERT_FALSE(listings.empty());
    veyra::ServiceManagerConnection manager;
    ASSERT_TRUE(manager);
    ASSERT_TRUE(manager.LiveStatus(kHarmlessService));
    for (const auto& r : watch.Seen(fw::AccessTarget::kServiceManager))
        EXPECT_EQ(r.rights, static_cast<DWORD>(SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE));
    EXPECT_EQ(watch.Seen(fw::AccessTarget::kServiceManager).size(), 2u);
    for (const auto& r : watch.Seen(fw::AccessTarget::kService)) {
        EXPECT_TRUE(r.rights == SERVICE_QUERY_CONFIG || r.rights == SERVICE_QUERY_STATUS)
            << wintest::Narrow(r.name) << " asked 0x" << std::hex << r.rights;
    }
}

TEST(ServiceRights, StatusesReadWhereStartAndStopAreRefused) {
    // A normal user: the manager only with connect and enumerate, services
    // only for their status and configuration.
    GateWatch watch([](const fw::AccessRequest& r) {
        if (r.target == fw::AccessTarget::kServiceManager)
            return (r.rights & ~static_cast<DWORD>(SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE)) != 0;
        if (r.target == fw::AccessTarget::kService)
            return (r.rights & ~static_cast<DWORD>(SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG |
                                                   SERVICE_INTERROGATE)) != 0;
        return false;
    });
    veyra::ServiceManagerConnection manager;
    ASSERT_TRUE(manager) << "the manager was refused";
    const std::optional<veyra::ServiceLiveStatus> live = manager.LiveStatus(kHarmlessService);
    ASSERT_TRUE(live) << "no status for a service without start and stop rights";
    // The command asks for its right when it runs, and a refusal is a failure
    // the view tells in its box, not a service that is not there.
    watch.Clear();
    const veyra::ServiceCommandResult result = live->currentState == SERVICE_STOPPED
                                                   ? manager.Start(kHarmlessService)
                                                   : manager.Stop(kHarmlessService);
    EXPECT_EQ(result, veyra::ServiceCommandResult::kFailed);
    const auto asked = watch.Seen(fw::AccessTarget::kService);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rights, static_cast<DWORD>((live->currentState == SERVICE_STOPPED ? SERVICE_START
                                                                                         : SERVICE_STOP) |
                                                  SERVICE_QUERY_STATUS));
}

TEST(ServiceRights, ServiceThatIsNotThereIsNoRefusal) {
    veyra::ServiceManagerConnection manager;
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager.Start(L"VeyraNoSuchService"), veyra::ServiceCommandResult::kUnavailable);
    EXPECT_EQ(manager.Stop(L"VeyraNoSuchService"), veyra::ServiceCommandResult::kUnavailable);
}

// ---- dumps -------------------------------------------------------------------------

TEST(DumpRights, FullDumpAsksToDuplicateHandlesAndMiniDoesNot) {
    Helper helper;
    wintest::TempFolder folder;
    GateWatch watch([&](const fw::AccessRequest& r) { return r.pid == helper.pid(); });
    EXPECT_EQ(veyra::WriteDumpFile(helper.pid(), folder.File(L"mini.DMP"), veyra::kMiniDumpType),
              veyra::DumpResult::kCannotOpenProcess);
    EXPECT_EQ(veyra::WriteDumpFile(helper.pid(), folder.File(L"full.DMP"), veyra::kFullDumpType),
              veyra::DumpResult::kCannotOpenProcess);
    EXPECT_EQ(watch.ProcessRights(helper.pid()),
              (std::vector<DWORD>{PROCESS_QUERY_INFORMATION | PROCESS_VM_READ,
                                  PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_DUP_HANDLE}));
    EXPECT_FALSE(wintest::FileExists(folder.File(L"mini.DMP")));
}

TEST(DumpRights, DumpThatFailsAfterTheFileIsCreatedLeavesNoFile) {
    Helper helper;
    wintest::TempFolder folder;
    const std::wstring path = folder.File(L"half.DMP");
    // A handle that may not read the memory: the file is created, the write fails.
    fw::UniqueHandle limited(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, helper.pid()));
    ASSERT_TRUE(limited);
    EXPECT_EQ(veyra::WriteDumpWith(limited.get(), helper.pid(), path, veyra::kFullDumpType),
              veyra::DumpResult::kWriteFailed);
    EXPECT_FALSE(wintest::FileExists(path));
}

}  // namespace
