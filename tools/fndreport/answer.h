// A member's answer and the arguments of a call as the report holds them. Nothing here is of
// Windows: the same document is built from the component's answers and from a replay's.
#pragma once

#include <cstdint>
#include <string>

namespace fndreport {

// An HRESULT as a number (the report names the well-known ones).
using Hresult = std::int32_t;

enum class Status { Ok, Failed, Skipped };
enum class Kind { None, Text, Integer, Real, Date, Empty };

struct Answer {
    std::string type;  // automation type: BSTR, short, long, float, double, DATE, void
    Status status = Status::Skipped;
    Hresult hr = 0;
    Kind kind = Kind::None;
    bool null = false;     // a null BSTR (no string at all)
    std::string text;      // Text: the string in UTF-8; Date: "YYYY-MM-DD HH:MM:SS"
    long long integer = 0; // Integer
    double real = 0.0;     // Real and Date (the DATE number itself)
    std::string note;      // Skipped: why; Failed: which step failed

    bool ok() const { return status == Status::Ok; }
    static Answer Skip(const std::string& type, const std::string& why);
};

// The automation type of an input argument.
enum class ArgType { Short, Int, Text };

// One input argument of a member call.
struct Arg {
    ArgType type;
    long number;
    std::string text;  // UTF-8
    static Arg Short(int v) { return {ArgType::Short, v, std::string()}; }
    static Arg Int(int v) { return {ArgType::Int, v, std::string()}; }
    static Arg Text(const std::string& utf8) { return {ArgType::Text, 0, utf8}; }
};

// "0x80004005".
std::string Hex(Hresult hr);
// The symbolic name of a well-known HRESULT ("E_NOTIMPL"), or "".
const char* HresultName(Hresult hr);

}  // namespace fndreport
