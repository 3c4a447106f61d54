// What the list pages of the properties sheet read about a process, against
// copies of the vhelper stand-in: its modules, its named handles (through the
// system handle table), its threads.

#include "framework/handles.h"
#include "properties/page_lists.h"
#include "helper_process.h"
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iostream>
#include <cwctype>
#include <string>
#include <vector>

namespace {

using wintest::Helper;
using wintest::HelperPath;
using wintest::Lower;
using wintest::EndsWithNoCase;
using wintest::PollUntil;

std::wstring UniqueName(const wchar_t* what) {
    static int serial = 0;
    return std::wstring(L"veyra-props-") + what + L"-" + std::to_wstring(::GetCurrentProcessId()) +
           L"-" + std::to_wstring(++serial);
}

TEST(PropertiesReaders, ModulesAreTheExeAndTheSystemLibraries) {
    Helper helper;
    const auto modules = veyra::ReadModules(helper.pid());
    ASSERT_FALSE(modules.empty());
    // The executable comes first in enumeration order.
    EXPECT_EQ(Lower(modules[0].name), L"vhelper.exe");
    EXPECT_EQ(Lower(modules[0].path), Lower(HelperPath()));
    std::vector<std::wstring> names;
    for (const auto& m : modules) {
        names.push_back(Lower(m.name));
        EXPECT_TRUE(EndsWithNoCase(Lower(m.path), L"\\" + Lower(m.name))) << wintest::Narrow(m.path);
    }
    for (const wchar_t* dll : {L"ntdll.dll", L"kernel32.dll", L"user32.dll"})
        EXPECT_NE(std::find(names.begin(), names.end(), dll), names.end()) << wintest::Narrow(dll);
    EXPECT_LE(modules.size(), veyra::kMaxModules);
}

TEST(PropertiesReaders, NoModulesHandlesOrThreadsOfAProcessThatIsGone) {
    uint32_t pid = 0;
    {
        Helper helper;
        pid = helper.pid();
    }
    EXPECT_TRUE(veyra::ReadModules(pid).empty());
    EXPECT_TRUE(veyra::ReadNamedHandles(pid).empty());
    EXPECT_TRUE(veyra::ReadThreadIds(pid).empty());
}

TEST(PropertiesReaders, HandleTableHoldsOurOwnHandlesAtFullWidth) {
    fw::UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event);
    const auto table = veyra::ReadHandleTable(::GetCurrentProcessId());
    ASSERT_TRUE(table);
    std::cout << "[ info ] handle table read from class " << table->infoClass << ", "
              << table->entries.size() << " handles of this process\n";
    EXPECT_TRUE(table->infoClass == veyra::kSystemExtendedHandleInformation ||
                table->infoClass == veyra::kSystemHandleInformation);
    const auto value = reinterpret_cast<uint64_t>(event.get());
    const bool found = std::any_of(
        table->entries.begin(), table->entries.end(), [&](const veyra::HandleTableEntry& e) {
            return e.handleValue == value && e.ownerPid == ::GetCurrentProcessId();
        });
    EXPECT_TRUE(found) << "handle " << value << " of our own unnamed event";
}

TEST(PropertiesReaders, BothTableLayoutsHoldTheSameHandle) {
    // Wine's process ids and handle values fit in 16 bits, so the 16-bit table, read where the
    // system has no extended one, must find the handle too.
    fw::UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event);
    const uint32_t self = ::GetCurrentProcessId();
    const auto value = reinterpret_cast<uint64_t>(event.get());
    for (uint32_t infoClass :
         {veyra::kSystemExtendedHandleInformation, veyra::kSystemHandleInformation}) {
        const auto entries = veyra::ReadHandleTableOfClass(infoClass, self);
        ASSERT_TRUE(entries) << "class " << infoClass;
        EXPECT_TRUE(std::any_of(entries->begin(), entries->end(),
                                [&](const veyra::HandleTableEntry& e) {
                                    return e.handleValue == value && e.ownerPid == self;
                                }))
            << "class " << infoClass;
    }
}

TEST(PropertiesReaders, NamedHandlesListTheHelpersEventAndNoUnnamedOnes) {
    const std::wstring eventName = UniqueName(L"event");
    Helper helper(L"--event " + eventName);
    const auto handles = veyra::ReadNamedHandles(helper.pid());
    ASSERT_FALSE(handles.empty());
    bool found = false;
    for (const auto& h : handles) {
        EXPECT_FALSE(h.name.empty());
        if (EndsWithNoCase(h.name, L"\\" + eventName)) {
            found = true;
            EXPECT_EQ(h.type, L"Event");
        }
    }
    EXPECT_TRUE(found) << "no handle named " << wintest::Narrow(eventName);
}

