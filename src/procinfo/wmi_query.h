// Queries of Windows Management Instrumentation for the few facts no plain
// system call gives: the image name of a process that cannot be opened and
// which drive letters lie on which disk partition.
#pragma once

#include "framework/win.h"

#include <wbemidl.h>

#include <cstdint>
#include <string>
#include <utility>

namespace veyra {

// An owning COM interface pointer.
template <typename T>
class ComRef {
public:
    ComRef() = default;
    explicit ComRef(T* p) : p_(p) {}  // adopts the caller's reference
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ComRef& operator=(ComRef&& o) noexcept {
        if (this != &o) {
            reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    ~ComRef() { reset(); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T** put() {
        reset();
        return &p_;
    }
    void reset() {
        if (p_) std::exchange(p_, nullptr)->Release();
    }

private:
    T* p_ = nullptr;
};

// An owned VARIANT, cleared when it goes or is filled again.
class Variant {
public:
    Variant() { ::VariantInit(&v_); }
    ~Variant() { ::VariantClear(&v_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT* put() {
        ::VariantClear(&v_);
        return &v_;
    }
    const VARIANT& get() const { return v_; }

private:
    VARIANT v_;
};

// Connects to a namespace (e.g. "ROOT\CIMV2") with the caller's credentials and
// the proxy blanket every query here uses. COM must be initialised on the
// calling thread.
ComRef<IWbemServices> ConnectWmiNamespace(const wchar_t* wmiNamespace);

// Runs "SELECT * FROM  <classText>" in ROOT\CIMV2 (the text may carry a WHERE
// condition) and returns the forward-only result enumerator, or null when any
// step fails. Initialises COM on the calling thread as a single-threaded
// apartment when it is not yet, and leaves it so: the enumerator needs it.
ComRef<IEnumWbemClassObject> RunWmiQuery(const std::wstring& classText);

// The "Caption" of every Win32_Process object with this id, appended in
// order: usually the bare image name, "" when the process is gone or the
// query fails. Leaves the thread's COM state as it found it.
std::wstring WmiProcessCaption(uint32_t pid);

}  // namespace veyra
