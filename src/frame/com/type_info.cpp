#include "frame/com/type_info.h"

#include <cwchar>
#include <new>

#include "Fennodyne_h.h"
#include "frame/com/module.h"

namespace fnd::com {
namespace {

void ReleaseAtDetach(void* holder) { static_cast<DualTypeInfo*>(holder)->Release(); }

// The registered type library, loaded once for every interface (with the first caller's
// locale; another locale loads its own), with the type information lock held.
struct Library {
    ITypeLib* library = nullptr;
    LCID lcid = 0;
};
Library g_library;

void ReleaseLibrary(void*) {
    if (g_library.library) g_library.library->Release();
    g_library.library = nullptr;
}

HRESULT LoadLibraryOnce(LCID lcid, ITypeLib** out) {
    if (g_library.library && g_library.lcid == lcid) {
        g_library.library->AddRef();
        *out = g_library.library;
        return S_OK;
    }
    HRESULT hr = LoadRegTypeLib(LIBID_FENNODYNELib, 1, 0, lcid, out);
    if (FAILED(hr) || g_library.library) return hr;
    g_library.library = *out;
    g_library.lcid = lcid;
    g_library.library->AddRef();
    AddTerminationCallback(&ReleaseLibrary, nullptr);
    return hr;
}

}  // namespace

HRESULT DualTypeInfo::Load(LCID lcid) {
    CriticalSectionGuard guard(TypeInfoLock());
    if (info_) return S_OK;

    ITypeLib* library = nullptr;
    HRESULT hr = LoadLibraryOnce(lcid, &library);
    if (FAILED(hr)) return hr;
    ITypeInfo* info = nullptr;
    hr = library->GetTypeInfoOfGuid(iid_, &info);
    library->Release();
    if (FAILED(hr)) return hr;

    // The name cache: every function of the interface by its exact name.
    TYPEATTR* attributes = nullptr;
    if (SUCCEEDED(info->GetTypeAttr(&attributes))) {
        names_ = new (std::nothrow) NameEntry[attributes->cFuncs];
        for (UINT i = 0; names_ && i < attributes->cFuncs; ++i) {
            FUNCDESC* function = nullptr;
            if (FAILED(info->GetFuncDesc(i, &function))) continue;
            BSTR name = nullptr;
            UINT got = 0;
            if (SUCCEEDED(info->GetNames(function->memid, &name, 1, &got)) && got == 1) {
                // A property's getter and setter share their name and DISPID: keep one entry.
                bool known = false;
                for (UINT k = 0; k < nameCount_; ++k) known = known || names_[k].id == function->memid;
                if (known) {
                    SysFreeString(name);
                } else {
                    names_[nameCount_++] = NameEntry{name, function->memid};
                }
            }
            info->ReleaseFuncDesc(function);
        }
        info->ReleaseTypeAttr(attributes);
    }
    info_ = info;
    AddTerminationCallback(&ReleaseAtDetach, this);
    return S_OK;
}

HRESULT DualTypeInfo::Get(LCID lcid, ITypeInfo** info) {
    if (!info_) {
        HRESULT hr = Load(lcid);
        if (FAILED(hr)) return hr;
    }
    *info = info_;
    return S_OK;
}

HRESULT DualTypeInfo::GetIDsOfNames(LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) {
    ITypeInfo* info = nullptr;
    HRESULT hr = Get(lcid, &info);
    if (FAILED(hr)) return hr;
    // Only single-name requests use the cache; further names would be parameter names, which it
    // does not hold. The comparison is case-sensitive, so a different spelling falls through to
    // the type information.
    if (count == 1 && names && names[0] && ids) {
        for (UINT k = 0; k < nameCount_; ++k) {
            if (wcscmp(names_[k].name, names[0]) == 0) {
                ids[0] = names_[k].id;
                return S_OK;
            }
        }
    }
    return info->GetIDsOfNames(names, count, ids);
}

void DualTypeInfo::Release() {
    for (UINT k = 0; k < nameCount_; ++k) SysFreeString(names_[k].name);
    delete[] names_;
    names_ = nullptr;
    nameCount_ = 0;
    if (info_) info_->Release();
    info_ = nullptr;
}

}  // namespace fnd::com
