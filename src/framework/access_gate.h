// The calls that open a process or the service manager with access rights,
// all in one place. Without administrator rights the system grants some
// rights and refuses others, and a call that asks for one right too many
// gets nothing at all; keeping the calls here lets a test see what each one
// asks for and refuse rights the way the system does for a normal user.
#pragma once

#include "framework/win.h"

#include <cstdint>
#include <functional>
#include <string>

namespace fw {

enum class AccessTarget { kProcess, kServiceManager, kService };

struct AccessRequest {
    AccessTarget target;
    uint32_t pid;        // kProcess
    std::wstring name;   // kService: the service's key name
    DWORD rights;
};

// Sees every request before it is made; returning false refuses it: the call
// then fails with ERROR_ACCESS_DENIED without asking the system. An empty
// function removes the watcher. Called on whichever thread opens.
using AccessWatcher = std::function<bool(const AccessRequest&)>;
void SetAccessWatcher(AccessWatcher watcher);

HANDLE OpenProcessWith(DWORD rights, uint32_t pid);
SC_HANDLE OpenServiceManagerWith(DWORD rights);
SC_HANDLE OpenServiceWith(SC_HANDLE manager, const std::wstring& name, DWORD rights);

}  // namespace fw
