/*
 * Reads JSON text into a tree of JsonValue nodes, looks members up in that tree, and quotes
 * strings for output. ParseJson resets the result and runs one Parser over the text; Document
 * reads a single value, and Value picks the reader by its first character, recursing through
 * Object and Array. The readers share one cursor and one error text, and a false return passes
 * straight up to ParseJson. Find and Path then walk the finished tree without changing it.
 * JsonQuote works apart from the parser, but String can read back the escapes it writes.
 */
#include "json_value.h"

#include <cstdio>
#include <cstdlib>

namespace fndreport {

// Searches in document order, so the first of two members with the same key wins. The pointer
// leads into this object's own vector and is good only while that vector is unchanged.
const JsonValue* JsonValue::Find(const std::string& key) const {
    if (type != Type::Object) return nullptr;
    for (const auto& m : members) {
        if (m.first == key) return &m.second;
    }
    return nullptr;
}

// Each step goes through Find, so an array or a plain value in the middle of the path ends it with
// null. An empty list gives this value itself.
const JsonValue* JsonValue::Path(std::initializer_list<const char*> keys) const {
    const JsonValue* v = this;
    for (const char* k : keys) {
        v = v->Find(k);
        if (!v) return nullptr;
    }
    return v;
}

namespace {

// Nesting deeper than this is not a report.
constexpr int kMaxDepth = 64;

// Every reader starts with i_ on the first character of its construct and, on success, leaves it
// just past the last one. After a failure the cursor and the half-filled value have no further
// use.
class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}

