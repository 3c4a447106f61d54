/*
 * Puts an optional watcher in front of the system calls that open processes, the service manager
 * and services. Each wrapper describes its request to Allowed, and a refusal comes back as a null
 * handle with the last error set. A handle that is returned is the caller's to close.
 */
#include "framework/access_gate.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace fw {

namespace {

// Set only by tests; the flag keeps the lock off every open otherwise.
std::atomic<bool> g_watched{false};
std::mutex g_lock;
std::shared_ptr<AccessWatcher> g_watcher;

bool Allowed(AccessRequest request) {
    if (!g_watched.load(std::memory_order_acquire)) return true;
    std::shared_ptr<AccessWatcher> watcher;
    {
        std::lock_guard guard(g_lock);
        // The copy keeps the watcher alive if it is replaced meanwhile, and lets it run outside
        // the lock, so it may open things or call SetAccessWatcher itself.
        watcher = g_watcher;
    }
    if (!watcher || !*watcher || (*watcher)(request)) return true;
    ::SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

}  // namespace

void SetAccessWatcher(AccessWatcher watcher) {
    std::lock_guard guard(g_lock);
    const bool set = static_cast<bool>(watcher);
    g_watcher = set ? std::make_shared<AccessWatcher>(std::move(watcher)) : nullptr;
    // Stored after the pointer, so a thread that sees true finds the watcher in place. After a
    // removal, a thread that still saw true gets null and is let through.
    g_watched.store(set, std::memory_order_release);
}

HANDLE OpenProcessWith(DWORD rights, uint32_t pid) {
    if (!Allowed({AccessTarget::kProcess, pid, {}, rights})) return nullptr;
    return ::OpenProcess(rights, FALSE, pid);
}

SC_HANDLE OpenServiceManagerWith(DWORD rights) {
    if (!Allowed({AccessTarget::kServiceManager, 0, {}, rights})) return nullptr;
    return ::OpenSCManagerW(nullptr, nullptr, rights);
}

SC_HANDLE OpenServiceWith(SC_HANDLE manager, const std::wstring& name, DWORD rights) {
    // Returns before the watcher is asked, leaving the last error as it was.
    if (!manager) return nullptr;
    if (!Allowed({AccessTarget::kService, 0, name, rights})) return nullptr;
    return ::OpenServiceW(manager, name.c_str(), rights);
}

}  // namespace fw
