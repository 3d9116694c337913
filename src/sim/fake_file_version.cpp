#include "sim/fake_file_version.h"

#include <cstring>

namespace fnd::fake {

namespace {

std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::size_t Align4(std::size_t n) { return (n + 3) & ~static_cast<std::size_t>(3); }
char16_t Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// One node of a 32-bit version block: wLength, wValueLength, wType, the key, the value and
// the children, each start aligned to four bytes.
struct Node {
    std::size_t offset = 0;
    std::size_t end = 0;  // offset + wLength
    std::uint16_t valueLength = 0;
    std::uint16_t type = 0;  // 1 text, 0 binary
    std::u16string key;
    std::size_t value = 0;
    std::size_t children = 0;
};

// False when the node does not fit inside [offset, limit).
bool ReadNode(const std::uint8_t* block, std::size_t offset, std::size_t limit, Node* node) {
    if (offset + 6 > limit) return false;
    const std::uint16_t length = Word(block + offset);
    if (length < 6 || offset + length > limit) return false;
    node->offset = offset;
    node->end = offset + length;
    node->valueLength = Word(block + offset + 2);
    node->type = Word(block + offset + 4);
    node->key.clear();
    std::size_t p = offset + 6;
    for (;; p += 2) {
        if (p + 2 > node->end) return false;
        const char16_t c = Word(block + p);
        if (!c) break;
        node->key += c;
    }
    node->value = Align4(p + 2);
    const std::size_t valueBytes = node->type == 1 ? node->valueLength * 2u : node->valueLength;
    if (node->value + valueBytes > node->end) {
        // Some writers count a text value in bytes: keep what lies inside the node.
        node->valueLength = static_cast<std::uint16_t>(node->end > node->value
                                                           ? (node->end - node->value) / (node->type == 1 ? 2 : 1)
                                                           : 0);
    }
    node->children = Align4(node->value + (node->type == 1 ? node->valueLength * 2u : node->valueLength));
    return true;
}

bool SameKey(const std::u16string& key, const std::string& part) {
    if (key.size() != part.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (Fold(key[i]) != Fold(static_cast<char16_t>(static_cast<unsigned char>(part[i])))) return false;
    return true;
}

void PutWord(std::vector<std::uint8_t>& out, std::uint16_t w) {
    out.push_back(static_cast<std::uint8_t>(w));
    out.push_back(static_cast<std::uint8_t>(w >> 8));
}
void Pad4(std::vector<std::uint8_t>& out) {
    while (out.size() % 4) out.push_back(0);
}

std::vector<std::uint8_t> MakeNode(const std::u16string& key, std::uint16_t type, std::uint16_t valueLength,
                                   const std::vector<std::uint8_t>& value,
                                   const std::vector<std::vector<std::uint8_t>>& children) {
    std::vector<std::uint8_t> out;
    PutWord(out, 0);
    PutWord(out, valueLength);
    PutWord(out, type);
    for (char16_t c : key) PutWord(out, c);
    PutWord(out, 0);
    Pad4(out);
    out.insert(out.end(), value.begin(), value.end());
    for (const auto& child : children) {
        Pad4(out);
        out.insert(out.end(), child.begin(), child.end());
    }
    out[0] = static_cast<std::uint8_t>(out.size());
    out[1] = static_cast<std::uint8_t>(out.size() >> 8);
    return out;
}

std::u16string Wide(const char* ascii) {
    std::u16string out;
    for (; *ascii; ++ascii) out += static_cast<char16_t>(*ascii);
    return out;
}

}  // namespace

std::string FakeFileVersionInfo::Key(const std::string& name) {
    std::string key = name;
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return key;
}

void FakeFileVersionInfo::SetBlock(const std::string& fileName, std::vector<std::uint8_t> block) {
    blocks_[Key(fileName)] = std::move(block);
}

void FakeFileVersionInfo::RemoveBlock(const std::string& fileName) { blocks_.erase(Key(fileName)); }

std::uint32_t FakeFileVersionInfo::GetFileVersionInfoSizeA(const char* fileName) {
    sizeQueries.push_back(fileName ? fileName : "");
    auto it = blocks_.find(Key(fileName ? fileName : ""));
    return it == blocks_.end() ? 0 : static_cast<std::uint32_t>(it->second.size());
}

bool FakeFileVersionInfo::GetFileVersionInfoA(const char* fileName, std::uint32_t size, void* block) {
    auto it = blocks_.find(Key(fileName ? fileName : ""));
    if (infoFails || it == blocks_.end() || !block) return false;
    const std::size_t n = size < it->second.size() ? size : it->second.size();
    std::memcpy(block, it->second.data(), n);
    return true;
}

bool FakeFileVersionInfo::VerQueryValueA(void* block, const char* subBlock, void** value, std::uint32_t* length) {
    *value = nullptr;
    *length = 0;
    queries.push_back(subBlock ? subBlock : "");
    if (!block || !subBlock) return false;
    auto* bytes = static_cast<std::uint8_t*>(block);
    Node node;
    if (!ReadNode(bytes, 0, Word(bytes), &node)) return false;

    std::string path = subBlock;
    std::size_t at = 0;
    while (at < path.size()) {
        while (at < path.size() && path[at] == '\\') ++at;
        if (at >= path.size()) break;
        std::size_t stop = path.find('\\', at);
        if (stop == std::string::npos) stop = path.size();
        const std::string part = path.substr(at, stop - at);
        at = stop;
        bool found = false;
        Node child;
        for (std::size_t c = node.children; c + 6 <= node.end; c = Align4(child.end)) {
            if (!ReadNode(bytes, c, node.end, &child)) break;
            if (SameKey(child.key, part)) {
                found = true;
                break;
            }
        }
        if (!found) return false;
        node = child;
    }

    if (node.type == 1 && node.offset != 0) {
        std::u16string wide;
        for (std::uint16_t i = 0; i < node.valueLength; ++i) wide += static_cast<char16_t>(Word(bytes + node.value + 2 * i));
        // Each unit is converted, the terminator among them, as version.dll does.
        std::string ansi;
        for (char16_t c : wide) ansi += c ? text_.WideToAnsi(std::u16string(1, c)) : std::string(1, '\0');
        *length = static_cast<std::uint32_t>(ansi.size());
        converted_.push_back(ansi + '\0');
        *value = converted_.back().data();
        return true;
    }
    *value = bytes + node.value;
    *length = node.valueLength;
    return true;
}

std::uint16_t FakeFileVersionInfo::GetUserDefaultLangID() {
    ++languageCalls;
    return userLanguage;
}

std::vector<std::uint8_t> BuildVersionBlock(const std::vector<VersionTable>& tables,
                                            const std::vector<std::pair<std::uint16_t, std::uint16_t>>& translations,
                                            bool withTranslation) {
    std::vector<std::uint8_t> fixed;
    const std::uint32_t fields[13] = {0xFEEF04BDu, 0x00010000u, 0x00010002u, 0x00030004u, 0x00010002u,
                                      0x00030004u, 0x3Fu,        0,           0x40004u,    1,
                                      0,           0,            0};
    for (std::uint32_t f : fields) {
        PutWord(fixed, static_cast<std::uint16_t>(f));
        PutWord(fixed, static_cast<std::uint16_t>(f >> 16));
    }

    std::vector<std::vector<std::uint8_t>> tableNodes;
    for (const VersionTable& table : tables) {
        std::vector<std::vector<std::uint8_t>> strings;
        for (const auto& [name, text] : table.strings) {
            std::u16string wide = Utf8ToUtf16(text);
            std::vector<std::uint8_t> value;
            for (char16_t c : wide) PutWord(value, c);
            PutWord(value, 0);
            strings.push_back(MakeNode(Utf8ToUtf16(name), 1, static_cast<std::uint16_t>(wide.size() + 1), value, {}));
        }
        tableNodes.push_back(MakeNode(Utf8ToUtf16(table.key), 1, 0, {}, strings));
    }
    std::vector<std::vector<std::uint8_t>> top;
    top.push_back(MakeNode(Wide("StringFileInfo"), 1, 0, {}, tableNodes));
    if (withTranslation) {
        std::vector<std::uint8_t> entries;
        for (const auto& [language, codePage] : translations) {
            PutWord(entries, language);
            PutWord(entries, codePage);
        }
        auto translation = MakeNode(Wide("Translation"), 0, static_cast<std::uint16_t>(entries.size()), entries, {});
        top.push_back(MakeNode(Wide("VarFileInfo"), 1, 0, {}, {translation}));
    }
    return MakeNode(Wide("VS_VERSION_INFO"), 0, static_cast<std::uint16_t>(fixed.size()), fixed, top);
}

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::uint32_t code = 0xFFFD;
        std::size_t n = 1;
        if (c < 0x80) {
            code = c;
        } else if ((c & 0xE0) == 0xC0) {
            n = 2;
        } else if ((c & 0xF0) == 0xE0) {
            n = 3;
        } else if ((c & 0xF8) == 0xF0) {
            n = 4;
        }
        if (n > 1) {
            if (i + n > text.size()) {
                n = 1;
            } else {
                code = c & (0x7F >> n);
                for (std::size_t k = 1; k < n; ++k) {
                    const unsigned char d = static_cast<unsigned char>(text[i + k]);
                    if ((d & 0xC0) != 0x80) {
                        code = 0xFFFD;
                        n = k;
                        break;
                    }
                    code = (code << 6) | (d & 0x3F);
                }
            }
        }
        i += n;
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

}  // namespace fnd::fake
