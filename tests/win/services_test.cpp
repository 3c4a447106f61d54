// The Services tab's talk with the service control manager, against the real
// manager of the test prefix: the listing of its services, and starting and
// stopping the print spooler, which starts and stops cleanly and nothing
// depends on.

#include "views/services/service_control.h"
#include "views/services/service_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

namespace {

// Used both as the name to look up and as the name the control commands take. The tests below
// change this service's state and, for a moment, its start type.
constexpr wchar_t kHarmlessService[] = L"Spooler";

// Takes its argument by value and lowers that copy in place. Service names ignore case, so
// comparisons in this file go through it: "Spooler" and "SPOOLER" count as one name.
std::wstring Lower(std::wstring s) {
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return s;
}

// The result points into `listings` and lives no longer than that vector; null means no name
// matched.
const veyra::ServiceListing* Find(const std::vector<veyra::ServiceListing>& listings, const std::wstring& name) {
    for (const auto& l : listings)
        if (Lower(l.name) == Lower(name)) return &l;
    return nullptr;
}

// Polls the service until `done` holds for its status or ten seconds pass.
template <typename F>
std::optional<veyra::ServiceLiveStatus> WaitForStatus(const veyra::ServiceManagerConnection& manager, F done) {
    std::optional<veyra::ServiceLiveStatus> live;
    // The unsigned difference in the loop condition stays right when the tick count wraps: from
    // 0xFFFFFF00 to 0x00000100 it gives 0x200, or 512 ms.
    const DWORD start = ::GetTickCount();
    do {
        // Queried at least once, before any sleep, so a service already in the wanted state costs
        // no wait.
        live = manager.LiveStatus(kHarmlessService);
        if (live && done(*live)) break;
        ::Sleep(50);
    } while (::GetTickCount() - start < 10000);
    // After a timeout this is the last status read, which need not satisfy `done`, or nothing when
    // that last query failed. Callers therefore check the state again.
    return live;
}

TEST(ServiceListings, ListEveryWin32ServiceWithStateAndConfiguration) {
    const std::vector<veyra::ServiceListing> listings = veyra::ReadServiceListings();
    ASSERT_GE(listings.size(), 5u) << "the manager listed almost nothing";
    int running = 0, withConfig = 0;
    for (const auto& l : listings) {
        EXPECT_FALSE(l.name.empty());
        // The service states run from SERVICE_STOPPED (1) to SERVICE_PAUSED (7); anything outside
        // that range was not read from a proper status.
        EXPECT_GE(l.currentState, 1u) << veyra::ServiceStateTextIndex(l.currentState);
        EXPECT_LE(l.currentState, 7u);
        if (l.currentState == SERVICE_RUNNING) {
            ++running;
            EXPECT_NE(l.processId, 0u) << "running service without a process";
        }
        if (l.currentState == SERVICE_STOPPED) {
            EXPECT_EQ(l.processId, 0u);
        }
        // The start type is optional in a listing. Where it is present, its highest value is
        // SERVICE_DISABLED (4), and the binary path must have been read along with it.
        if (l.startType) {
            ++withConfig;
            EXPECT_LE(*l.startType, 4u);
            EXPECT_FALSE(l.binaryPath.empty());
        }
    }
    // Services whose programs run (the RPC server among them) and services
    // whose configuration reads.
    EXPECT_GT(running, 0);
    // Equality, not just a positive count: one listing without a start type fails the test.
    EXPECT_EQ(withConfig, static_cast<int>(listings.size()));
    const veyra::ServiceListing* spooler = Find(listings, kHarmlessService);
    ASSERT_NE(spooler, nullptr);
    EXPECT_FALSE(spooler->displayName.empty());
}

TEST(ServiceListings, ComeInTheManagersOrderWithoutDuplicates) {
    const std::vector<veyra::ServiceListing> listings = veyra::ReadServiceListings();
    std::vector<std::wstring> names;
    for (const auto& l : listings) names.push_back(Lower(l.name));
    // Sorting works on a copy, because `names` must keep the manager's order for the comparison
    // with the second reading.
    std::vector<std::wstring> unique = names;
    std::sort(unique.begin(), unique.end());
    // std::unique only finds neighbouring duplicates, hence the sort; it returns the old end
    // exactly when it removed nothing.
    EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end());
    // A second reading gives the same services in the same order.
    std::vector<std::wstring> again;
    for (const auto& l : veyra::ReadServiceListings()) again.push_back(Lower(l.name));
    EXPECT_EQ(again, names);
}

// Leaves the spooler as it found it.
class ServiceControl : public ::testing::Test {
protected:
    // Each test body begins with the spooler stopped, whatever state it was in before. A failed
    // assertion here skips the body, but TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(manager_) << "the service manager cannot be opened for control";
        const auto live = manager_.LiveStatus(kHarmlessService);
        ASSERT_TRUE(live) << "the spooler cannot be opened with start and stop rights";
        wasRunning_ = live->currentState == SERVICE_RUNNING;
        if (wasRunning_) {
            // The command's result is not looked at; the state reached within the wait decides.
            manager_.Stop(kHarmlessService);
            ASSERT_TRUE(WaitStopped());
        }
    }
    void TearDown() override {
        if (wasRunning_) {
            // If the test left the service running, this changes nothing, as Start then answers
            // kNotApplicable. The restart is not waited for.
            manager_.Start(kHarmlessService);
        } else {
            manager_.Stop(kHarmlessService);
            WaitStopped();
        }
    }
    bool WaitStopped() {
        const auto live = WaitForStatus(manager_, [](const auto& s) { return s.currentState == SERVICE_STOPPED; });
        // Needed because the wait also returns on timeout, with whatever state it saw last.
        return live && live->currentState == SERVICE_STOPPED;
    }

    veyra::ServiceManagerConnection manager_;
    bool wasRunning_ = false;
};

