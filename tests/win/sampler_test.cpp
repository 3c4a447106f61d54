// The process table's workers against real processes: copies of the vhelper
// stand-in start, end, share a name and burn processor time, while a hidden
// window stands in for the Details view and takes what the workers post the
// way the view does.

#include "app/veyra_app.h"
#include "framework/handles.h"
#include "procinfo/process_info.h"
#include "procinfo/process_sampler.h"
#include "helper_process.h"
#include "win_test_support.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using wintest::Helper;
using wintest::HelperPath;
using wintest::Lower;

// New and ended processes are announced within this time.
constexpr ULONGLONG kAnnounceMs = 2000;
// How long to go on waiting past kAnnounceMs, so that a late announcement
// shows how late it was instead of only that it was missing.
constexpr DWORD kDiagnosticWaitMs = 10000;

std::wstring CurrentUserName() {
    wchar_t user[256] = {};
    DWORD chars = 256;
    return ::GetUserNameW(user, &chars) ? user : L"";
}

std::vector<uint32_t> PidsNamed(const std::wstring& exeName);

// Instance numbers count every vhelper.exe: one an earlier test is still ending would shift
// them. Give such stragglers time to go.
bool NoOtherHelperRunning() {
    const ULONGLONG deadline = ::GetTickCount64() + 15000;
    while (!PidsNamed(L"vhelper.exe").empty()) {
        if (::GetTickCount64() > deadline) return false;
        ::Sleep(100);
    }
    return true;
}

std::vector<uint32_t> PidsNamed(const std::wstring& exeName) {
    std::vector<uint32_t> pids;
    fw::UniqueFile snap(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snap) return pids;
    PROCESSENTRY32W entry{sizeof entry};
    for (BOOL ok = ::Process32FirstW(snap.get(), &entry); ok;
         ok = ::Process32NextW(snap.get(), &entry))
        if (Lower(entry.szExeFile) == Lower(exeName)) pids.push_back(entry.th32ProcessID);
    return pids;
}

// A hidden window in the place of the Details view: it takes ownership of
// what the workers post exactly as the view does, and keeps it for the test.
class ViewStandIn {
public:
    struct Announcement {
        UINT msg;
        CProcessRecord* record;  // identity only; the lists below own it
        ULONGLONG tick;
    };

    ViewStandIn() {
        static const ATOM atom = [] {
            WNDCLASSEXW wc{sizeof wc};
            wc.lpfnWndProc = &ViewStandIn::Trampoline;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"VeyraSamplerTestView";
            return ::RegisterClassExW(&wc);
        }();
        hwnd_ = ::CreateWindowExW(0, MAKEINTATOM(atom), L"", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, ::GetModuleHandleW(nullptr), this);
    }
    ~ViewStandIn() {
        if (!hwnd_) return;
        // What is still queued is owned by the messages: take it before the window goes.
        MSG msg;
        while (::PeekMessageW(&msg, hwnd_, kMsgSamplerAdded, kMsgSamplerListed, PM_REMOVE))
            Take(msg.message, msg.wParam, msg.lParam);
        ::DestroyWindow(hwnd_);
    }
    ViewStandIn(const ViewStandIn&) = delete;
    ViewStandIn& operator=(const ViewStandIn&) = delete;

    HWND hwnd() const { return hwnd_; }

    // The announcement of the process that now has this pid: ids are reused,
    // so one whose record was removed since belongs to an earlier process.
    StaticFacts* AddedFacts(uint32_t pid) const {
        for (auto f = added.rbegin(); f != added.rend(); ++f) {
            if ((*f)->record->pid != pid) continue;
            const bool gone = std::any_of(removed.begin(), removed.end(), [&](const RecordRef& r) {
                return r.get() == (*f)->record.get();
            });
            return gone ? nullptr : f->get();
        }
        return nullptr;
    }
    const RecordRef* Removed(uint32_t pid) const {
        for (auto r = removed.rbegin(); r != removed.rend(); ++r)
            if ((*r)->pid == pid) return &*r;
        return nullptr;
    }
    // Arrival time of the first announcement of this kind for the record.
    std::optional<ULONGLONG> TickOf(UINT msg, const CProcessRecord* record) const {
        for (const Announcement& a : order)
            if (a.msg == msg && a.record == record) return a.tick;
        return std::nullopt;
    }

