#include "typelib.h"

#include <map>

#include "Fennodyne_h.h"

namespace fndreport {

ParamType ParamTypeOf(VARTYPE vt) {
    switch (vt) {
        case VT_EMPTY: return ParamType::None;
        case VT_BSTR: return ParamType::Text;
        case VT_I2: return ParamType::Short;
        case VT_I4: return ParamType::Long;
        case VT_INT: return ParamType::Int;
        case VT_R4: return ParamType::Float;
        case VT_R8: return ParamType::Double;
        case VT_DATE: return ParamType::Date;
        case VT_BOOL: return ParamType::Bool;
        case VT_UI1: return ParamType::Byte;
        default: return ParamType::Other;
    }
}

namespace {

MemberKind KindOf(INVOKEKIND kind) {
    switch (kind) {
        case INVOKE_PROPERTYGET: return MemberKind::Get;
        case INVOKE_PROPERTYPUT: return MemberKind::Put;
        case INVOKE_PROPERTYPUTREF: return MemberKind::PutRef;
        default: return MemberKind::Method;
    }
}

}  // namespace

namespace {

std::string Narrow(const wchar_t* w) {
    std::string out;
    for (; w && *w; ++w) out += *w < 128 ? static_cast<char>(*w) : '?';
    return out;
}

HRESULT ReadClass(ITypeLib* library, const std::string& cls, std::vector<MemberInfo>& out) {
    const UINT count = library->GetTypeInfoCount();
    for (UINT i = 0; i < count; ++i) {
        TYPEKIND kind;
        if (library->GetTypeInfoType(i, &kind) != S_OK || kind != TKIND_COCLASS) continue;
        ITypeInfo* coclass = nullptr;
        if (library->GetTypeInfo(i, &coclass) != S_OK) continue;
        BSTR name = nullptr;
        coclass->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
        const bool match = Narrow(name) == cls;
        SysFreeString(name);
        if (!match) {
            coclass->Release();
            continue;
        }
        // The default interface, as its function table (TKIND_INTERFACE of the dual interface).
        HREFTYPE ref = 0;
        ITypeInfo* dispatch = nullptr;
        ITypeInfo* table = nullptr;
        if (coclass->GetRefTypeOfImplType(0, &ref) == S_OK && coclass->GetRefTypeInfo(ref, &dispatch) == S_OK) {
            HREFTYPE tableRef = 0;
            if (dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &tableRef) == S_OK) {
                dispatch->GetRefTypeInfo(tableRef, &table);
            }
        }
        HRESULT hr = TYPE_E_ELEMENTNOTFOUND;
        if (table) {
            TYPEATTR* attr = nullptr;
            if (table->GetTypeAttr(&attr) == S_OK) {
                const WORD functions = attr->cFuncs;
                table->ReleaseTypeAttr(attr);
                for (WORD f = 0; f < functions; ++f) {
                    FUNCDESC* desc = nullptr;
                    if (table->GetFuncDesc(f, &desc) != S_OK) continue;
                    MemberInfo m;
                    m.kind = KindOf(desc->invkind);
                    for (SHORT p = 0; p < desc->cParams; ++p) {
                        const ELEMDESC& e = desc->lprgelemdescParam[p];
                        if (e.paramdesc.wParamFlags & PARAMFLAG_FRETVAL) {
                            m.out = ParamTypeOf(e.tdesc.vt == VT_PTR ? e.tdesc.lptdesc->vt : e.tdesc.vt);
                        } else {
                            m.ins.push_back(ParamTypeOf(e.tdesc.vt));
                        }
                    }
                    BSTR member = nullptr;
                    table->GetDocumentation(desc->memid, &member, nullptr, nullptr, nullptr);
                    m.name = Narrow(member);
                    SysFreeString(member);
                    table->ReleaseFuncDesc(desc);
                    out.push_back(m);
                }
                hr = S_OK;
            }
            table->Release();
        }
        if (dispatch) dispatch->Release();
        coclass->Release();
        return hr;
    }
    return TYPE_E_ELEMENTNOTFOUND;
}

}  // namespace

// The type library is read once a process for each class: the concurrent report's groups ask for
// the same classes (sys four times) at the same moment.
HRESULT ClassMembers(const std::string& cls, std::vector<MemberInfo>& out) {
    struct Read {
        HRESULT hr;
        std::vector<MemberInfo> members;
    };
    static CRITICAL_SECTION lock;
    static const bool ready = [] {
        InitializeCriticalSection(&lock);
        return true;
    }();
    static std::map<std::string, Read> read;
    (void)ready;
    EnterCriticalSection(&lock);
    auto found = read.find(cls);
    if (found == read.end()) {
        Read r{E_FAIL, {}};
        ITypeLib* library = nullptr;
        r.hr = LoadRegTypeLib(LIBID_FENNODYNELib, 1, 0, LOCALE_NEUTRAL, &library);
        if (SUCCEEDED(r.hr) && library) {
            r.hr = ReadClass(library, cls, r.members);
            library->Release();
        } else if (SUCCEEDED(r.hr)) {
            r.hr = E_FAIL;
        }
        found = read.emplace(cls, std::move(r)).first;
    }
    out = found->second.members;
    const HRESULT hr = found->second.hr;
    LeaveCriticalSection(&lock);
    return hr;
}

}  // namespace fndreport
