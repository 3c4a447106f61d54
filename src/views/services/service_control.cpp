#include "views/services/service_control.h"

#include "framework/access_gate.h"

namespace veyra {

namespace {

// What a normal user is granted: the manager's connect and enumerate rights
// and a service's status. GENERIC_EXECUTE on the manager includes a right
// only administrators have, and start or stop rights are refused for most
// services, so each call asks for no more than it uses.
constexpr DWORD kManagerRights = SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE;
constexpr DWORD kStatusRights = SERVICE_QUERY_STATUS;
constexpr DWORD kConfigBufferBytes = 4096;

// Reads the start type and binary path into `listing`; leaves them empty when
// the configuration cannot be opened or does not fit the buffer.
void ReadConfiguration(SC_HANDLE manager, ServiceListing& listing, std::vector<uint64_t>& buffer) {
    UniqueServiceHandle service(fw::OpenServiceWith(manager, listing.name, SERVICE_QUERY_CONFIG));
    if (!service) return;
    std::fill(buffer.begin(), buffer.end(), 0);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    DWORD needed = 0;
    if (!::QueryServiceConfigW(service.get(), config, kConfigBufferBytes, &needed)) return;
    listing.startType = config->dwStartType;
    if (config->lpBinaryPathName) listing.binaryPath = config->lpBinaryPathName;
}

}  // namespace

std::vector<ServiceListing> ReadServiceListings() {
    std::vector<ServiceListing> listings;
    UniqueServiceHandle manager(fw::OpenServiceManagerWith(kManagerRights));
    if (!manager) return listings;

    DWORD needed = 0, returned = 0, resume = 0;
    ::EnumServicesStatusExW(manager.get(), SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL,
                            nullptr, 0, &needed, &returned, &resume, nullptr);
    if (needed == 0) return listings;
    // Services may be added between the calls: what does not fit now comes
    // with the next call from where this one stopped.
    std::vector<uint64_t> block;
    for (int round = 0; round < 8; ++round) {
        const DWORD bytes = needed + 16;
        block.assign((bytes + sizeof(uint64_t) - 1) / sizeof(uint64_t), 0);
        returned = 0;
        const BOOL ok = ::EnumServicesStatusExW(
            manager.get(), SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL,
            reinterpret_cast<BYTE*>(block.data()), bytes, &needed, &returned, &resume, nullptr);
        const auto* entries = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW*>(block.data());
        for (DWORD i = 0; i < returned; ++i) {
            ServiceListing listing;
            listing.name = entries[i].lpServiceName ? entries[i].lpServiceName : L"";
            listing.displayName = entries[i].lpDisplayName ? entries[i].lpDisplayName : L"";
            listing.currentState = entries[i].ServiceStatusProcess.dwCurrentState;
            listing.processId = entries[i].ServiceStatusProcess.dwProcessId;
            listings.push_back(std::move(listing));
        }
        if (ok || ::GetLastError() != ERROR_MORE_DATA || needed == 0) break;
    }

    std::vector<uint64_t> config(kConfigBufferBytes / sizeof(uint64_t), 0);
    for (ServiceListing& listing : listings) ReadConfiguration(manager.get(), listing, config);
    return listings;
}

ServiceManagerConnection::ServiceManagerConnection()
    : manager_(fw::OpenServiceManagerWith(kManagerRights)) {}

UniqueServiceHandle ServiceManagerConnection::Open(const std::wstring& name, DWORD rights) const {
    if (!manager_) return UniqueServiceHandle();
    return UniqueServiceHandle(fw::OpenServiceWith(manager_.get(), name, rights));
}

std::optional<ServiceLiveStatus> ServiceManagerConnection::LiveStatus(const std::wstring& name) const {
    UniqueServiceHandle service = Open(name, kStatusRights);
    if (!service) return std::nullopt;
    SERVICE_STATUS status{};
    if (!::QueryServiceStatus(service.get(), &status)) return std::nullopt;
    ServiceLiveStatus live;
    live.currentState = status.dwCurrentState;
    if (status.dwCurrentState == SERVICE_RUNNING) {
        SERVICE_STATUS_PROCESS process{};
        DWORD needed = 0;
        if (::QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO,
                                   reinterpret_cast<BYTE*>(&process), sizeof process, &needed))
            live.processId = process.dwProcessId;
    }
    return live;
}

ServiceCommandResult ServiceManagerConnection::Command(const std::wstring& name, DWORD right,
                                                       DWORD actsOnState) const {
    if (!manager_) return ServiceCommandResult::kUnavailable;
    UniqueServiceHandle service = Open(name, right | kStatusRights);
    // A refused right is the manager refusing the command.
    if (!service)
        return ::GetLastError() == ERROR_ACCESS_DENIED ? ServiceCommandResult::kFailed
                                                       : ServiceCommandResult::kUnavailable;
    SERVICE_STATUS status{};
    if (!::QueryServiceStatus(service.get(), &status)) return ServiceCommandResult::kUnavailable;
    if (status.dwCurrentState != actsOnState) return ServiceCommandResult::kNotApplicable;
    const BOOL done = right == SERVICE_START ? ::StartServiceW(service.get(), 0, nullptr)
                                             : ::ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
    return done ? ServiceCommandResult::kDone : ServiceCommandResult::kFailed;
}

ServiceCommandResult ServiceManagerConnection::Start(const std::wstring& name) const {
    return Command(name, SERVICE_START, SERVICE_STOPPED);
}

ServiceCommandResult ServiceManagerConnection::Stop(const std::wstring& name) const {
    return Command(name, SERVICE_STOP, SERVICE_RUNNING);
}

}  // namespace veyra
