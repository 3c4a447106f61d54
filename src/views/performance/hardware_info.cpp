// The sockets headers must come before <windows.h>.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include "views/performance/hardware_info.h"

#include "framework/handles.h"
#include "framework/resources.h"
#include "framework/worker.h"
#include "procinfo/wmi_query.h"
#include "resource.h"

#include <oleauto.h>
#include <winioctl.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

namespace veyra {
namespace {

// Gives UniqueKey a plain function without a result to call when it lets go of a key.
inline void CloseKey(HKEY key) {
    ::RegCloseKey(key);
}
using UniqueKey = fw::Unique<HKEY, CloseKey>;

// Disks whose letters the device-number pass did not find, over the whole
// run: the finishing worker asks WMI only when there are some.
std::atomic<int> g_disksWithoutLetters{0};

// One step through WMI results may wait this long for the service.
constexpr LONG kWmiNextTimeoutMs = 10000;
// Room for 50 UTF-16 units including the terminator; a longer name makes the registry query fail
// and the name stays empty.
constexpr size_t kProcessorNameMaxBytes = 100;
constexpr size_t kPageFilesMaxBytes = 180;
constexpr DWORD kRawSmbiosProvider = 0x52534D42;  // 'RSMB'

// Opens with the right to read values and nothing more. Failure gives an empty key, which callers
// test in the same if that opens it.
UniqueKey OpenMachineKey(const wchar_t* path) {
    UniqueKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return {};
    return key;
}

// Asks for no read or write access. That is enough for the device queries made here and works for
// a physical drive without administrator rights.
HANDLE OpenDevice(const wchar_t* path) {
    return ::CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
}

uint8_t ByteProperty(IWbemClassObject* object, const wchar_t* name) {
    Variant v;
    if (FAILED(object->Get(name, 0, v.put(), nullptr, nullptr))) return 0;
    // Accepts the byte as a byte or as a 32-bit integer cut to its low eight bits. Any other type,
    // like a missing property, reads as 0.
    switch (v.get().vt) {
        case VT_UI1:
            return v.get().bVal;
        case VT_I4:
            return static_cast<uint8_t>(v.get().lVal);
        default:
            return 0;
    }
}

std::wstring TextProperty(IWbemClassObject* object, const wchar_t* name) {
    Variant v;
    if (FAILED(object->Get(name, 0, v.put(), nullptr, nullptr)) || v.get().vt != VT_BSTR ||
        !v.get().bstrVal)
        return {};
    // The length comes from the BSTR itself, so the copy does not depend on a terminator.
    return std::wstring(v.get().bstrVal, ::SysStringLen(v.get().bstrVal));
}

// The table from the WMI class; false when WMI yields none.
bool ReadSmbiosFromWmi(SmbiosBuffer& buffer) {
    ComRef<IWbemServices> services = ConnectWmiNamespace(L"ROOT\\WMI");
    if (!services) return false;
    BSTR className = ::SysAllocString(L"MSSMBios_RawSMBiosTables");
    if (!className) return false;
    ComRef<IEnumWbemClassObject> instances;
    // The call returns before any result is ready, so the waiting happens in Next, where the
    // timeout limits it.
    const HRESULT hr = services->CreateInstanceEnum(
        className, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, instances.put());
    ::SysFreeString(className);
    if (FAILED(hr) || !instances) return false;
    ComRef<IWbemClassObject> object;
    ULONG returned = 0;
    // Running out of results and running out of time are both success codes in WMI, so FAILED
    // alone would miss them. The returned count tells whether an object really came.
    if (FAILED(instances->Next(kWmiNextTimeoutMs, 1, object.put(), &returned)) || returned == 0 ||
        !object)
        return false;

    const uint8_t major = ByteProperty(object.get(), L"SmbiosMajorVersion");
    const uint8_t minor = ByteProperty(object.get(), L"SmbiosMinorVersion");
    Variant data;
    // The exact type must be an array of bytes, because the data is read through a byte pointer
    // further down.
    if (FAILED(object->Get(L"SMBiosData", 0, data.put(), nullptr, nullptr)) ||
        data.get().vt != (VT_ARRAY | VT_UI1) || !data.get().parray)
        return false;
    SAFEARRAY* array = data.get().parray;
    if (::SafeArrayGetDim(array) != 1) return false;
    LONG lower = 0, upper = -1;
    if (FAILED(::SafeArrayGetLBound(array, 1, &lower)) ||
        FAILED(::SafeArrayGetUBound(array, 1, &upper)) || upper < lower)
        return false;
    // Both bounds are inclusive: 0 to 3599 means 3600 bytes. The check for upper < lower has
    // already ruled out an empty array.
    const size_t length = static_cast<size_t>(upper - lower) + 1;
    void* bytes = nullptr;
    // Locks the array and lends its memory until SafeArrayUnaccessData, so the bytes must be
    // copied into the buffer before that call.
    if (FAILED(::SafeArrayAccessData(array, &bytes))) return false;
    const bool stored =
        StoreSmbiosTable(major, minor, static_cast<const uint8_t*>(bytes), length, buffer);
    ::SafeArrayUnaccessData(array);
    // A table too long for the buffer still is a table: no second source.
    (void)stored;
    return true;
}

// The same structures from the firmware-table call, behind its 8-byte header.
bool ReadSmbiosFromFirmware(SmbiosBuffer& buffer) {
    // With no buffer the call returns the size needed, 0 meaning that there is no such table.
    const UINT size = ::GetSystemFirmwareTable(kRawSmbiosProvider, 0, nullptr, 0);
    if (size == 0) return false;
    std::vector<uint8_t> raw(size);
    const UINT got = ::GetSystemFirmwareTable(kRawSmbiosProvider, 0, raw.data(), size);
    // A result larger than the buffer is a new size request, not data: the table no longer fitted
    // and raw holds nothing usable.
    if (got == 0 || got > size) return false;
    return StoreRawFirmwareTable(raw.data(), got, buffer);
}

// Winsock owns the text inet_ntoa returns and may overwrite it at this thread's next call, so it
// is widened into a local buffer at once. Needs WSAStartup to have run.
std::wstring Ipv4Text(const sockaddr* address) {
    const char* text = ::inet_ntoa(reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    if (!text) return {};
    wchar_t wide[32] = {};
    if (::MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, wide, 32) <= 0) return {};
    return wide;
}

// Takes the whole SOCKET_ADDRESS because the conversion needs the length as well. The text can
// carry a scope number after the address, as in fe80::1%12. Like Ipv4Text it works only between
// WSAStartup and WSACleanup.
std::wstring Ipv6Text(const SOCKET_ADDRESS& address) {
    wchar_t text[INET6_ADDRSTRLEN + 16] = {};
    DWORD length = static_cast<DWORD>(std::size(text));
    if (::WSAAddressToStringW(address.lpSockaddr, static_cast<DWORD>(address.iSockaddrLength),
                              nullptr, text, &length) != 0)
        return {};
    return text;
}

}  // namespace

// ---- processor -----------------------------------------------------------------------

ProcessorFacts ReadProcessorFacts(SystemLoadSummary& load) {
    // Name and clock are read independently, so a failure of one leaves the other intact, and the
    // processor count does not depend on the registry at all.
    ProcessorFacts facts;
    if (UniqueKey key = OpenMachineKey(L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0")) {
        uint8_t name[kProcessorNameMaxBytes] = {};
        DWORD size = sizeof name, type = 0;
        if (::RegQueryValueExW(key.get(), L"ProcessorNameString", nullptr, &type, name, &size) ==
            ERROR_SUCCESS)
            facts.processorName = RegistryStringValue(type, name, size, sizeof name).value_or(L"");
        DWORD mhz = 0;
        // The name query left its own length in size. Without the reset the call would be told a
        // wrong capacity for the four bytes of mhz.
        size = sizeof mhz;
        if (::RegQueryValueExW(key.get(), L"~MHz", nullptr, &type, reinterpret_cast<BYTE*>(&mhz),
                               &size) == ERROR_SUCCESS &&
            type == REG_DWORD && size == sizeof mhz)
            facts.ratedMhz = mhz;
    }
    facts.processorCount = 1;
    ReadLogicalProcessorInfo(load);
    facts.processorCount = load.logicalProcessorCount.load();
    // Reached when the detailed query gave no count. The simpler system call then supplies one,
    // with 1 as the last resort, so the result is at least 1.
    if (facts.processorCount <= 0) {
        SYSTEM_INFO info{};
        ::GetSystemInfo(&info);
        facts.processorCount =
            info.dwNumberOfProcessors > 0 ? static_cast<int32_t>(info.dwNumberOfProcessors) : 1;
        // Written back so that ProcessorDescription, which reads the summary, shows the same
        // number as the facts.
        load.logicalProcessorCount = facts.processorCount;
    }
    return facts;
}

bool ReadLogicalProcessorInfo(SystemLoadSummary& load) {
    using Info = SYSTEM_LOGICAL_PROCESSOR_INFORMATION;
    DWORD bytes = 0;
    // The first call is meant to fail: with no buffer it reports the bytes needed. Success or any
    // other error means that there is nothing to read.
    if (::GetLogicalProcessorInformation(nullptr, &bytes) ||
        ::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return false;
    std::vector<Info> info;
    bool read = false;
    // The size asked for can grow between the calls; a few rounds settle it.
    for (int attempt = 0; attempt < 8 && !read; ++attempt) {
        // Rounds up to whole records, with at least one to spare, so the list may grow a little
        // without another round.
        info.resize(bytes / sizeof(Info) + 1);
        DWORD size = static_cast<DWORD>(info.size() * sizeof(Info));
        if (::GetLogicalProcessorInformation(info.data(), &size))
            read = true;
        else if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return false;
        // After success this is the number of bytes written, after a failure the number needed by
        // the next round.
        bytes = size;
    }
    if (!read) return false;

    std::vector<ProcessorRecord> records;
    const size_t count = bytes / sizeof(Info);
    for (size_t i = 0; i < count && i < info.size(); ++i) {
        const Info& r = info[i];
        ProcessorRecord record;
        // The system's numbering is the one ProcessorRecord uses, so the value passes through
        // unchanged; kinds it does not name are ignored by the summary.
        record.relationship = static_cast<int>(r.Relationship);
        record.processorMask = static_cast<uint64_t>(r.ProcessorMask);
        // The cache fields share a union with those of other kinds and hold a level and size only
        // in cache records.
        if (r.Relationship == RelationCache) {
            record.cacheLevel = r.Cache.Level;
            record.cacheSizeBytes = r.Cache.Size;
        }
        records.push_back(record);
    }
    const ProcessorTopology t = SummariseProcessorRecords(records);
    // The summary is written only after the whole list has been read, so every early return above
    // leaves its earlier values as they were.
    load.numaNodeCount = t.numaNodeCount;
    load.socketCount = t.socketCount;
    load.coreCount = t.coreCount;
    load.logicalProcessorCount = t.logicalProcessorCount;
    load.l1CacheText = t.l1CacheText;
    load.l2CacheText = t.l2CacheText;
    load.l3CacheText = t.l3CacheText;
    return true;
}

// Copies the shared summary into a plain topology for the text function. The node count is left
// out because that text does not show it.
std::wstring ProcessorDescription(uint32_t ratedMhz, const SystemLoadSummary& load) {
    ProcessorTopology t;
    t.socketCount = load.socketCount.load();
    t.coreCount = load.coreCount.load();
    t.logicalProcessorCount = load.logicalProcessorCount.load();
    t.l1CacheText = load.l1CacheText;
    t.l2CacheText = load.l2CacheText;
    t.l3CacheText = load.l3CacheText;
    return ProcessorDescriptionValue(ratedMhz, t);
}

// ---- firmware memory devices ----------------------------------------------------------------

bool ReadSmbiosTables(SmbiosBuffer& buffer) {
    buffer.data.fill(0);
    buffer.majorVersion = buffer.minorVersion = 0;
    buffer.dataLength = 0;
    // The firmware-table call and WMI give the same table; WMI maps a dozen DLLs
    // into the process, so it is asked only when the firmware call has none.
    if (ReadSmbiosFromFirmware(buffer)) return true;
    // ReadSmbiosFromWmi also returns true for a table that was too long to store. Its recorded
    // length exposes it here: 63999 passes, 64000 does not.
    return ReadSmbiosFromWmi(buffer) && buffer.dataLength > 0 && buffer.dataLength < kSmbiosCapacity;
}

MemoryModules ReadMemoryModules() {
    auto buffer = std::make_unique<SmbiosBuffer>();  // 64 KB: not on the window thread's stack
    if (!ReadSmbiosTables(*buffer)) return {};
    // Passes the full capacity, not the stored length. The zeros behind the table read as empty
    // structures of type 0, which the walk steps over two bytes at a time without counting.
    return WalkMemoryDevices(buffer->data.data(), buffer->data.size());
}

// ---- disks -------------------------------------------------------------------------------

DiskDescription DescribeDisk(int32_t disk) {
    DiskDescription d;
    d.disk = disk;

    // 1. Letters whose volume lies on this disk, by partition.
    VolumeSlots slots;
    const DWORD drives = ::GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        // Bit 0 stands for A, bit 2 for C; a clear bit means that no such drive exists.
        if (!(drives & (1u << i))) continue;
        const wchar_t letter = static_cast<wchar_t>(L'A' + i);
        // Without a trailing backslash this names the volume itself; with one it would name the
        // root directory, which does not answer the device query.
        const wchar_t path[] = {L'\\', L'\\', L'.', L'\\', letter, L':', 0};
        fw::UniqueFile volume(OpenDevice(path));
        if (!volume) continue;
        STORAGE_DEVICE_NUMBER number{};
        DWORD bytes = 0;
        if (!::DeviceIoControl(volume.get(), IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number,
                               sizeof number, &bytes, nullptr) ||
            bytes < sizeof number)
            continue;
        // Only the device number is compared here. VolumeSlots then drops partition numbers
        // outside 1 to 25, among them the -1 of devices that cannot be partitioned.
        if (static_cast<int32_t>(number.DeviceNumber) == disk)
            slots.Add(number.PartitionNumber, letter);
    }
    d.volumes = slots.Text();
    if (slots.Empty()) ++g_disksWithoutLetters;

    // 2. Capacity.
    wchar_t path[64];
    std::swprintf(path, 64, L"\\\\.\\PhysicalDrive%d", disk);
    fw::UniqueFile device(OpenDevice(path));
    if (!device) return d;
    // The driver may append partition and detection data behind the fixed part, hence a buffer
    // larger than the structure. The alignment suits the 64-bit fields read through the cast.
    alignas(8) uint8_t geometry[512] = {};
    DWORD bytes = 0;
    if (::DeviceIoControl(device.get(), IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, geometry,
                          sizeof geometry, &bytes, nullptr) &&
        bytes >= offsetof(DISK_GEOMETRY_EX, Data)) {
        const auto* g = reinterpret_cast<const DISK_GEOMETRY_EX*>(geometry);
        // The size is signed, so a negative one is turned into 0 before the conversion could make
        // it huge.
        const LONGLONG size = g->DiskSize.QuadPart;
        d.value = DiskCapacityText(size > 0 ? static_cast<uint64_t>(size) : 0) + L"\n";
    } else {
        d.value = L"-\n";
    }

    // 3. Formatted space of its volumes.
    double megabytes = 0;
    for (wchar_t letter : VolumeLetters(d.volumes)) {
        // GetDiskFreeSpaceW wants the root directory, so here the backslash is needed, unlike in
        // the volume path above.
        const wchar_t root[] = {letter, L':', L'\\', 0};
        DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
        if (::GetDiskFreeSpaceW(root, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                                &totalClusters))
            megabytes += VolumeMegabytes(bytesPerSector, sectorsPerCluster, totalClusters);
    }
    // A disk without letters, or with volumes that cannot be queried, adds up to 0 and shows "-".
    d.value += FormattedSizeText(megabytes) + L"\n";
    return d;
}

// Runs after every disk has its description, on a worker thread because the WMI part can wait for
// seconds. It appends the words to each value and leaves the drives found through WMI in
// batch.associations, without touching the volumes texts.
void FinishDiskDescriptions(DiskBatch& batch) {
    // 1-2. The page-file and system drives.
    wchar_t pageFileLetter = 0;
    if (UniqueKey key = OpenMachineKey(
            L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management")) {
        uint8_t block[kPageFilesMaxBytes] = {};
        DWORD size = sizeof block, type = 0;
        // A list longer than the block makes the query fail, which leaves the letter at 0 and
        // gives "No" for the page file on every disk.
        if (::RegQueryValueExW(key.get(), L"ExistingPageFiles", nullptr, &type, block, &size) ==
                ERROR_SUCCESS &&
            type == REG_MULTI_SZ)
            pageFileLetter = PageFileLetter(block, std::min<size_t>(size, sizeof block));
    }
    wchar_t systemDirectory[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(systemDirectory, MAX_PATH);
    // A length of 0 is a failure, and one of MAX_PATH or more means the path was not copied.
    // Otherwise the first character is the drive, C for C:\Windows\system32.
    const wchar_t systemLetter = length > 0 && length < MAX_PATH ? systemDirectory[0] : 0;

    // 3. The words, decided from the letters the device-number pass found.
    for (DiskDescription& d : batch.disks)
        d.value += DiskFlagWords(d.volumes, systemLetter, pageFileLetter);

    // 4. Letters of disks the device-number pass could not place.
    if (g_disksWithoutLetters.load() <= 0) return;
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        ComRef<IEnumWbemClassObject> results = RunWmiQuery(L"Win32_LogicalDiskToPartition");
        while (results) {
            ComRef<IWbemClassObject> object;
            ULONG returned = 0;
            // Ends on an error, on the end of the results and when one step takes longer than the
            // timeout; links gathered until then are kept.
            if (FAILED(results->Next(kWmiNextTimeoutMs, 1, object.put(), &returned)) ||
                returned == 0 || !object)
                break;
            if (auto link = ParseDiskPartitionLink(TextProperty(object.get(), L"Dependent"),
                                                   TextProperty(object.get(), L"Antecedent")))
                batch.associations.push_back(*link);
        }
    }  // every interface is released before COM is left
    if (SUCCEEDED(com)) {
        ::CoUninitialize();  // the query's own initialisation of this thread
        ::CoUninitialize();
    }
}

// Starts one worker for each disk and one more that waits for them, finishes the texts and posts
// the batch. The calling thread does not wait.
void StartDiskDescriptions(HWND target, UINT message, std::vector<int32_t> disks,
                           std::function<DiskDescription(int32_t)> describe) {
    struct Shared {
        std::mutex lock;
        std::condition_variable done;
        size_t remaining = 0;
        DiskBatch batch;
    };
    // Every worker holds a reference, so this state outlives the function and goes away with the
    // last of them.
    auto shared = std::make_shared<Shared>();
    // The count and the slots must be set before the first worker starts. A quick worker could
    // otherwise write to a missing slot or bring the count to 0 too early.
    shared->remaining = disks.size();
    shared->batch.disks.resize(disks.size());
    for (size_t i = 0; i < disks.size(); ++i) {
        const int32_t disk = disks[i];
        fw::StartWorker([shared, i, disk, describe] {
            // Runs outside the lock so that a slow disk does not hold up the others. Only the
            // store and the countdown are guarded.
            DiskDescription d = describe(disk);
            std::lock_guard<std::mutex> hold(shared->lock);
            // Each worker fills the slot of its own index, so the batch keeps the order of the
            // list whichever disk answers first.
            shared->batch.disks[i] = std::move(d);
            if (--shared->remaining == 0) shared->done.notify_all();
        });
    }
    fw::StartWorker([shared, target, message] {
        auto batch = std::make_unique<DiskBatch>();
        {
            std::unique_lock<std::mutex> hold(shared->lock);
            // The condition is tested before sleeping, so a signal sent earlier is not missed.
            // With an empty list it holds at once and an empty batch is posted.
            shared->done.wait(hold, [&] { return shared->remaining == 0; });
            *batch = std::move(shared->batch);
        }
        FinishDiskDescriptions(*batch);
        // The message carries the raw pointer, and once it is posted the receiving window owns the
        // batch and must delete it. If posting fails, the unique_ptr still holds it and frees it.
        if (::PostMessageW(target, message, 0, reinterpret_cast<LPARAM>(batch.get())))
            batch.release();
    });
}

// ---- adapters ----------------------------------------------------------------------------

std::vector<AdapterDescription> DescribeAdapters() {
    std::vector<AdapterDescription> out;
    WSADATA wsa{};
    // The address conversions need Winsock to be started. On failure the list is empty and no
    // WSACleanup is due.
    if (::WSAStartup(MAKEWORD(1, 1), &wsa) != 0) return out;
    HANDLE heap = ::GetProcessHeap();
    ULONG size = 15000;
    void* buffer = nullptr;
    // Starts as an overflow so that the loop runs at least once. Each real overflow also puts the
    // size needed into size for the next of at most three rounds.
    ULONG rc = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 3 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
        if (buffer) ::HeapFree(heap, 0, buffer);
        buffer = ::HeapAlloc(heap, HEAP_ZERO_MEMORY, size);
        // Leaves rc at the overflow and buffer null, which the test below and the final HeapFree
        // both allow for.
        if (!buffer) break;
        rc = ::GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_INCLUDE_PREFIX, nullptr,
                                    static_cast<IP_ADAPTER_ADDRESSES*>(buffer), &size);
    }
    if (buffer && rc == NO_ERROR) {
        const std::wstring ethernet = fw::LoadStr(IDS_PERF_ETHERNET);
        const std::wstring wireless = fw::LoadStr(IDS_PERF_WIRELESS);
        for (auto* a = static_cast<IP_ADAPTER_ADDRESSES*>(buffer); a; a = a->Next) {
            // Other kinds, such as loopback and tunnel interfaces, are left out of the result.
            if (a->IfType != IF_TYPE_ETHERNET_CSMACD && a->IfType != IF_TYPE_IEEE80211) continue;
            AdapterDescription d;
            d.ifIndex = static_cast<int32_t>(a->IfIndex);
            d.wireless = a->IfType == IF_TYPE_IEEE80211;
            d.typeName = d.wireless ? wireless : ethernet;
            d.description = a->Description ? a->Description : L"";
            std::vector<std::wstring> ipv4, ipv6;
            for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
                const sockaddr* s = u->Address.lpSockaddr;
                if (!s) continue;
                // Ipv4Text reads the address as a sockaddr_in, so the length must cover one before
                // the cast is made.
                if (s->sa_family == AF_INET &&
                    u->Address.iSockaddrLength >= static_cast<INT>(sizeof(sockaddr_in)))
                    ipv4.push_back(Ipv4Text(s));
                else if (s->sa_family == AF_INET6)
                    ipv6.push_back(Ipv6Text(u->Address));
            }
            d.value = AdapterDescriptionValue(a->FriendlyName ? a->FriendlyName : L"", d.typeName,
                                              ipv4, ipv6);
            out.push_back(std::move(d));
        }
    }
    // The names and addresses point into this block, so it is released only after the walk has
    // copied them into strings. This also covers a block left over from a failed last round.
    if (buffer) ::HeapFree(heap, 0, buffer);
    ::WSACleanup();
    return out;
}

}  // namespace veyra