TEST_F(ServiceControl, StartAndStopChangeTheStateAndTheProcessId) {
    const auto stopped = manager_.LiveStatus(kHarmlessService);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->currentState, static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_EQ(stopped->processId, 0u);

    // kDone reports on the command, not on the state reached, so the running state and its process
    // id are polled for afterwards.
    EXPECT_EQ(manager_.Start(kHarmlessService), veyra::ServiceCommandResult::kDone);
    const auto running =
        WaitForStatus(manager_, [](const auto& s) { return s.currentState == SERVICE_RUNNING && s.processId; });
    ASSERT_TRUE(running);
    EXPECT_EQ(running->currentState, static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_NE(running->processId, 0u);
    // The same process id as the manager's listing shows.
    const veyra::ServiceListing* listed = Find(veyra::ReadServiceListings(), kHarmlessService);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->processId, running->processId);

    EXPECT_EQ(manager_.Stop(kHarmlessService), veyra::ServiceCommandResult::kDone);
    EXPECT_TRUE(WaitStopped());
}

TEST_F(ServiceControl, StartOnARunningServiceAndStopOnAStoppedOneDoNothing) {
    // Relies on SetUp having stopped the service.
    EXPECT_EQ(manager_.Stop(kHarmlessService), veyra::ServiceCommandResult::kNotApplicable);
    // An assertion, since the rest of the test means nothing unless the service was started.
    ASSERT_EQ(manager_.Start(kHarmlessService), veyra::ServiceCommandResult::kDone);
    const auto running =
        WaitForStatus(manager_, [](const auto& s) { return s.currentState == SERVICE_RUNNING && s.processId; });
    ASSERT_TRUE(running && running->currentState == SERVICE_RUNNING);
    EXPECT_EQ(manager_.Start(kHarmlessService), veyra::ServiceCommandResult::kNotApplicable);
    // Still the same process: nothing was restarted.
    const auto after = manager_.LiveStatus(kHarmlessService);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->currentState, static_cast<DWORD>(SERVICE_RUNNING));
    // A stop and start in between would normally show as a different process id.
    EXPECT_EQ(after->processId, running->processId);
}

TEST(ServiceControlFailures, UnknownServicesAreUnavailableAndADisabledStartFails) {
    veyra::ServiceManagerConnection manager;
    ASSERT_TRUE(manager);
    // An unknown service gives an empty status, while both commands answer kUnavailable, distinct
    // from the kFailed of a service that exists but refuses to start.
    EXPECT_FALSE(manager.LiveStatus(L"VeyraNoSuchService"));
    EXPECT_EQ(manager.Start(L"VeyraNoSuchService"), veyra::ServiceCommandResult::kUnavailable);
    EXPECT_EQ(manager.Stop(L"VeyraNoSuchService"), veyra::ServiceCommandResult::kUnavailable);

    // A disabled service refuses to start: the case the view answers with its box.
    veyra::UniqueServiceHandle scm(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    ASSERT_TRUE(scm);
    veyra::UniqueServiceHandle spooler(
        ::OpenServiceW(scm.get(), kHarmlessService, SERVICE_CHANGE_CONFIG | SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS));
    ASSERT_TRUE(spooler);
    SERVICE_STATUS status{};
    ASSERT_TRUE(::QueryServiceStatus(spooler.get(), &status));
    // The start type is changed only on a stopped service; with a running one, Start would answer
    // kNotApplicable and never reach the refusal.
    if (status.dwCurrentState != SERVICE_STOPPED) GTEST_SKIP() << "the spooler runs; left alone";
    // 512 elements of 8 bytes make the 4096 bytes passed to the query. The 64-bit elements align
    // the structure, whose strings the system places behind it in the same buffer.
    std::vector<uint64_t> buffer(512);
    DWORD needed = 0;
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    ASSERT_TRUE(::QueryServiceConfigW(spooler.get(), config, 4096, &needed));
    // Kept so that the last call can put it back.
    const DWORD startType = config->dwStartType;
    // SERVICE_NO_CHANGE and the null pointers leave every other setting as it is.
    ASSERT_TRUE(::ChangeServiceConfigW(spooler.get(), SERVICE_NO_CHANGE, SERVICE_DISABLED, SERVICE_NO_CHANGE,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    // EXPECT rather than ASSERT: a failure here must not leave the test before the start type is
    // restored.
    EXPECT_EQ(manager.Start(kHarmlessService), veyra::ServiceCommandResult::kFailed);
    EXPECT_TRUE(::ChangeServiceConfigW(spooler.get(), SERVICE_NO_CHANGE, startType, SERVICE_NO_CHANGE, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}

}  // namespace
