/*
 * Runs WQL queries on the local ROOT\CIMV2 namespace through COM. RunWmiQuery hands the result
 * enumerator to its caller, while WmiProcessCaption walks it and returns plain text. Both go
 * through QueryCimv2, which makes a new connection for each query. A failed step yields an empty
 * reference or string, not an error code.
 */
#include "procinfo/wmi_query.h"

#include <oleauto.h>

namespace veyra {

namespace {

// How long one step through the results may wait for the service; a hung
// service must not hold the process table's threads for ever.
constexpr LONG kNextTimeoutMs = 10000;

// Owns one BSTR, null if the allocation failed; copying is barred because two owners would free
// the same string.
class Bstr {
public:
    explicit Bstr(const wchar_t* text) : s_(::SysAllocString(text)) {}
    ~Bstr() { ::SysFreeString(s_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return s_; }
    explicit operator bool() const { return s_ != nullptr; }

private:
    BSTR s_;
};

bool InitializeCom() {
    const HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // A thread already in the multithreaded apartment can use COM as it is.
    return SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE;
}

// The text lands straight after FROM, so it may carry a WHERE clause as well as a class name.
ComRef<IEnumWbemClassObject> QueryCimv2(const std::wstring& classText) {
    ComRef<IWbemServices> services = ConnectWmiNamespace(L"ROOT\\CIMV2");
    if (!services) return {};
    const std::wstring query = L"SELECT * FROM  " + classText;
    Bstr language(L"WQL");
    Bstr text(query.c_str());
    if (!language || !text) return {};
    ComRef<IEnumWbemClassObject> results;
    // The call returns before results are ready, so a query error may surface only in Next; the
    // enumerator can be walked only once.
    if (FAILED(services->ExecQuery(language.get(), text.get(),
                                   WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                                   results.put())))
        return {};
    return results;
}

}  // namespace

// COM must already be initialised on the calling thread.
ComRef<IWbemServices> ConnectWmiNamespace(const wchar_t* wmiNamespace) {
    ComRef<IWbemLocator> locator;
    if (FAILED(::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IWbemLocator, reinterpret_cast<void**>(locator.put()))))
        return {};
    Bstr path(wmiNamespace);
    if (!path) return {};
    ComRef<IWbemServices> services;
    if (FAILED(locator->ConnectServer(path.get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                      services.put())))
        return {};
    // Lets the service act under the caller's identity; it has to be set on this proxy before a
    // query goes through it.
    if (FAILED(::CoSetProxyBlanket(services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                   RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                                   EOAC_NONE)))
        return {};
    return services;
}

ComRef<IEnumWbemClassObject> RunWmiQuery(const std::wstring& classText) {
    if (!InitializeCom()) return {};
    return QueryCimv2(classText);
}

std::wstring WmiProcessCaption(uint32_t pid) {
    // Keeps the result, which InitializeCom would hide: only a successful call, S_FALSE included,
    // may be balanced by CoUninitialize.
    const HRESULT init = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(init) && init != RPC_E_CHANGED_MODE) return {};

    std::wstring caption;
    {
        ComRef<IEnumWbemClassObject> results =
            QueryCimv2(L"Win32_Process WHERE ProcessId = " + std::to_wstring(pid));
        while (results) {
            ComRef<IWbemClassObject> object;
            ULONG returned = 0;
            const HRESULT hr = results->Next(kNextTimeoutMs, 1, object.put(), &returned);
            // A timeout is a success code with nothing returned, so the count is tested too; the
            // caption then holds what was read so far.
            if (FAILED(hr) || returned == 0 || !object) break;
            Variant value;
            if (SUCCEEDED(object->Get(L"Caption", 0, value.put(), nullptr, nullptr)) &&
                value.get().vt == VT_BSTR && value.get().bstrVal) {
                caption.append(value.get().bstrVal, ::SysStringLen(value.get().bstrVal));
            }
        }
    }  // every interface is released before COM may be shut down below

    if (SUCCEEDED(init)) ::CoUninitialize();
    return caption;
}

}  // namespace veyra
