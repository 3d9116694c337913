// A parsed JSON document, as far as the report program reads its own report.json files back:
// the summary, the findings and the comparison of two reports are computed from it. Portable
// C++ (no Windows headers), so the analysis runs in the native tests too.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fndreport {

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;  // String: UTF-8
    std::vector<JsonValue> items;                             // Array
    std::vector<std::pair<std::string, JsonValue>> members;  // Object, in document order

    bool is(Type t) const { return type == t; }
    // The member `key` of an object; null when this is no object or has no such member.
    const JsonValue* Find(const std::string& key) const;
    // Find along a path of keys: Path({"classes", "cpu", "members"}).
    const JsonValue* Path(std::initializer_list<const char*> keys) const;
};

// Parses `text` whole (white space around the value allowed). On failure `error` says where.
bool ParseJson(const std::string& text, JsonValue& out, std::string* error = nullptr);

// A JSON string literal of `text` (UTF-8 kept, control characters escaped).
std::string JsonQuote(const std::string& text);

}  // namespace fndreport
