// tlbcheck.exe <module-or-tlb>: lists the type library.
//
// The type library is loaded with LoadTypeLibEx (REGKIND_NONE), so nothing is registered and a
// module with an embedded library works as well as a .tlb file. The listing has one line for
// the library, one per type info and one per function of each interface (taken from the
// interface's vtable side, so the [out, retval] parameters and the vtable offsets show):
//
//   library NAME {LIBID} MAJOR.MINOR "HELP" typeinfos=N
//   interface NAME {IID} "HELP" KIND FLAGS base=NAME funcs=N vtbl=BYTES
//   NAME 0xID INVKIND MEMBER "HELP" (PARAM, ...) -> VT_RET vtbl=OFFSET
//   coclass NAME {CLSID} "HELP" FLAGS default=NAME
//   functions N
//
// with PARAM = "name VT_TYPE [flags]" (a pointer is the pointed-to type followed by "*"; a
// setter's value parameter is listed without its name).
// Exit 0 when everything could be listed, 1 on a load failure, 2 on bad usage.
#include <windows.h>
#include <oleauto.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Prints the contents of one type library as plain lines that can be compared with an expected
// listing. ListLibrary walks the type infos by index and sends interfaces through ListInterface to
// ListFunctions and coclasses to ListCoclass, while other kinds get a single line. Constant tables
// turn flag words and type numbers into names, and a value missing from them is printed as hex
// instead of being dropped. A type info that fails sets the exit status to 1, and the walk goes on
// with the next one.
struct FlagName {
    unsigned bit;
    const char* name;
};

// The order here is the order of the names in the output, so moving a row changes the listing even
// when the library stays the same.
constexpr FlagName kTypeFlags[] = {
    {TYPEFLAG_FAPPOBJECT, "appobject"},       {TYPEFLAG_FCANCREATE, "cancreate"},
    {TYPEFLAG_FLICENSED, "licensed"},         {TYPEFLAG_FPREDECLID, "predeclid"},
    {TYPEFLAG_FHIDDEN, "hidden"},             {TYPEFLAG_FCONTROL, "control"},
    {TYPEFLAG_FDUAL, "dual"},                 {TYPEFLAG_FNONEXTENSIBLE, "nonextensible"},
    {TYPEFLAG_FOLEAUTOMATION, "oleautomation"}, {TYPEFLAG_FRESTRICTED, "restricted"},
    {TYPEFLAG_FAGGREGATABLE, "aggregatable"}, {TYPEFLAG_FREPLACEABLE, "replaceable"},
    {TYPEFLAG_FDISPATCHABLE, "dispatchable"}, {TYPEFLAG_FREVERSEBIND, "reversebind"},
    {TYPEFLAG_FPROXY, "proxy"},
};

// A return value parameter with both bits set prints as "out,retval", one without any bits as "-".
constexpr FlagName kParamFlags[] = {
    {PARAMFLAG_FIN, "in"},         {PARAMFLAG_FOUT, "out"},         {PARAMFLAG_FLCID, "lcid"},
    {PARAMFLAG_FRETVAL, "retval"}, {PARAMFLAG_FOPT, "optional"},    {PARAMFLAG_FHASDEFAULT, "hasdefault"},
    {PARAMFLAG_FHASCUSTDATA, "hascustdata"},
};

// Describes how a coclass relates to one of its interfaces; ListCoclass puts this text in front of
// the interface name.
constexpr FlagName kImplFlags[] = {
    {IMPLTYPEFLAG_FDEFAULT, "default"},
    {IMPLTYPEFLAG_FSOURCE, "source"},
    {IMPLTYPEFLAG_FRESTRICTED, "restricted"},
    {IMPLTYPEFLAG_FDEFAULTVTABLE, "defaultvtable"},
};

// Matched by equality, unlike FlagName, because type numbers are not bits to be combined.
struct VtName {
    VARTYPE vt;
    const char* name;
};