    std::vector<std::unique_ptr<StaticFacts>> added;
    std::vector<std::unique_ptr<StaticFacts>> filled;
    std::vector<RecordRef> removed;
    std::vector<RecordRef> listed;
    std::vector<Announcement> order;
    int firstPasses = 0;
    int fullPasses = 0;
    ULONGLONG lastMessageTick = 0;

private:
    static LRESULT CALLBACK Trampoline(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_NCCREATE) {
            auto* self =
                static_cast<ViewStandIn*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        auto* self = reinterpret_cast<ViewStandIn*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (msg == WM_NCDESTROY) ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        if (self && self->Take(msg, wp, lp)) return 0;
        return ::DefWindowProcW(hwnd, msg, wp, lp);
    }

    bool Take(UINT msg, WPARAM wp, LPARAM lp) {
        // When the message was posted, not when this thread got round to it:
        // a test that starts helpers does not run its loop meanwhile.
        const DWORD age = ::GetTickCount() - static_cast<DWORD>(::GetMessageTime());
        const ULONGLONG now = ::GetTickCount64() - (age < 60000 ? age : 0);
        switch (msg) {
            case kMsgSamplerAdded: {
                std::unique_ptr<StaticFacts> facts(reinterpret_cast<StaticFacts*>(lp));
                order.push_back({msg, facts->record.get(), now});
                added.push_back(std::move(facts));
                break;
            }
            case kMsgSamplerFilled: {
                std::unique_ptr<StaticFacts> facts(reinterpret_cast<StaticFacts*>(lp));
                order.push_back({msg, facts->record.get(), now});
                filled.push_back(std::move(facts));
                break;
            }
            case kMsgSamplerRemoved: {
                RecordRef record = RecordRef::Adopt(reinterpret_cast<CProcessRecord*>(lp));
                order.push_back({msg, record.get(), now});
                removed.push_back(std::move(record));
                break;
            }
            case kMsgSamplerListed: {
                RecordRef record = RecordRef::Adopt(reinterpret_cast<CProcessRecord*>(lp));
                order.push_back({msg, record.get(), now});
                listed.push_back(std::move(record));
                break;
            }
            case kMsgSamplerPassDone:
                ++(wp ? firstPasses : fullPasses);
                break;
            default:
                return false;
        }
        lastMessageTick = now;
        return true;
    }

    HWND hwnd_ = nullptr;
};

class ProcessSamplerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // As the application's start-up does; the gathering reads it.
        app_.getProcessDepPolicy = reinterpret_cast<GetProcessDepPolicyFn>(reinterpret_cast<void*>(
            ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetProcessDEPPolicy")));
        ASSERT_NE(view_.hwnd(), nullptr);
        sampler_ = std::make_unique<ProcessSampler>(view_.hwnd());
    }

    void TearDown() override { Stop(); }

    ProcessTable& table() { return sampler_->table(); }

    // The Details view's initial fill: every process of one snapshot is
    // published in the table before any worker runs.
    void FillTable() {
        fw::UniqueFile snap(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        ASSERT_TRUE(snap);
        PROCESSENTRY32W entry{sizeof entry};
        for (BOOL ok = ::Process32FirstW(snap.get(), &entry); ok;
             ok = ::Process32NextW(snap.get(), &entry)) {
            RecordRef record = ProcessSampler::NewRecord(entry.th32ProcessID, entry.szExeFile);
            std::lock_guard lock(table().Lock());
            table().AssignInstance(*record);
            table().Insert(record);
        }
    }

    void StartEnumeration() {
        FillTable();
        sampler_->StartEnumeration();
    }

    // Starts the enumeration and returns once its first pass is over, so that
    // what the test starts next is met by a later pass at a moment of its own.
    // The fill leaves this process out; the first pass then finds it new.
    void StartEnumerationAfterFirstPass() {
        FillTable();
        {
            std::lock_guard lock(table().Lock());
            ASSERT_TRUE(table().Remove(::GetCurrentProcessId()));
        }
        sampler_->StartEnumeration();
        ASSERT_TRUE(wintest::RunLoopUntil(
            [&] { return view_.AddedFacts(::GetCurrentProcessId()) != nullptr; }, 10000))
            << "the first pass never ended";
    }

    // Stops the workers and lets what they had in hand arrive, so that no
    // worker still gathers (and reads the application object) after the test.
    void Stop() {
        if (!sampler_) return;
        sampler_.reset();
        wintest::RunLoopUntil([&] { return ::GetTickCount64() - view_.lastMessageTick > 1500; },
                              10000);
    }

    RecordRef Find(uint32_t pid) {
        std::lock_guard lock(table().Lock());
        return table().Find(pid);
    }

    // The facts announced for a new process, waited for up to kAnnounceMs
    // after `since` (and then some, to tell late from never).
    StaticFacts* WaitAdded(uint32_t pid, ULONGLONG since) {
        wintest::RunLoopUntil([&] { return view_.AddedFacts(pid) != nullptr; },
                              static_cast<DWORD>(kAnnounceMs) + kDiagnosticWaitMs);
        StaticFacts* facts = view_.AddedFacts(pid);
        if (!facts) {
            ADD_FAILURE() << "pid " << pid << " was never announced";
            return nullptr;
        }
        // A pass can announce a process before it has told its starter that it is ready.
        const ULONGLONG tick = *view_.TickOf(kMsgSamplerAdded, facts->record.get());
        EXPECT_LE(tick > since ? tick - since : 0, kAnnounceMs)
            << "pid " << pid << " announced late";
        return facts;
    }

    const RecordRef* WaitRemoved(uint32_t pid, ULONGLONG since) {
        wintest::RunLoopUntil([&] { return view_.Removed(pid) != nullptr; },
                              static_cast<DWORD>(kAnnounceMs) + kDiagnosticWaitMs);
        const RecordRef* record = view_.Removed(pid);
        if (!record) {
            ADD_FAILURE() << "the end of pid " << pid << " was never announced";
            return nullptr;
        }
        const ULONGLONG tick = *view_.TickOf(kMsgSamplerRemoved, record->get());
        EXPECT_LE(tick > since ? tick - since : 0, kAnnounceMs)
            << "the end of pid " << pid << " announced late";
        return record;
    }

    CVeyraApp app_;  // theApp() of the gathering
    ViewStandIn view_;
    std::unique_ptr<ProcessSampler> sampler_;
};

// ---- appearing and ending ------------------------------------------------------

TEST_F(ProcessSamplerTest, StartedHelperIsAnnouncedWithItsFacts) {
    StartEnumerationAfterFirstPass();
    Helper helper(L"--title announced");
    StaticFacts* facts = WaitAdded(helper.pid(), helper.readyTick());
    ASSERT_NE(facts, nullptr);

    const CProcessRecord& record = *facts->record;
    EXPECT_EQ(record.pid, helper.pid());
    EXPECT_EQ(Lower(record.name), L"vhelper.exe");
    EXPECT_EQ(Lower(facts->name), L"vhelper.exe");
    EXPECT_NE(record.handle, nullptr);
    EXPECT_EQ(record.parentPid, ::GetCurrentProcessId());
    EXPECT_EQ(record.kind, 3) << "a helper without windows is a background process";
    EXPECT_TRUE(facts->firstTime);
    EXPECT_EQ(Lower(facts->path), Lower(HelperPath()));
    EXPECT_EQ(facts->userName, CurrentUserName());
    EXPECT_EQ(facts->commandLine, helper.commandLine());
    EXPECT_EQ(facts->description, L"Veyra test helper");
    EXPECT_EQ(facts->typeText, L"64 bit");
    EXPECT_EQ(facts->priorityText, L"Normal");
    EXPECT_EQ(facts->parentPid, ::GetCurrentProcessId());
    // A 64-bit process always runs with DEP, whatever the policy query says.
    EXPECT_EQ(facts->depText, L"Enabled");

    // The announced record is the one the table lists.
    EXPECT_EQ(Find(helper.pid()).get(), &record);
    // The view applies the facts to the record on its own thread.
    {
        std::lock_guard lock(table().Lock());
        facts->ApplyTo(*facts->record);
    }
    EXPECT_EQ(record.description, L"Veyra test helper");
    EXPECT_EQ(record.userName, CurrentUserName());
}

// The row of a new process must not wait for its facts: the record is
// announced as listed first, with its name and pid, and the facts follow for
// the same record.
TEST_F(ProcessSamplerTest, NewHelperIsListedBeforeItsFacts) {
    StartEnumerationAfterFirstPass();
    Helper helper;
    StaticFacts* facts = WaitAdded(helper.pid(), helper.readyTick());
    ASSERT_NE(facts, nullptr);
    const CProcessRecord* record = facts->record.get();
    const std::optional<ULONGLONG> listed = view_.TickOf(kMsgSamplerListed, record);
    ASSERT_TRUE(listed) << "the facts came without a listing of the same record";
    EXPECT_LE(*listed, *view_.TickOf(kMsgSamplerAdded, record));
    EXPECT_EQ(record->pid, helper.pid());
    EXPECT_EQ(Lower(record->name), L"vhelper.exe");
    EXPECT_EQ(Find(helper.pid()).get(), record);
    // Listed once, not again with its facts or a later pass.
    EXPECT_EQ(std::count_if(view_.listed.begin(), view_.listed.end(),
                            [&](const RecordRef& r) { return r.get() == record; }),
              1);
}

// A caller that has seen a process the table lacks (the Details tick reads a
// system snapshot anyway) asks for a pass now: the process is listed well
// within the second the passes otherwise wait. Three helpers in a row, so that
// passes falling early by chance do not hide a pass that never came.
TEST_F(ProcessSamplerTest, PassSoonListsANewHelperWithinAFractionOfTheInterval) {
    StartEnumerationAfterFirstPass();
    constexpr ULONGLONG kSoonMs = 600;
    for (int round = 0; round < 3; ++round) {
        Helper helper;
        sampler_->PassSoon();
        const ULONGLONG asked = ::GetTickCount64();
        const auto listedRecord = [&]() -> const CProcessRecord* {
            for (const RecordRef& r : view_.listed)
                if (r->pid == helper.pid()) return r.get();
            return nullptr;
        };
        ASSERT_TRUE(wintest::RunLoopUntil([&] { return listedRecord() != nullptr; }, 10000))
            << "round " << round << ": never listed";
        const ULONGLONG tick = *view_.TickOf(kMsgSamplerListed, listedRecord());
        EXPECT_LE(tick > asked ? tick - asked : 0, kSoonMs) << "round " << round;
        // The facts of this one are in before the next starts.
        ASSERT_NE(WaitAdded(helper.pid(), helper.readyTick()), nullptr);
    }
}

// A pass can meet a process while its creation is still under way: Wine then
// lists it, and opens it, without an image name for some tens of
// milliseconds, and its memory cannot be read yet. Helpers started back to back
// while the passes run are met so often enough; each must be named all the
// same, numbered under its name, and show its command line.
TEST_F(ProcessSamplerTest, HelpersMetWhileBeingCreatedAreNamed) {
    ASSERT_TRUE(NoOtherHelperRunning()) << "another vhelper is running";
    StartEnumeration();
    constexpr int kHelpers = 6;
    std::vector<std::unique_ptr<Helper>> helpers;
    for (int i = 0; i < kHelpers; ++i) helpers.push_back(std::make_unique<Helper>());
    std::set<int32_t> numbers;
    for (const auto& h : helpers) {
        const StaticFacts* facts = WaitAdded(h->pid(), h->readyTick());
        ASSERT_NE(facts, nullptr);
        EXPECT_EQ(Lower(facts->record->name), L"vhelper.exe") << "pid " << h->pid();
        EXPECT_EQ(Lower(facts->name), L"vhelper.exe") << "pid " << h->pid();
        EXPECT_EQ(facts->record->instanceKey, facts->record->name) << "pid " << h->pid();
        EXPECT_EQ(facts->commandLine, h->commandLine()) << "pid " << h->pid();
        numbers.insert(facts->record->instanceIndex);
    }
    EXPECT_EQ(numbers, (std::set<int32_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(ProcessSamplerTest, EndedHelperIsAnnouncedRemoved) {
    Helper helper;
    StartEnumeration();
    const RecordRef listed = Find(helper.pid());
    ASSERT_TRUE(listed) << "the initial fill missed the running helper";

    helper.End();
    const RecordRef* removed = WaitRemoved(helper.pid(), ::GetTickCount64());
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->get(), listed.get()) << "the removal must carry the listed record";
    EXPECT_FALSE(Find(helper.pid())) << "the ended process is still in the table";
    EXPECT_EQ(view_.AddedFacts(helper.pid()), nullptr) << "the ended process came back";
    // Other processes stay.
    EXPECT_TRUE(Find(::GetCurrentProcessId()));
}

TEST_F(ProcessSamplerTest, InstanceNumbersOfSameNamedHelpers) {
    ASSERT_TRUE(NoOtherHelperRunning()) << "another vhelper is running";
    StartEnumerationAfterFirstPass();

    auto first = std::make_unique<Helper>();
    const StaticFacts* a = WaitAdded(first->pid(), first->readyTick());
    Helper second;
    const StaticFacts* b = WaitAdded(second.pid(), second.readyTick());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->record->instanceIndex, 0);
    EXPECT_EQ(b->record->instanceIndex, 1);

    // The first one's number is free again when it has ended, and the lowest
    // free number goes to the next process of that name.
    const uint32_t firstPid = first->pid();
    first.reset();
    ASSERT_NE(WaitRemoved(firstPid, ::GetTickCount64()), nullptr);
    Helper third;
    const StaticFacts* c = WaitAdded(third.pid(), third.readyTick());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->record->instanceIndex, 0);
    EXPECT_EQ(b->record->instanceIndex, 1) << "a live process's number changed";

    // And after the second ends, a fourth must not share the third's number.
    const uint32_t secondPid = second.pid();
    second.End();
    ASSERT_NE(WaitRemoved(secondPid, ::GetTickCount64()), nullptr);
    Helper fourth;
    const StaticFacts* d = WaitAdded(fourth.pid(), fourth.readyTick());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->record->instanceIndex, 1);
}

