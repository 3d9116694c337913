/*
 * Passes object creation to the function held in create_ and ties a module lock to the factory's
 * reference count. LockServer takes or gives back a lock directly, apart from that count.
 */
#include "frame/com/class_factory.h"

#include "frame/com/module.h"

namespace fnd::com {

STDMETHODIMP ClassFactory::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) ClassFactory::AddRef() {
    LONG count = InterlockedIncrement(&references_);
    // The first reference takes no lock; the step from 1 to 2 takes one, and Release gives it back
    // on the way from 2 to 1.
    if (count == 2) ModuleLock();
    return static_cast<ULONG>(count);
}

STDMETHODIMP_(ULONG) ClassFactory::Release() {
    LONG count = InterlockedDecrement(&references_);
    if (count == 1) ModuleUnlock();
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

STDMETHODIMP ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    return create_(outer, riid, ppv);
}

STDMETHODIMP ClassFactory::LockServer(BOOL lock) {
    if (lock) {
        ModuleLock();
    } else {
        ModuleUnlock();
    }
    return S_OK;
}

}  // namespace fnd::com