// TypeText handles user-defined types and pointers before it searches this table, so VT_PTR is
// found here only for a pointer without a target. Arrays print by their own name, without the
// element type.
constexpr VtName kVarTypes[] = {
    {VT_EMPTY, "VT_EMPTY"},     {VT_NULL, "VT_NULL"},     {VT_I2, "VT_I2"},
    {VT_I4, "VT_I4"},           {VT_R4, "VT_R4"},         {VT_R8, "VT_R8"},
    {VT_CY, "VT_CY"},           {VT_DATE, "VT_DATE"},     {VT_BSTR, "VT_BSTR"},
    {VT_DISPATCH, "VT_DISPATCH"}, {VT_ERROR, "VT_ERROR"}, {VT_BOOL, "VT_BOOL"},
    {VT_VARIANT, "VT_VARIANT"}, {VT_UNKNOWN, "VT_UNKNOWN"}, {VT_DECIMAL, "VT_DECIMAL"},
    {VT_I1, "VT_I1"},           {VT_UI1, "VT_UI1"},       {VT_UI2, "VT_UI2"},
    {VT_UI4, "VT_UI4"},         {VT_I8, "VT_I8"},         {VT_UI8, "VT_UI8"},
    {VT_INT, "VT_INT"},         {VT_UINT, "VT_UINT"},     {VT_VOID, "VT_VOID"},
    {VT_HRESULT, "VT_HRESULT"}, {VT_PTR, "VT_PTR"},       {VT_SAFEARRAY, "VT_SAFEARRAY"},
    {VT_CARRAY, "VT_CARRAY"},   {VT_USERDEFINED, "VT_USERDEFINED"}, {VT_LPSTR, "VT_LPSTR"},
    {VT_LPWSTR, "VT_LPWSTR"},
};

// Indexed by INVOKEKIND, whose values are the single bits 1, 2, 4 and 8; the gaps between them
// hold "?".
constexpr const char* kInvokeKinds[] = {"?", "method", "propget", "?", "propput", "?", "?", "?", "propputref"};

// Names the known bits in table order and adds the remainder as hex. With kTypeFlags, 0x1040 gives
// "dual,dispatchable", 0x8040 gives "dual,0x8000" and 0 gives "-".
std::string Flags(unsigned value, const FlagName* table, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        if (value & table[i].bit) {
            if (!text.empty()) text += ',';
            text += table[i].name;
            // Cleared so that only bits without a name are left for the hex part.
            value &= ~table[i].bit;
        }
    }
    if (value) {
        char rest[16];
        std::snprintf(rest, sizeof rest, "0x%x", value);
        if (!text.empty()) text += ',';
        text += rest;
    }
    return text.empty() ? "-" : text;
}

// Takes the row count from the array type, so adding a row to a table needs no change at the
// calls.
template <size_t N>
std::string Flags(unsigned value, const FlagName (&table)[N]) {
    return Flags(value, table, N);
}

// Converts to UTF-8, reading up to the first null. The first call returns the size with the
// terminator included, so 1 means an empty text and 0 a failure; both give "".
std::string Narrow(const wchar_t* text) {
    if (!text) return "";
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return "";
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], size, nullptr, nullptr);
    // Drops the terminator that the conversion wrote into the string.
    out.resize(static_cast<size_t>(size - 1));
    return out;
}