    bool Document(JsonValue& out) {
        Space();
        if (!Value(out, 0)) return false;
        Space();
        if (i_ != s_.size()) return Fail("text after the value");
        return true;
    }
    std::string error;

private:
    bool Fail(const char* why) {
        // Only the first failure is kept. The offset is where the cursor stood then, which for a
        // bad escape is already past the offending character.
        if (error.empty()) error = std::string(why) + " at offset " + std::to_string(i_);
        return false;
    }
    void Space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }
    bool Literal(const char* word) {
        std::size_t n = std::char_traits<char>::length(word);
        // Near the end of the text compare sees fewer than n characters, so a cut-off "tru" is
        // unequal and never read past the end.
        if (s_.compare(i_, n, word) != 0) return Fail("unknown word");
        i_ += n;
        return true;
    }
    bool Value(JsonValue& v, int depth) {
        // Bounds the recursion and so the stack. The outermost value has depth 0, so 65 nested
        // arrays (depths 0 to 64) pass and a value inside the innermost is refused.
        if (depth > kMaxDepth) return Fail("nesting too deep");
        if (i_ >= s_.size()) return Fail("value expected");
        switch (s_[i_]) {
            case '{': return Object(v, depth);
            case '[': return Array(v, depth);
            case '"': v.type = JsonValue::Type::String; return String(v.text);
            case 't': v.type = JsonValue::Type::Bool; v.boolean = true; return Literal("true");
            case 'f': v.type = JsonValue::Type::Bool; v.boolean = false; return Literal("false");
            case 'n': v.type = JsonValue::Type::Null; return Literal("null");
            default: return Number(v);
        }
    }
    bool Object(JsonValue& v, int depth) {
        v.type = JsonValue::Type::Object;
        ++i_;
        Space();
        // The empty object is settled before the loop. After a comma the loop insists on another
        // name, so {"a":1,} fails.
        if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
        for (;;) {
            Space();
            if (i_ >= s_.size() || s_[i_] != '"') return Fail("member name expected");
            std::string key;
            if (!String(key)) return false;
            Space();
            if (i_ >= s_.size() || s_[i_] != ':') return Fail("':' expected");
            ++i_;
            Space();
            // The member is added first and its value parsed in place, which spares copying a
            // subtree. The reference stays good because the recursion grows only vectors inside
            // the new value. Repeated keys are all kept.
            v.members.emplace_back(std::move(key), JsonValue());
            if (!Value(v.members.back().second, depth + 1)) return false;
            Space();
            if (i_ < s_.size() && s_[i_] == ',') {
                ++i_;
                continue;
            }
            if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
            return Fail("',' or '}' expected");
        }
    }
    bool Array(JsonValue& v, int depth) {
        v.type = JsonValue::Type::Array;
        ++i_;
        Space();
        if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
        for (;;) {
            Space();
            // With [1,] the new item meets ']', which falls through to Number and fails with
            // "value expected".
            v.items.emplace_back();
            if (!Value(v.items.back(), depth + 1)) return false;
            Space();
            if (i_ < s_.size() && s_[i_] == ',') {
                ++i_;
                continue;
            }
            if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
            return Fail("',' or ']' expected");
        }
    }
    bool Hex4(unsigned& code) {
        // Checked once for all four digits, so the loop can index without a test of its own.
        if (i_ + 4 > s_.size()) return Fail("short \\u escape");
        code = 0;
        for (int k = 0; k < 4; ++k) {
            char c = s_[i_++];
            code <<= 4;
            if (c >= '0' && c <= '9') code |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') code |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') code |= static_cast<unsigned>(c - 'A' + 10);
            else return Fail("bad \\u escape");
        }
        return true;
    }
    // Picks one to four bytes by the size of the code. For example 0x20AC takes the three-byte
    // branch and becomes E2 82 AC.
    static void Utf8(unsigned code, std::string& out) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    bool String(std::string& out) {
        ++i_;  // the opening quote
        out.clear();
        while (i_ < s_.size()) {
            char c = s_[i_++];
            if (c == '"') return true;
            // Without the cast, bytes of UTF-8 sequences would be negative where char is signed
            // and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last character leaves the loop and is reported as an unterminated
            // string.
            if (i_ >= s_.size()) break;
            char e = s_[i_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned code = 0;
                    if (!Hex4(code)) return false;
                    // A surrogate pair makes one character; a lone surrogate becomes U+FFFD.
                    if (code >= 0xD800 && code < 0xDC00 && s_.compare(i_, 2, "\\u") == 0) {
                        std::size_t back = i_;
                        i_ += 2;
                        unsigned low = 0;
                        if (!Hex4(low)) return false;
                        if (low >= 0xDC00 && low < 0xE000) {
                            // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D <<
                            // 10) + 0x200 = 0x1F600.
                            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                        } else {
                            i_ = back;
                            code = 0xFFFD;
                        }
                    } else if (code >= 0xD800 && code < 0xE000) {
                        code = 0xFFFD;
                    }
                    Utf8(code, out);
                    break;
                }
                default: return Fail("bad escape");
            }
        }
        return Fail("unterminated string");
    }
    // Also receives any character that starts no other value, hence the "value expected" when no
    // digit is found.
    bool Number(JsonValue& v) {
        std::size_t start = i_;
        if (i_ < s_.size() && s_[i_] == '-') ++i_;
        auto digits = [&] {
            std::size_t from = i_;
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
            return i_ > from;
        };
        if (!digits()) return Fail("value expected");
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            if (!digits()) return Fail("digits expected after '.'");
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
            if (!digits()) return Fail("digits expected in the exponent");
        }
        v.type = JsonValue::Type::Number;
        // The copy holds just the characters checked above, so strtod cannot read on into the text
        // that follows.
        v.number = std::strtod(s_.substr(start, i_ - start).c_str(), nullptr);
        return true;
    }

    // A reference, so the text must outlive the parser; ParseJson keeps both within one call.
    const std::string& s_;
    std::size_t i_ = 0;
};

}  // namespace

bool ParseJson(const std::string& text, JsonValue& out, std::string* error) {
    // The readers fill only the fields of their own type and append to the vectors, so leftovers
    // of an earlier parse would otherwise remain.
    out = JsonValue();
    Parser p(text);
    if (p.Document(out)) return true;
    if (error) *error = p.error;
    // Drops the partly built tree, so the caller gets a plain Null value on failure.
    out = JsonValue();
    return false;
}

std::string JsonQuote(const std::string& text) {
    std::string out = "\"";
    // Unsigned, so bytes from 0x80 up fail the control test below and pass through unchanged.
    for (unsigned char ch : text) {
        switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (ch < 0x20 || ch == 0x7F) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", ch);
                    out += buffer;
                } else {
                    out += static_cast<char>(ch);
                }
        }
    }
    return out + "\"";
}

}  // namespace fndreport
