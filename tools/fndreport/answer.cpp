// Answers and the names of the HRESULTs a member may fail with.
#include "answer.h"
#include "backend.h"

#include <cstdio>

namespace fndreport {

// hr stays 0 and kind stays None, so a skipped answer has to be told by its status; hr alone would
// look like success.
Answer Answer::Skip(const std::string& type, const std::string& why) {
    Answer a;
    a.type = type;
    a.status = Status::Skipped;
    a.note = why;
    return a;
}

const char* TypeName(ParamType t) {
    switch (t) {
        case ParamType::Text: return "BSTR";
        case ParamType::Short: return "short";
        case ParamType::Long: return "long";
        case ParamType::Int: return "int";
        case ParamType::Float: return "float";
        case ParamType::Double: return "double";
        case ParamType::Date: return "DATE";
        case ParamType::Bool: return "VARIANT_BOOL";
        case ParamType::Byte: return "byte";
        case ParamType::None:
        case ParamType::Other: break;
    }
    return "void";
}

// The step through uint32_t keeps the result at eight digits where long has 64 bits: -2147467259
// gives 0x80004005, while a direct cast would sign-extend it to sixteen digits and overrun the
// length the buffer holds.
std::string Hex(Hresult hr) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08lX", static_cast<unsigned long>(static_cast<std::uint32_t>(hr)));
    return buffer;
}

// A linear search over the table. A code outside it, 0 included, gives an empty string and not
// null, so the result can go straight into a std::string.
const char* HresultName(Hresult hr) {
    struct Name {
        std::uint32_t hr;
        const char* name;
    };
    static const Name kNames[] = {
        {0x80004001u, "E_NOTIMPL"},
        {0x80004005u, "E_FAIL"},
        {0x80004003u, "E_POINTER"},
        {0x80070057u, "E_INVALIDARG"},
        {0x8007000Eu, "E_OUTOFMEMORY"},
        {0x8000FFFFu, "E_UNEXPECTED"},
        {0x80004002u, "E_NOINTERFACE"},
        {0x80070005u, "E_ACCESSDENIED"},
        {0x80020006u, "DISP_E_UNKNOWNNAME"},
        {0x80020003u, "DISP_E_MEMBERNOTFOUND"},
        {0x80020005u, "DISP_E_TYPEMISMATCH"},
        {0x8002000Eu, "DISP_E_BADPARAMCOUNT"},
        {0x80020004u, "DISP_E_PARAMNOTFOUND"},
        {0x80020009u, "DISP_E_EXCEPTION"},
        {0x8002000Au, "DISP_E_OVERFLOW"},
        {0x80020008u, "DISP_E_BADVARTYPE"},
        {0x80040154u, "REGDB_E_CLASSNOTREG"},
        {0x800401F3u, "CO_E_CLASSSTRING"},
        {0x80040111u, "CLASS_E_CLASSNOTAVAILABLE"},
        {0x8007007Eu, "ERROR_MOD_NOT_FOUND"},
    };
    for (const Name& n : kNames) {
        // Hresult is signed and the table unsigned; the cast compares both as the same 32 bits.
        if (n.hr == static_cast<std::uint32_t>(hr)) return n.name;
    }
    return "";
}

}  // namespace fndreport