std::string GuidText(const GUID& guid) {
    // The text has 38 characters, 36 for digits and hyphens and 2 for the braces, so the
    // terminator fits as well.
    char text[40];
    std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

// Needs info because a reference to a user-defined type has meaning only relative to the type info
// it came from. Pointers are resolved by recursion, one "*" per level: a pointer to a pointer to
// VT_I2 becomes "VT_I2**".
std::string TypeText(ITypeInfo* info, const TYPEDESC& type) {
    if (type.vt == VT_PTR && type.lptdesc) return TypeText(info, *type.lptdesc) + "*";
    if (type.vt == VT_USERDEFINED) {
        ITypeInfo* ref = nullptr;
        // Stays in place when the reference or its name cannot be read, so the parameter still
        // gets a type text.
        std::string name = "VT_USERDEFINED(?)";
        if (SUCCEEDED(info->GetRefTypeInfo(type.hreftype, &ref))) {
            BSTR refName = nullptr;
            if (SUCCEEDED(ref->GetDocumentation(MEMBERID_NIL, &refName, nullptr, nullptr, nullptr))) {
                name = "VT_USERDEFINED(" + Narrow(refName) + ")";
                SysFreeString(refName);
            }
            ref->Release();
        }
        return name;
    }
    for (const VtName& entry : kVarTypes) {
        if (entry.vt == type.vt) return entry.name;
    }
    char text[16];
    std::snprintf(text, sizeof text, "VT_0x%x", type.vt);
    return text;
}

// Name and help string of a type info or one of its members.
void Documentation(ITypeInfo* info, MEMBERID id, std::string* name, std::string* help) {
    // When the call fails, both output strings are left as they were; the callers here pass empty
    // ones.
    BSTR n = nullptr;
    BSTR h = nullptr;
    if (SUCCEEDED(info->GetDocumentation(id, &n, &h, nullptr, nullptr))) {
        *name = Narrow(n);
        *help = Narrow(h);
        SysFreeString(n);
        SysFreeString(h);
    }
}

// Gives "?" both for a reference that cannot be resolved and for a type without a name.
std::string RefName(ITypeInfo* info, HREFTYPE ref) {
    ITypeInfo* other = nullptr;
    if (FAILED(info->GetRefTypeInfo(ref, &other))) return "?";
    std::string name;
    std::string help;
    Documentation(other, MEMBERID_NIL, &name, &help);
    other->Release();
    return name.empty() ? "?" : name;
}

// One line per function of the interface's vtable side. Returns the number listed, -1 on failure.
int ListFunctions(ITypeInfo* info, const std::string& owner) {
    TYPEATTR* attr = nullptr;
    if (FAILED(info->GetTypeAttr(&attr))) return -1;
    // Copied because attr must not be used after ReleaseTypeAttr.
    const int count = attr->cFuncs;
    info->ReleaseTypeAttr(attr);

    for (int i = 0; i < count; ++i) {
        FUNCDESC* func = nullptr;
        if (FAILED(info->GetFuncDesc(static_cast<UINT>(i), &func))) {
            std::printf("%s function %d: GetFuncDesc failed\n", owner.c_str(), i);
            // Lines already printed for earlier functions stay in the output, but the caller does
            // not add them to the total.
            return -1;
        }
        // Slot 0 receives the function's own name and parameter p is at p + 1, so there is room
        // for 31 parameter names. got tells how many slots were filled.
        BSTR names[32] = {};
        UINT got = 0;
        info->GetNames(func->memid, names, 32, &got);
        std::string name;
        std::string help;
        Documentation(info, func->memid, &name, &help);

        const unsigned kind = static_cast<unsigned>(func->invkind);
        std::string line = owner;
        char id[16];
        std::snprintf(id, sizeof id, " 0x%02lX ", static_cast<unsigned long>(func->memid));
        line += id;
        // The bounds check keeps a kind beyond the table from reading past its end.
        line += kind < sizeof kInvokeKinds / sizeof kInvokeKinds[0] ? kInvokeKinds[kind] : "?";
        line += ' ' + name + " \"" + help + "\" (";
        for (int p = 0; p < func->cParams; ++p) {
            const ELEMDESC& param = func->lprgelemdescParam[p];
            // GetNames answers by DISPID, so a setter gets its getter's names: those of the leading
            // (index) parameters are the same, the value's is not available and is left out.
            const bool setterValue = func->invkind != INVOKE_FUNC && func->invkind != INVOKE_PROPERTYGET &&
                                     p == func->cParams - 1;
            if (p) line += ", ";
            // A parameter for which GetNames gave no name prints as "?".
            if (!setterValue) line += (static_cast<UINT>(p + 1) < got ? Narrow(names[p + 1]) : std::string("?")) + ' ';
            line += TypeText(info, param.tdesc) + " [" + Flags(param.paramdesc.wParamFlags, kParamFlags) + ']';
        }
        line += ") -> " + TypeText(info, func->elemdescFunc.tdesc);
        char tail[64];
        // Functions are expected to be pure virtual and stdcall, so only a departure from that
        // adds words to the line.
        std::snprintf(tail, sizeof tail, " vtbl=%d%s%s", func->oVft,
                      func->funckind == FUNC_PUREVIRTUAL ? "" : " not-purevirtual",
                      func->callconv == CC_STDCALL ? "" : " not-stdcall");
        line += tail;
        if (func->cParamsOpt) line += " optional-params";
        std::printf("%s\n", line.c_str());
        // The caller owns the strings that GetNames returned, so each filled slot is freed once
        // the line is out.
        for (UINT k = 0; k < got; ++k) SysFreeString(names[k]);
        info->ReleaseFuncDesc(func);
    }
    return count;
}

// Also supplies the first word of the line for kinds that ListLibrary does not expand, such as
// enum or alias.
const char* KindName(TYPEKIND kind) {
    switch (kind) {
        case TKIND_ENUM: return "enum";
        case TKIND_RECORD: return "record";
        case TKIND_MODULE: return "module";
        case TKIND_INTERFACE: return "interface";
        case TKIND_DISPATCH: return "dispatch";
        case TKIND_COCLASS: return "coclass";
        case TKIND_ALIAS: return "alias";
        case TKIND_UNION: return "union";
        default: return "?";
    }
}

// Takes the IID and kind from the type info as the library lists it, but the flags, base, function
// count and table size from the vtable side when there is one. A dispatch interface without a
// vtable side is listed from its own data. Returns the number of functions, or -1 on failure.
int ListInterface(ITypeInfo* dispatch, const std::string& name, const std::string& help, const TYPEATTR& dispAttr) {
    // A dual interface is stored as its dispatch side; the vtable side is the reference -1.
    ITypeInfo* info = dispatch;
    // The caller keeps its own reference. This extra one means info holds exactly one reference on
    // either path, so the later Release fits both.
    info->AddRef();
    if (dispAttr.typekind == TKIND_DISPATCH) {
        HREFTYPE ref = 0;
        ITypeInfo* vtable = nullptr;
        if (SUCCEEDED(dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref)) &&
            SUCCEEDED(dispatch->GetRefTypeInfo(ref, &vtable))) {
            // Gives up the extra reference on the dispatch side; info then takes over the one that
            // came with vtable.
            info->Release();
            info = vtable;
        }
    }
    TYPEATTR* attr = nullptr;
    if (FAILED(info->GetTypeAttr(&attr))) {
        info->Release();
        return -1;
    }
    std::string base = "-";
    // Without a base, as for IUnknown itself, the text stays "-"; a base that cannot be resolved
    // shows as "?".
    if (attr->cImplTypes > 0) {
        HREFTYPE ref = 0;
        if (SUCCEEDED(info->GetRefTypeOfImplType(0, &ref))) base = RefName(info, ref);
    }
    // The flags are the vtable side's: Wine's dispatch side of a dual interface does not repeat
    // oleautomation, although the library stores it.
    std::printf("interface %s %s \"%s\" %s %s base=%s funcs=%d vtbl=%d\n", name.c_str(), GuidText(dispAttr.guid).c_str(),
                help.c_str(), KindName(dispAttr.typekind), Flags(attr->wTypeFlags, kTypeFlags).c_str(), base.c_str(),
                attr->cFuncs, attr->cbSizeVft);
    // ListFunctions fetches the attributes again for itself, so these can go before the call.
    info->ReleaseTypeAttr(attr);
    int count = ListFunctions(info, name);
    info->Release();
    return count;
}

