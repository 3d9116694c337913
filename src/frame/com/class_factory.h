// The class factory of one class, created on first request and cached by the class table.
#pragma once

#include <windows.h>

#include "frame/com/class_table.h"

namespace fnd::com {

class ClassFactory final : public IClassFactory {
public:
    explicit ClassFactory(Creator create) : create_(create) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    STDMETHODIMP LockServer(BOOL lock) override;

private:
    Creator create_;
    // The class table's own reference is the first; every outside one beyond it holds one
    // unit of the module's lock count (taken at 2, given back at 1).
    LONG references_ = 1;
};

}  // namespace fnd::com
