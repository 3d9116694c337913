#include "sim/fake_resources.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fnd::fake {

namespace {

// A reader of the resource script's tokens: words, numbers, commas and quoted texts.
class ScriptReader {
public:
    explicit ScriptReader(std::string text) : text_(std::move(text)) {}

    void SkipBlanks() {
        for (;;) {
            while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
            if (text_.compare(at_, 2, "//") == 0) {
                while (at_ < text_.size() && text_[at_] != '\n') ++at_;
            } else if (text_.compare(at_, 2, "/*") == 0) {
                const std::size_t end = text_.find("*/", at_ + 2);
                at_ = end == std::string::npos ? text_.size() : end + 2;
            } else {
                return;
            }
        }
    }
    bool AtEnd() {
        SkipBlanks();
        return at_ >= text_.size();
    }
    bool AtQuote() {
        SkipBlanks();
        return at_ < text_.size() && text_[at_] == '"';
    }
    bool Take(char c) {
        SkipBlanks();
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    // A word or number: everything up to a blank, a comma or a quote.
    std::string Word() {
        SkipBlanks();
        const std::size_t start = at_;
        while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) && text_[at_] != ',' &&
               text_[at_] != '"')
            ++at_;
        return text_.substr(start, at_ - start);
    }
    // One quoted part, its escapes resolved; false at a quote that does not end.
    bool Quoted(std::string* out) {
        if (!Take('"')) return false;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') {
                if (at_ < text_.size() && text_[at_] == '"') {
                    *out += '"';
                    ++at_;
                    continue;
                }
                return true;
            }
            if (c == '\\' && at_ < text_.size()) {
                const char e = text_[at_++];
                *out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                continue;
            }
            *out += c;
        }
        return false;
    }

private:
    std::string text_;
    std::size_t at_ = 0;
};

bool IsBlockStart(const std::string& word) { return word == "BEGIN" || word == "{"; }
bool IsBlockEnd(const std::string& word) { return word == "END" || word == "}"; }

}  // namespace

bool FakeResources::LoadStringTable(const std::string& scriptPath) {
    std::ifstream file(scriptPath, std::ios::binary);
    if (!file) return false;
    std::ostringstream content;
    content << file.rdbuf();
    ScriptReader reader(content.str());
    while (!reader.AtEnd()) {
        if (reader.AtQuote()) {  // a quoted text outside a string table (a file name, a value)
            std::string ignored;
            if (!reader.Quoted(&ignored)) return false;
            continue;
        }
        if (reader.Word() != "STRINGTABLE") {
            reader.Take(',');
            continue;
        }
        // Options (LANGUAGE and the like) up to the block.
        std::string word;
        do {
            if (reader.AtEnd()) return false;
            word = reader.Word();
        } while (!IsBlockStart(word));
        for (;;) {
            if (reader.AtEnd()) return false;
            if (reader.AtQuote()) return false;
            const std::string id = reader.Word();
            if (IsBlockEnd(id)) break;
            if (id.empty() || !std::isdigit(static_cast<unsigned char>(id[0]))) return false;
            reader.Take(',');
            std::string text;
            if (!reader.AtQuote()) return false;
            while (reader.AtQuote())
                if (!reader.Quoted(&text)) return false;
            strings[static_cast<std::uint32_t>(std::stoul(id, nullptr, 0))] = text;
        }
    }
    return true;
}

int FakeResources::LoadStringA(std::uint32_t id, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    const auto found = strings.find(id);
    if (found == strings.end()) return 0;
    const std::size_t length = std::min(found->second.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, found->second.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

}  // namespace fnd::fake