// The helper's pipe has a synchronous read pending for good. On Windows the
// name query of its handle would wait for that read; the page must come up
// all the same, with the helper's other names.
TEST(PropertiesReaders, PipeWithAPendingReadDoesNotHoldUpTheHandleList) {
    const std::wstring eventName = UniqueName(L"event");
    Helper helper(L"--pending-pipe-read --event " + eventName);
    const ULONGLONG start = ::GetTickCount64();
    const auto handles = veyra::ReadNamedHandles(helper.pid());
    std::cout << "[ info ] the real name queries took " << ::GetTickCount64() - start << " ms\n";
    const bool found = std::any_of(handles.begin(), handles.end(), [&](const veyra::NamedHandle& h) {
        return EndsWithNoCase(h.name, L"\\" + eventName);
    });
    EXPECT_TRUE(found);
}

// Whether the object is a file (pipes are files), by its type name.
bool IsFileObject(HANDLE object) {
    using NtQueryObjectFn = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
    static const auto query = reinterpret_cast<NtQueryObjectFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    alignas(8) uint8_t buffer[1024] = {};
    ULONG needed = 0;
    if (!query || query(object, 2, buffer, sizeof buffer, &needed) < 0) return false;
    struct {
        USHORT length, maximumLength;
        const wchar_t* text;
    } type;
    std::memcpy(&type, buffer, sizeof type);
    return type.text && std::wstring(type.text, type.length / sizeof(wchar_t)) == L"File";
}

// Wine answers a pipe's name at once, so the query that never returns is
// played: every file's name query waits until the test ends. The list still
// comes, without the files, within the limit of the few hung queries.
TEST(PropertiesReaders, FileNameQueriesThatHangAreLeftOutWithinTheLimit) {
    const std::wstring eventName = UniqueName(L"event");
    Helper helper(L"--pending-pipe-read --event " + eventName);
    // Shared with the hung threads, which outlive the call.
    struct Gate {
        fw::UniqueHandle release{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<int> files{0};
    };
    static Gate* gate = new Gate;  // never freed: a hung thread may still look
    ::ResetEvent(gate->release.get());
    gate->files = 0;
    const veyra::ObjectNameQuery query = [](HANDLE object) {
        if (IsFileObject(object)) {
            ++gate->files;
            ::WaitForSingleObject(gate->release.get(), INFINITE);
        }
        return veyra::QueryObjectName(object);
    };
    constexpr DWORD kLimitMs = 150;
    const ULONGLONG start = ::GetTickCount64();
    const auto handles = veyra::ReadNamedHandles(helper.pid(), query, kLimitMs);
    const ULONGLONG took = ::GetTickCount64() - start;
    ::SetEvent(gate->release.get());
    std::cout << "[ info ] " << gate->files.load() << " name queries hung; the list took " << took << " ms\n";
    // The pipe is there, so at least one file query was asked and hung.
    EXPECT_GE(gate->files.load(), 1);
    EXPECT_LE(gate->files.load(), veyra::kMaxHungNameQueries);
    // Each hung query costs the limit; the rest is the table and the other
    // names, which take well under a few seconds.
    EXPECT_LT(took, veyra::kMaxHungNameQueries * kLimitMs + 5000u);
    const bool found = std::any_of(handles.begin(), handles.end(), [&](const veyra::NamedHandle& h) {
        return EndsWithNoCase(h.name, L"\\" + eventName);
    });
    EXPECT_TRUE(found) << "the names after the hung queries are missing";
    for (const auto& h : handles) EXPECT_NE(h.type, L"File") << wintest::Narrow(h.name);
}

std::vector<uint32_t> SnapshotThreads(uint32_t pid) {
    std::vector<uint32_t> ids;
    fw::UniqueFile snap(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 e{};
    e.dwSize = sizeof e;
    if (snap)
        for (BOOL ok = ::Thread32First(snap.get(), &e); ok; ok = ::Thread32Next(snap.get(), &e))
            if (e.th32OwnerProcessID == pid) ids.push_back(e.th32ThreadID);
    return ids;
}

TEST(PropertiesReaders, ThreadsOfTheProcessIncludingANewOne) {
    const std::wstring eventName = UniqueName(L"threads");
    Helper helper(L"--thread-on-event " + eventName);
    const auto before = veyra::ReadThreadIds(helper.pid());
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before, SnapshotThreads(helper.pid()));

    fw::UniqueHandle starter(::OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName.c_str()));
    ASSERT_TRUE(starter);
    ::SetEvent(starter.get());
    std::vector<uint32_t> after;
    EXPECT_TRUE(PollUntil([&] {
        after = veyra::ReadThreadIds(helper.pid());
        return after.size() == before.size() + 1;
    })) << before.size()
        << " threads before, " << after.size() << " after";
    for (uint32_t id : before) EXPECT_NE(std::find(after.begin(), after.end(), id), after.end());
}

}  // namespace
