// The test helper program (vhelper.exe) started for one test, and the small
// string and polling pieces the tests around it share.
#pragma once

#include "framework/handles.h"
#include "framework/win.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wintest {

// vhelper.exe sits in the build tree beside this program's folder.
std::wstring HelperPath();

std::wstring Lower(std::wstring text);
bool EndsWithNoCase(const std::wstring& text, const std::wstring& tail);

// Polls until `done` holds or `timeoutMs` passes; the last answer.
template <typename F>
bool PollUntil(F done, DWORD timeoutMs = 10000) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        if (done()) return true;
        if (::GetTickCount() - start > timeoutMs) return done();
        ::Sleep(20);
    }
}

// A running vhelper.exe: the constructor returns once the helper has signalled
// its ready event (a failure is added to the test when it does not), and the
// helper ends at scope end together with every process it started. It ends by
// itself after two minutes, so a crashed test leaves nothing running for long.
class Helper {
public:
    // `args` are the helper's options, e.g. L"--burn 50". With `totalLength`,
    // a title of x's brings the command line to exactly that many characters.
    explicit Helper(const std::wstring& args = L"", size_t totalLength = 0);
    ~Helper();
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    // Ends the helper and its descendants; returns when the helper is gone.
    void End();

    uint32_t pid() const { return pid_; }
    HANDLE process() const { return process_.get(); }  // all access; keeps the pid from reuse
    const std::wstring& commandLine() const { return commandLine_; }
    ULONGLONG readyTick() const { return readyTick_; }

    // A handle as the process table opens it.
    fw::UniqueHandle OpenLimited() const;

    // Every process below this one, parents before their children.
    std::vector<uint32_t> Descendants() const;

private:
    fw::UniqueHandle process_;
    uint32_t pid_ = 0;
    std::wstring commandLine_;
    ULONGLONG readyTick_ = 0;
};

}  // namespace wintest
