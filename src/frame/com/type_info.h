// Type information of the dual interfaces, loaded from the registered type library on first
// use and kept for the life of the module, with a cache of member names in front of the type
// information's own name lookup.
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace fnd::com {

class DualTypeInfo {
public:
    explicit DualTypeInfo(const IID& iid) : iid_(iid) {}

    // The interface's type information (not AddRef'ed), loading it on first use.
    HRESULT Get(LCID lcid, ITypeInfo** info);

    // IDispatch::GetIDsOfNames: each name first by exact match in the name cache, then
    // through the type information.
    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, LCID lcid, DISPID* ids);

    // Releases what was loaded (process detach).
    void Release();

private:
    struct NameEntry {
        BSTR name;
        MEMBERID id;
    };

    HRESULT Load(LCID lcid);

    const IID& iid_;
    ITypeInfo* info_ = nullptr;
    NameEntry* names_ = nullptr;
    UINT nameCount_ = 0;
};

}  // namespace fnd::com
