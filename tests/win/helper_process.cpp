/*
 * Runs a helper program for the length of a test. The constructor composes a command line around a
 * fresh event name, starts the program and blocks until that event is set or the program ends. End
 * takes the tree below the helper from Descendants, terminates those processes first and the
 * helper last. These steps share the process handle and the pid: an empty handle marks a start
 * that failed, and an open one keeps Windows from giving the pid to another process.
 */
#include "helper_process.h"

#include "win_test_support.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>
#include <optional>
#include <utility>

namespace wintest {
namespace {

constexpr DWORD kReadyTimeoutMs = 30000;
constexpr wchar_t kLifetimeMs[] = L"120000";

}  // namespace

std::wstring HelperPath() {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring relative = self;
    // The + 1 keeps the backslash: C:\b\tests\t.exe becomes C:\b\tests\, and the path resolves to
    // C:\b\helpers\vhelper.exe. With no backslash, npos + 1 wraps to 0 and the path is taken from
    // the current directory.
    relative.resize(relative.rfind(L'\\') + 1);
    relative += L"..\\helpers\\vhelper.exe";
    wchar_t full[MAX_PATH] = {};
    ::GetFullPathNameW(relative.c_str(), MAX_PATH, full, nullptr);
    return full;
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

bool EndsWithNoCase(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() &&
           Lower(text.substr(text.size() - tail.size())) == Lower(tail);
}

Helper::Helper(const std::wstring& args, size_t totalLength) {
    static int serial = 0;
    const std::wstring exe = HelperPath();
    // Named per test process, so parallel test programs never share an event.
    const std::wstring readyName = L"veyra-test-ready-" + std::to_wstring(::GetCurrentProcessId()) +
                                   L"-" + std::to_wstring(++serial);
    // Created before the process starts, so the name already exists when the helper looks for it.
    // It is manual-reset: a signal given before the wait below begins is not lost.
    fw::UniqueHandle ready(::CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
    commandLine_ = L"\"" + exe + L"\" --ready-event " + readyName + L" --exit-after " + kLifetimeMs;
    if (!args.empty()) commandLine_ += L" " + args;
    // The option text itself is 9 characters: with 120 so far and a total of 300, 171 x's follow.
    // A line already that long gets no x's and stays longer than asked.
    if (totalLength) {
        commandLine_ += L" --title ";
        if (commandLine_.size() < totalLength)
            commandLine_.append(totalLength - commandLine_.size(), L'x');
    }
    PROCESS_INFORMATION pi{};
    // On failure process_ stays empty and pid_ stays 0, which End and Descendants both check for.
    if (!StartProcess(exe, commandLine_, pi)) {
        ADD_FAILURE() << "cannot start " << Narrow(exe) << ", error " << ::GetLastError();
        return;
    }
    ::CloseHandle(pi.hThread);
    process_.reset(pi.hProcess);
    pid_ = pi.dwProcessId;
    // The event comes first because only index 0 counts as ready. A helper that dies early wakes
    // the wait with index 1, so the failure shows at once instead of after 30 seconds.
    HANDLE waits[2] = {ready.get(), process_.get()};
    if (::WaitForMultipleObjects(2, waits, FALSE, kReadyTimeoutMs) != WAIT_OBJECT_0)
        ADD_FAILURE() << "the helper did not get ready: " << Narrow(commandLine_);
    readyTick_ = ::GetTickCount64();
}

Helper::~Helper() { End(); }

void Helper::End() {
    // The handle is kept after the helper has ended, so the destructor walks the tree again after
    // an explicit End and catches children still running.
    if (!process_) return;
    // Children may outlive a helper a test has already ended.
    for (uint32_t pid : Descendants()) {
        fw::UniqueHandle p(::OpenProcess(PROCESS_TERMINATE, FALSE, pid));
        if (p) ::TerminateProcess(p.get(), 0);
    }
    // A zero timeout only asks whether the helper still runs. Termination is asynchronous, hence
    // the second wait of up to 10 seconds.
    if (::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(process_.get(), 0);
        ::WaitForSingleObject(process_.get(), 10000);
    }
}

fw::UniqueHandle Helper::OpenLimited() const {
    return fw::UniqueHandle(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, pid_));
}

// Walks breadth first over one snapshot of (pid, parent) pairs, which puts parents ahead of their
// children in the result.
std::vector<uint32_t> Helper::Descendants() const {
    std::vector<std::pair<uint32_t, uint32_t>> links;
    fw::UniqueFile snap(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    // The size must be set beforehand, or Process32FirstW fails.
    PROCESSENTRY32W e{sizeof e};
    if (snap)
        for (BOOL ok = ::Process32FirstW(snap.get(), &e); ok; ok = ::Process32NextW(snap.get(), &e))
            links.push_back({e.th32ProcessID, e.th32ParentProcessID});
    // A parent's number is given again once it has ended, so an orphan of an
    // earlier test can name this helper as its parent: a child is only one
    // that started after its parent.
    auto started = [](uint32_t pid) -> std::optional<uint64_t> {
        fw::UniqueHandle p(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
        FILETIME created, exited, kernel, user;
        if (!p || !::GetProcessTimes(p.get(), &created, &exited, &kernel, &user)) return std::nullopt;
        return (uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
    };
    std::vector<uint32_t> out;
    std::vector<std::pair<uint32_t, std::optional<uint64_t>>> frontier{{pid_, started(pid_)}};
    // A pid of 0 means nothing was started; without this check the system processes whose parent
    // is 0 would be taken for children.
    while (!frontier.empty() && pid_) {
        const auto [parent, parentStarted] = frontier.front();
        frontier.erase(frontier.begin());
        for (auto [pid, ppid] : links) {
            // Skipping pids already listed also ends the walk if reused numbers form a loop.
            if (ppid != parent || std::find(out.begin(), out.end(), pid) != out.end()) continue;
            const std::optional<uint64_t> childStarted = started(pid);
            // Dropped only when both times are known: a process that cannot be opened stays in the
            // result.
            if (parentStarted && childStarted && *childStarted < *parentStarted) continue;
            out.push_back(pid);
            frontier.push_back({pid, childStarted});
        }
    }
    return out;
}

}  // namespace wintest
