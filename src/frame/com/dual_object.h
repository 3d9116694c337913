// The common part of every component object: identity and lifetime (aggregatable), IDispatch
// through the registered type library, IObjectWithSite, IObjectSafety, the object's ProbeKit
// and the gate every gathering member passes first.
//
// A class derives from DualObject<Its, IIts, &IID_IIts> and implements its interface's members.
#pragma once

#include <windows.h>
#include <objsafe.h>
#include <ocidl.h>
#include <oleauto.h>

#include <new>
#include <string>

#include "frame/com/module.h"
#include "frame/com/type_info.h"
#include "frame/consent.h"
#include "frame/probe_kit.h"
#include "platform/win32/win32_machine.h"

namespace fnd::com {

// The page URL of an object's site: the browser's location, or "LOCAL" when the object is not
// hosted by a browser. `buffer` is always terminated.
void FetchPageUrl(IObjectWithSite* object, char* buffer, int size);

// The hosting page as the site lock judges it, read afresh from the object's site.
PageAddress ReadPageAddress(IObjectWithSite* object);

// The largest page URL kept (INTERNET_MAX_URL_LENGTH, terminator included).
constexpr int kPageUrlSize = 2084;

template <class Derived, class Interface, const IID* InterfaceId, class SiteInterface = IObjectWithSite>
class DualObject : public Interface, public SiteInterface, public IObjectSafety {
public:
    // The class factory's creator: a plain object, or the inner object of an aggregate
    // (which must be asked for IUnknown).
    static HRESULT Create(IUnknown* outer, REFIID riid, void** ppv) {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
        Derived* object = new (std::nothrow) Derived(outer);
        if (!object) return E_OUTOFMEMORY;
        HRESULT hr = object->inner_.QueryInterface(riid, ppv);
        if (FAILED(hr)) delete object;
        return hr;
    }

    // IUnknown, delegating to the controlling unknown (the outer one when aggregated).
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return outer_->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return outer_->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return outer_->Release(); }

    // IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID lcid, ITypeInfo** result) override {
        if (!result) return E_POINTER;
        *result = nullptr;
        ITypeInfo* info = nullptr;
        HRESULT hr = TypeInfo().Get(lcid, &info);
        if (FAILED(hr)) return hr;
        info->AddRef();
        *result = info;
        return S_OK;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
        return TypeInfo().GetIDsOfNames(names, count, lcid, ids);
    }
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* argumentError) override {
        if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
        ITypeInfo* info = nullptr;
        HRESULT hr = TypeInfo().Get(lcid, &info);
        if (FAILED(hr)) return hr;
        return info->Invoke(static_cast<Interface*>(this), id, flags, params, result, exception, argumentError);
    }

    // IObjectWithSite
    STDMETHODIMP SetSite(IUnknown* site) override {
        if (site) site->AddRef();
        if (site_) site_->Release();
        site_ = site;
        return S_OK;
    }
    STDMETHODIMP GetSite(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!site_) return E_FAIL;
        return site_->QueryInterface(riid, ppv);
    }

    // IObjectSafety
    STDMETHODIMP GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) override {
        if (!supported || !enabled) return E_POINTER;
        IUnknown* probe = nullptr;
        HRESULT hr = inner_.QueryInterface(riid, reinterpret_cast<void**>(&probe));
        if (FAILED(hr)) {
            *supported = 0;
            *enabled = 0;
            return hr;
        }
        probe->Release();
        *supported = INTERFACESAFE_FOR_UNTRUSTED_CALLER;
        *enabled = safetyOptions_;
        return S_OK;
    }
    STDMETHODIMP SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) override {
        IUnknown* probe = nullptr;
        if (FAILED(inner_.QueryInterface(riid, reinterpret_cast<void**>(&probe)))) return E_NOINTERFACE;
        probe->Release();
        if (mask & ~static_cast<DWORD>(INTERFACESAFE_FOR_UNTRUSTED_CALLER)) return E_FAIL;
        safetyOptions_ = (safetyOptions_ & ~mask) | enabled;
        return S_OK;
    }

protected:
    explicit DualObject(IUnknown* outer) : kit_(platform::Win32Machine()), outer_(outer ? outer : &inner_) {
        inner_.self = this;
        ModuleLock();
    }
    virtual ~DualObject() {
        if (site_) site_->Release();
        ModuleUnlock();
    }

    ProbeKit& kit() { return kit_; }
    platform::Machine& machine() { return kit_.machine(); }

    // The URL of the page hosting the object, read afresh: "LOCAL" outside a browser.
    std::string HostingPage() {
        char page[kPageUrlSize];
        FetchPageUrl(this, page, sizeof page);
        return page;
    }

    // The hosting page as the site lock judges it, read afresh.
    PageAddress JudgedPage() { return ReadPageAddress(this); }

    // The gate of every gathering member: the site lock for the hosting page, then consent.
    bool Gate() { return PassGate(machine(), JudgedPage()); }

    // A member that gathers: the gate, then `*out = compute()`, S_OK. A refused gate gives
    // E_FAIL and leaves `*out` as it was.
    template <class T, class Compute>
    HRESULT Gathered(T* out, Compute&& compute) {
        if (!out) return E_POINTER;
        if (!Gate()) return E_FAIL;
        *out = compute();
        return S_OK;
    }

    // A member that needs no consent.
    template <class T, class Compute>
    HRESULT Ungated(T* out, Compute&& compute) {
        if (!out) return E_POINTER;
        *out = compute();
        return S_OK;
    }

private:
    // The object's own (non-delegating) IUnknown.
    struct InnerUnknown : IUnknown {
        DualObject* self = nullptr;
        LONG references = 0;

        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
            if (!ppv) return E_POINTER;
            *ppv = nullptr;
            if (IsEqualIID(riid, IID_IUnknown)) {
                *ppv = static_cast<IUnknown*>(this);
            } else if (IsEqualIID(riid, *InterfaceId) || IsEqualIID(riid, IID_IDispatch)) {
                *ppv = static_cast<Interface*>(self);
            } else if (IsEqualIID(riid, IID_IObjectWithSite)) {
                *ppv = static_cast<IObjectWithSite*>(static_cast<SiteInterface*>(self));
            } else if (IsEqualIID(riid, IID_IObjectSafety)) {
                *ppv = static_cast<IObjectSafety*>(self);
            } else {
                return E_NOINTERFACE;
            }
            static_cast<IUnknown*>(*ppv)->AddRef();
            return S_OK;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++references); }
        STDMETHODIMP_(ULONG) Release() override {
            LONG left = --references;
            if (left == 0) delete self;
            return static_cast<ULONG>(left);
        }
    };

    static DualTypeInfo& TypeInfo() {
        static DualTypeInfo info(*InterfaceId);
        return info;
    }

    ProbeKit kit_;
    InnerUnknown inner_;
    IUnknown* outer_;
    IUnknown* site_ = nullptr;
    DWORD safetyOptions_ = 0;
};

}  // namespace fnd::com