// Wine cannot be made to hand out a given pid again, so the reuse is staged:
// a live helper's record is swapped for one whose kept handle belongs to a
// helper that has already ended. To the enumeration thread that looks exactly
// like an id whose old process ended and whose number a new process took
// between two passes.
TEST_F(ProcessSamplerTest, ReusedPidIsOneProcessGoneAndANewOneAdded) {
    Helper live(L"--title live");
    Helper ended(L"--title ended");
    fw::UniqueHandle endedHandle(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, ended.pid()));
    ASSERT_TRUE(endedHandle);
    ended.End();
    ASSERT_EQ(::WaitForSingleObject(endedHandle.get(), 0), WAIT_OBJECT_0);

    FillTable();
    RecordRef stale = RecordRef::Adopt(CProcessRecord::Create());
    stale->pid = live.pid();
    stale->name = L"stale.exe";
    stale->handle = endedHandle.release();  // the record closes it
    {
        std::lock_guard lock(table().Lock());
        ASSERT_TRUE(table().Remove(live.pid()));
        table().AssignInstance(*stale);
        table().Insert(stale);
    }
    const CProcessRecord* staleRecord = stale.get();
    stale = {};  // the table's reference is the only one left
    const ULONGLONG started = ::GetTickCount64();
    sampler_->StartEnumeration();

    const RecordRef* removed = WaitRemoved(live.pid(), started);
    const StaticFacts* added = WaitAdded(live.pid(), started);
    ASSERT_TRUE(removed && added);
    EXPECT_EQ(removed->get(), staleRecord) << "the old process's record must go";
    EXPECT_NE(added->record.get(), staleRecord) << "the new process needs a record of its own";
    EXPECT_EQ(Lower(added->record->name), L"vhelper.exe");
    EXPECT_NE(added->record->handle, nullptr);
    EXPECT_EQ(::WaitForSingleObject(added->record->handle, 0), WAIT_TIMEOUT)
        << "the new record must hold the live process";
    EXPECT_EQ(added->commandLine, live.commandLine());
    EXPECT_EQ(Find(live.pid()).get(), added->record.get());
    // Gone first, then new: the view must never see two rows for one pid.
    EXPECT_LE(*view_.TickOf(kMsgSamplerRemoved, staleRecord),
              *view_.TickOf(kMsgSamplerAdded, added->record.get()));
    const auto removedAt = std::find_if(view_.order.begin(), view_.order.end(),
                                        [&](const auto& a) { return a.record == staleRecord; });
    const auto addedAt = std::find_if(view_.order.begin(), view_.order.end(), [&](const auto& a) {
        return a.record == added->record.get();
    });
    EXPECT_LT(removedAt, addedAt);
    // The id changed hands once.
    EXPECT_EQ(std::count_if(view_.removed.begin(), view_.removed.end(),
                            [&](const RecordRef& r) { return r->pid == live.pid(); }),
              1);
}

