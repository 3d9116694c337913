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

// The members of a coclass's default interface, as its function table (TKIND_INTERFACE of the
// dual interface).
HRESULT ReadMembers(ITypeInfo* coclass, std::vector<MemberInfo>& out) {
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
    return hr;
}

struct Read {
    HRESULT hr;
    std::vector<MemberInfo> members;
};

// Every coclass of the library by its name.
void ReadClasses(ITypeLib* library, std::map<std::string, Read>& out) {
    const UINT count = library->GetTypeInfoCount();
    for (UINT i = 0; i < count; ++i) {
        TYPEKIND kind;
        if (library->GetTypeInfoType(i, &kind) != S_OK || kind != TKIND_COCLASS) continue;
        ITypeInfo* coclass = nullptr;
        if (library->GetTypeInfo(i, &coclass) != S_OK) continue;
        BSTR name = nullptr;
        coclass->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
        const std::string cls = Narrow(name);
        SysFreeString(name);
        if (!out.count(cls)) {
            Read r{S_OK, {}};
            r.hr = ReadMembers(coclass, r.members);
            out.emplace(cls, std::move(r));
        }
        coclass->Release();
    }
}

}  // namespace

// The type library is read once a process, every class at once: the concurrent report's groups
// ask for their classes (sys four times) at the same moment.
HRESULT ClassMembers(const std::string& cls, std::vector<MemberInfo>& out) {
    static CRITICAL_SECTION lock;
    static const bool ready = [] {
        InitializeCriticalSection(&lock);
        return true;
    }();
    static bool loaded = false;
    static HRESULT loadResult = S_OK;
    static std::map<std::string, Read> read;
    (void)ready;
    EnterCriticalSection(&lock);
    if (!loaded) {
        ITypeLib* library = nullptr;
        loadResult = LoadRegTypeLib(LIBID_FENNODYNELib, 1, 0, LOCALE_NEUTRAL, &library);
        if (SUCCEEDED(loadResult) && library) {
            ReadClasses(library, read);
            library->Release();
        } else if (SUCCEEDED(loadResult)) {
            loadResult = E_FAIL;
        }
        loaded = true;
    }
    HRESULT hr = loadResult;
    out.clear();
    if (SUCCEEDED(hr)) {
        auto found = read.find(cls);
        if (found == read.end()) {
            hr = TYPE_E_ELEMENTNOTFOUND;
        } else {
            out = found->second.members;
            hr = found->second.hr;
        }
    }
    LeaveCriticalSection(&lock);
    return hr;
}

}  // namespace fndreport
