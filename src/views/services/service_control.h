// The Services tab's talk with the service control manager, kept apart from
// the window so that it can be used (and tested) without one. Every call runs
// on the caller's thread and reports failure only through its result.
#pragma once

#include "framework/handles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veyra {

namespace detail {
inline void CloseServiceHandleOf(SC_HANDLE h) { ::CloseServiceHandle(h); }
}  // namespace detail
using UniqueServiceHandle = fw::Unique<SC_HANDLE, detail::CloseServiceHandleOf>;

// One Win32 service as the list is filled with it.
struct ServiceListing {
    std::wstring name;         // the service's key name
    std::wstring displayName;
    uint32_t currentState = 0; // SERVICE_STOPPED ...
    uint32_t processId = 0;    // 0 when it runs in no process
    // From the configuration; empty when it cannot be read.
    std::optional<uint32_t> startType;
    std::wstring binaryPath;
};

// Every Win32 service of the local machine in the manager's enumeration
// order, with its configuration; empty when the manager cannot be opened.
std::vector<ServiceListing> ReadServiceListings();

// What the refresh learns about one service.
struct ServiceLiveStatus {
    uint32_t currentState = 0;
    uint32_t processId = 0;  // read only for a running service
};

enum class ServiceCommandResult {
    kDone,           // the request went to the service
    kNotApplicable,  // not in the state the command acts on: nothing done
    kUnavailable,    // the manager or the service could not be opened, or its status read
    kFailed,         // the manager refused the start or the stop, or the right to ask
};

// A connection to the local service manager with the rights a normal user
// has (SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE). The refresh opens
// a service with SERVICE_QUERY_STATUS only; Start and Stop ask for
// SERVICE_START or SERVICE_STOP (with the status right) when they run.
class ServiceManagerConnection {
public:
    ServiceManagerConnection();
    explicit operator bool() const { return static_cast<bool>(manager_); }

    // State and (when running) process id now; none when the service cannot
    // be opened for its status or the status cannot be read.
    std::optional<ServiceLiveStatus> LiveStatus(const std::wstring& name) const;
    // Starts the service only when it is stopped; no arguments, no waiting.
    ServiceCommandResult Start(const std::wstring& name) const;
    // Asks the service to stop only when it is running; dependent services are
    // not stopped first, and nothing waits for the stop.
    ServiceCommandResult Stop(const std::wstring& name) const;

private:
    UniqueServiceHandle Open(const std::wstring& name, DWORD rights) const;
    // Opens the service with `right`, and asks for it (start or stop) only
    // when the service is in `actsOnState`.
    ServiceCommandResult Command(const std::wstring& name, DWORD right, DWORD actsOnState) const;
    UniqueServiceHandle manager_;
};

}  // namespace veyra