// ---- facts of processes that cannot be opened ------------------------------------------

TEST_F(ProcessSamplerTest, ProcessWithoutHandleIsNamedByWmi) {
    Helper helper;
    struct Case {
        const char* what;
        uint32_t pid;
        const wchar_t* name;         // given to the record
        const wchar_t* shownName;    // in the facts
        const wchar_t* path;         // null: not checked
        const wchar_t* description;  // null: not checked
        const wchar_t* user;
    };
    const Case cases[] = {
        // Only the management service still knows the image name; its caption
        // is the bare file name, not a path.
        {"helper without a handle", helper.pid(), L"", L"", L"vhelper.exe", nullptr, L""},
        {"idle process", 0, L"[System Process]", L"System Idle Process", nullptr,
         L"Percentage of time the processor is idle", L"SYSTEM"},
        {"kernel", 4, L"System", L"System", nullptr, L"NT Kernel && System", L"SYSTEM"},
    };
    for (const Case& c : cases) {
        RecordRef record = RecordRef::Adopt(CProcessRecord::Create());
        record->pid = c.pid;
        record->name = c.name;
        std::unique_ptr<StaticFacts> facts = sampler_->GatherNow(record, true);
        ASSERT_TRUE(facts) << c.what;
        EXPECT_EQ(facts->record.get(), record.get()) << c.what;
        EXPECT_EQ(facts->name, c.shownName) << c.what;
        if (c.path) {
            EXPECT_EQ(Lower(facts->path), c.path) << c.what;
            EXPECT_EQ(Lower(CProcessInfo::GetFileName(facts->path)), L"vhelper.exe") << c.what;
        }
        if (c.description) {
            EXPECT_EQ(facts->description, c.description) << c.what;
        }
        EXPECT_EQ(facts->userName, c.user) << c.what;
        // Nothing can be asked through a null handle.
        EXPECT_EQ(facts->priorityText, L"N/A") << c.what;
        EXPECT_EQ(facts->depText, L"Disabled") << c.what;
        EXPECT_EQ(facts->typeText, L"64 bit") << c.what;
        EXPECT_EQ(facts->parentPid, 0u) << c.what;
        EXPECT_EQ(facts->ioBaseline, 0u) << c.what;
    }
}