// Adds one entry per implemented interface, in library order. With the default flag alone it reads
// "default=NAME", for a default event interface "default,source=NAME".
void ListCoclass(ITypeInfo* info, const std::string& name, const std::string& help, const TYPEATTR& attr) {
    std::string line = "coclass " + name + ' ' + GuidText(attr.guid) + " \"" + help + "\" " +
                       Flags(attr.wTypeFlags, kTypeFlags);
    for (UINT i = 0; i < attr.cImplTypes; ++i) {
        HREFTYPE ref = 0;
        INT flags = 0;
        // An interface that cannot be read is left out of the line, without any effect on the exit
        // status.
        if (FAILED(info->GetRefTypeOfImplType(i, &ref)) || FAILED(info->GetImplTypeFlags(i, &flags))) continue;
        std::string implFlags = Flags(static_cast<unsigned>(flags), kImplFlags);
        // Flags gives "-" for no bits, which is replaced so that a plain interface reads
        // "implements=NAME".
        line += ' ' + (implFlags == "-" ? std::string("implements") : implFlags) + '=' + RefName(info, ref);
    }
    std::printf("%s\n", line.c_str());
}

int ListLibrary(const wchar_t* path) {
    ITypeLib* library = nullptr;
    HRESULT hr = LoadTypeLibEx(path, REGKIND_NONE, &library);
    if (FAILED(hr)) {
        std::printf("LoadTypeLibEx failed: 0x%08lX\n", static_cast<unsigned long>(hr));
        return 1;
    }
    // Once set to 1 it is not reset, so a single failure decides the exit code even if everything
    // after it can be listed.
    int status = 0;
    std::string libName;
    std::string libHelp;
    BSTR n = nullptr;
    BSTR h = nullptr;
    // Index -1 stands for the library itself rather than one of its type infos.
    if (SUCCEEDED(library->GetDocumentation(-1, &n, &h, nullptr, nullptr))) {
        libName = Narrow(n);
        libHelp = Narrow(h);
        SysFreeString(n);
        SysFreeString(h);
    }
    TLIBATTR* libAttr = nullptr;
    const UINT count = library->GetTypeInfoCount();
    if (SUCCEEDED(library->GetLibAttr(&libAttr))) {
        std::printf("library %s %s %u.%u \"%s\" typeinfos=%u\n", libName.c_str(), GuidText(libAttr->guid).c_str(),
                    libAttr->wMajorVerNum, libAttr->wMinorVerNum, libHelp.c_str(), count);
        library->ReleaseTLibAttr(libAttr);
    } else {
        std::printf("library %s: GetLibAttr failed\n", libName.c_str());
        // A missing header does not end the listing; the type infos below are still tried.
        status = 1;
    }

    // Sums only the interfaces that were listed completely, as ListInterface returns -1 for the
    // others.
    int functions = 0;
    for (UINT i = 0; i < count; ++i) {
        ITypeInfo* info = nullptr;
        if (FAILED(library->GetTypeInfo(i, &info))) {
            std::printf("typeinfo %u: GetTypeInfo failed\n", i);
            status = 1;
            continue;
        }
        std::string name;
        std::string help;
        Documentation(info, MEMBERID_NIL, &name, &help);
        TYPEATTR* attr = nullptr;
        if (FAILED(info->GetTypeAttr(&attr))) {
            std::printf("typeinfo %u %s: GetTypeAttr failed\n", i, name.c_str());
            status = 1;
        } else {
            if (attr->typekind == TKIND_DISPATCH || attr->typekind == TKIND_INTERFACE) {
                // The attributes are passed by reference, so they are released only after the
                // listing calls are done.
                int listed = ListInterface(info, name, help, *attr);
                if (listed < 0) {
                    std::printf("interface %s: listing failed\n", name.c_str());
                    status = 1;
                } else {
                    functions += listed;
                }
            } else if (attr->typekind == TKIND_COCLASS) {
                ListCoclass(info, name, help, *attr);
            } else {
                std::printf("%s %s \"%s\"\n", KindName(attr->typekind), name.c_str(), help.c_str());
            }
            info->ReleaseTypeAttr(attr);
        }
        info->Release();
    }
    std::printf("functions %d\n", functions);
    library->Release();
    return status;
}

}  // namespace

int main() {
    // Wide arguments, so any path works; plain "\n" line ends for the comparison.
    int argc = 0;
    // The first entry is the program itself, so a single argument means argc == 2.
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // Has to come before the first output, because text mode would write each "\n" as "\r\n".
    _setmode(_fileno(stdout), _O_BINARY);
    int status = 2;
    if (argv && argc == 2) {
        // Surrounds all use of the library: ListLibrary releases its interfaces before it returns,
        // and so before CoUninitialize.
        CoInitialize(nullptr);
        status = ListLibrary(argv[1]);
        CoUninitialize();
    } else {
        std::fprintf(stderr, "usage: tlbcheck.exe <module-or-tlb>\n");
    }
    std::fflush(stdout);
    // The argument array and its strings are one block, so one call frees them; LocalFree ignores
    // a null pointer.
    LocalFree(argv);
    return status;
}