// ---- the first and the full refresh ------------------------------------------------------

TEST_F(ProcessSamplerTest, FirstRefreshFillsEveryListedRecordOnce) {
    Helper helper;
    FillTable();
    std::set<const CProcessRecord*> listed;
    {
        std::lock_guard lock(table().Lock());
        for (const RecordRef& r : table().Records()) listed.insert(r.get());
    }
    sampler_->StartRefresh(true);
    ASSERT_TRUE(wintest::RunLoopUntil([&] { return view_.firstPasses == 1; }, 30000));

    std::set<const CProcessRecord*> filled;
    for (const auto& f : view_.filled) {
        EXPECT_TRUE(f->firstTime);
        EXPECT_TRUE(filled.insert(f->record.get()).second) << "pid " << f->record->pid << " twice";
    }
    EXPECT_EQ(filled, listed);
    // The pass is announced after its last record.
    EXPECT_EQ(view_.fullPasses, 0);
    const StaticFacts* helperFacts = nullptr;
    for (const auto& f : view_.filled)
        if (f->record->pid == helper.pid()) helperFacts = f.get();
    ASSERT_NE(helperFacts, nullptr);
    EXPECT_EQ(helperFacts->description, L"Veyra test helper");
    EXPECT_EQ(helperFacts->commandLine, helper.commandLine());
}

TEST_F(ProcessSamplerTest, FullRefreshesAskedForDuringOneAreCoalesced) {
    FillTable();
    for (int i = 0; i < 4; ++i) sampler_->StartRefresh(false);
    ASSERT_TRUE(wintest::RunLoopUntil([&] { return view_.fullPasses >= 1; }, 30000));
    // One pass runs and at most one more covers the requests made meanwhile.
    EXPECT_FALSE(wintest::RunLoopUntil([&] { return view_.fullPasses >= 3; }, 6000))
        << view_.fullPasses << " passes for requests made during one";
    for (const auto& f : view_.filled) EXPECT_FALSE(f->firstTime);
    EXPECT_EQ(view_.firstPasses, 0);
}

// ---- processor usage of listed records -------------------------------------------------

TEST_F(ProcessSamplerTest, BurningHelperReadsHalfACoreIdleOneNearZero) {
    Helper busy(L"--burn 50");
    Helper idle;
    StartEnumeration();
    const RecordRef busyRecord = Find(busy.pid());
    const RecordRef idleRecord = Find(idle.pid());
    ASSERT_TRUE(busyRecord && idleRecord);
    const CProcessInfo& info = sampler_->info();

    // One refresh tick as the Details view runs it: where the system's
    // per-process times cannot be trusted, one snapshot serves every row.
    struct Reading {
        double busy = 0, idle = 0, busyTime = 0, total = 0;
    };
    auto tick = [&] {
        Reading out;
        std::optional<veyra::ProcessTimesMap> snapshot;
        if (veyra::ProcessTimesNeedSnapshot()) snapshot = veyra::ReadProcessTimesSnapshot();
        std::lock_guard lock(table().Lock());
        for (const RecordRef& r : table().Records()) {
            double cpuTime = 0;
            const double usage = snapshot ? info.UpdateCpuUsage(*r, *snapshot, &cpuTime)
                                          : info.UpdateCpuUsage(*r, &cpuTime);
            out.total += usage;
            if (r.get() == busyRecord.get()) {
                out.busy = usage;
                out.busyTime = cpuTime;
            }
            if (r.get() == idleRecord.get()) out.idle = usage;
        }
        return out;
    };

    // A record that was never sampled has no previous reading: about 0.
    const Reading first = tick();
    EXPECT_LT(first.busy, 1.0);
    EXPECT_GT(first.busyTime, 0) << "no processor time read for the burning helper";

    // Half of one core, of a machine with cpuCount of them, with room for a
    // machine busy with other work; the idle helper must stay near 0.
    const double expected = 50.0 / info.cpuCount;
    Reading last;
    bool seen = false;
    const ULONGLONG deadline = ::GetTickCount64() + 20000;
    while (!seen && ::GetTickCount64() < deadline) {
        const ULONGLONG roundEnd = ::GetTickCount64() + 1000;
        wintest::RunLoopUntil([&] { return ::GetTickCount64() >= roundEnd; }, 2000);
        last = tick();
        seen = last.busy > expected * 0.5 && last.busy < expected * 1.5 && last.idle < 2.0;
        // The parts of the machine add up to at most all of it.
        EXPECT_LT(last.total, 110.0);
    }
    EXPECT_TRUE(seen) << "busy " << last.busy << "%, idle " << last.idle << "%, expected about "
                      << expected << "% (" << info.cpuCount << " processors)";
    {
        std::lock_guard lock(table().Lock());
        EXPECT_DOUBLE_EQ(busyRecord->cpuPercent, last.busy);
        EXPECT_DOUBLE_EQ(static_cast<double>(busyRecord->lastKernelTime + busyRecord->lastUserTime),
                         last.busyTime);
    }
    EXPECT_GT(last.busyTime, first.busyTime);
}

// The Performance page takes the process, thread and handle counts from the process list it
// hands to the pass: they must be the figures the system's own summary gives. The two reads
// are a moment apart, and the test's own helper starts nothing in between.
TEST(ProcessListCounts, AddUpToWhatThePerformanceSummarySays) {
    std::vector<veyra::ListedProcess> list;
    std::vector<ULONG_PTR> buffer;
    for (int attempt = 0; attempt < 5; ++attempt) {
        ASSERT_TRUE(ProcessSampler::ReadProcessList(list, buffer));
        PERFORMANCE_INFORMATION summary{sizeof summary};
        ASSERT_TRUE(GetPerformanceInfo(&summary, sizeof summary));
        uint64_t threads = 0, handles = 0;
        for (const veyra::ListedProcess& p : list) {
            threads += p.threads;
            handles += p.handles;
        }
        // A Wine service may start or end a thread between the two reads: try again then.
        if (list.size() != summary.ProcessCount || threads != summary.ThreadCount) continue;
        EXPECT_GT(threads, list.size());
        EXPECT_GT(handles, 0u);
        EXPECT_NEAR(static_cast<double>(handles), static_cast<double>(summary.HandleCount),
                    std::max(8.0, summary.HandleCount * 0.02));
        return;
    }
    ADD_FAILURE() << "the list never matched the summary's process and thread counts";
}

}  // namespace
