/*
 * Keeps a registry as a tree of keys under six predefined roots and serves it through Win32-style
 * calls and direct helpers. Locate turns a text path into a root and components, then Resolve
 * walks the tree or Create extends it, matching names without regard to ASCII case. Open handles
 * store paths, not key pointers, so each use walks the tree again and notices a deleted key.
 * Import feeds joined lines of .reg text to ImportLine, which carries the current key from line to
 * line. Denied paths affect only RegOpenKeyExA.
 */
#include "sim/fake_registry.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fnd::fake {

namespace {

constexpr long kErrorBadPathname = 161;
// Answered when a handle is still open but its path no longer leads to a key.
constexpr long kErrorKeyDeleted = 1018;

struct RootName {
    const char* name;
    platform::Handle root;
};

// Each long name stands before its short form, because RootLongName returns the first entry that
// matches a root.
constexpr RootName kRootNames[] = {
    {"HKEY_CLASSES_ROOT", platform::kHkeyClassesRoot},   {"HKCR", platform::kHkeyClassesRoot},
    {"HKEY_CURRENT_USER", platform::kHkeyCurrentUser},   {"HKCU", platform::kHkeyCurrentUser},
    {"HKEY_LOCAL_MACHINE", platform::kHkeyLocalMachine}, {"HKLM", platform::kHkeyLocalMachine},
    {"HKEY_USERS", platform::kHkeyUsers},                {"HKU", platform::kHkeyUsers},
    {"HKEY_CURRENT_CONFIG", platform::kHkeyCurrentConfig}, {"HKCC", platform::kHkeyCurrentConfig},
    {"HKEY_DYN_DATA", platform::kHkeyDynData},           {"HKDD", platform::kHkeyDynData},
};

// Only ASCII letters change, so the result does not depend on the locale and bytes above 0x7F must
// match exactly.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

const char* RootLongName(platform::Handle root) {
    for (const RootName& r : kRootNames)
        if (r.root == root) return r.name;
    return "?";
}

// This is a range test, so a value between the roots can pass without having a key. KeyOf and
// RegOpenKeyExA therefore also look in roots_.
bool IsPredefined(platform::Handle h) { return h >= platform::kHkeyClassesRoot && h <= platform::kHkeyDynData; }

// Splits a subkey path at backslashes; a trailing backslash is allowed, empty components are not.
bool SplitSubkey(const std::string& subkey, std::vector<std::string>* parts) {
    parts->clear();
    if (subkey.empty()) return true;
    // A leading backslash would make the first component empty.
    if (subkey[0] == '\\') return false;
    std::string part;
    for (std::size_t i = 0; i < subkey.size(); ++i) {
        if (subkey[i] == '\\') {
            if (part.empty()) return false;
            parts->push_back(part);
            part.clear();
        } else {
            part += subkey[i];
        }
    }
    // The last component has no backslash after it and is added here. For "Software\Fnd\" the part
    // is already empty, so the result is just the two components.
    if (!part.empty()) parts->push_back(part);
    return true;
}

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A quoted text starting at s[*pos] == '"'; *pos ends after the closing quote.
bool ParseQuoted(const std::string& s, std::size_t* pos, std::string* out) {
    // Without a closing quote the result is false and *pos stays where it was, though *out already
    // holds the text read so far.
    out->clear();
    std::size_t i = *pos + 1;
    while (i < s.size()) {
        char c = s[i];
        if (c == '"') {
            *pos = i + 1;
            return true;
        }
        // A backslash that is the very last character has nothing to escape and is copied like any
        // other character.
        if (c == '\\' && i + 1 < s.size()) {
            const char n = s[i + 1];
            switch (n) {
                case '\\': *out += '\\'; break;
                case '"': *out += '"'; break;
                case 'n': *out += '\n'; break;
                case 'r': *out += '\r'; break;
                case '0': *out += '\0'; break;
                default:  // not an escape: both characters stay
                    *out += '\\';
                    *out += n;
            }
            i += 2;
            continue;
        }
        *out += c;
        ++i;
    }
    return false;
}

bool ParseHexBytes(const std::string& text, std::vector<std::uint8_t>* out) {
    out->clear();
    std::string t = Trim(text);
    // No bytes at all is valid: "hex:" stores a value with empty data.
    if (t.empty()) return true;
    std::size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
        std::size_t start = i;
        int value = 0;
        while (i < t.size() && HexDigit(t[i]) >= 0) value = value * 16 + HexDigit(t[i++]);
        const std::size_t digits = i - start;
        // Each item has one or two digits, so "01,2,ff," gives 01 02 FF, while "01 02" fails below
        // because a comma must separate items.
        if (digits == 0 || digits > 2) return false;
        out->push_back(static_cast<std::uint8_t>(value));
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
        if (i == t.size()) break;
        if (t[i] != ',') return false;
        ++i;
        // A trailing comma ends the list.
        std::size_t rest = i;
        while (rest < t.size() && (t[rest] == ' ' || t[rest] == '\t')) ++rest;
        if (rest == t.size()) break;
    }
    return true;
}

// UTF-16LE text (the 5.00 format's hex(1), hex(2) and hex(7)) narrowed to 8-bit text.
std::vector<std::uint8_t> Narrow(const std::vector<std::uint8_t>& wide) {
    std::vector<std::uint8_t> out;
    // Two bytes make one unit, and an odd last byte is dropped. The bytes 41 00 AC 20 give "A?",
    // since 0x20AC does not fit in 8 bits, and a two-byte terminator becomes a single zero.
    for (std::size_t i = 0; i + 1 < wide.size(); i += 2) {
        const unsigned unit = wide[i] | (wide[i + 1] << 8);
        out.push_back(unit < 0x100 ? static_cast<std::uint8_t>(unit) : static_cast<std::uint8_t>('?'));
    }
    return out;
}

}  // namespace

// The pointer leads into the key's own list, so adding or erasing a value can leave it dangling.
// An empty name finds the default value.
FakeRegistry::Value* FakeRegistry::Key::Find(const std::string& valueName) {
    for (Value& v : values)
        if (SameIgnoringCase(v.name, valueName)) return &v;
    return nullptr;
}

FakeRegistry::FakeRegistry() {
    for (platform::Handle root : {platform::kHkeyClassesRoot, platform::kHkeyCurrentUser, platform::kHkeyLocalMachine,
                                  platform::kHkeyUsers, platform::kHkeyCurrentConfig, platform::kHkeyDynData}) {
        roots_[root] = std::make_unique<Key>();
        roots_[root]->name = RootLongName(root);
    }
}

FakeRegistry::~FakeRegistry() = default;

// Only parses: success does not mean that the key exists. "hklm\Software\Fnd" gives the local
// machine root and two components, and a root name alone gives none. The root may be written in
// its long or short form, in any case.
bool FakeRegistry::Locate(const std::string& path, Location* where) const {
    const std::size_t slash = path.find('\\');
    const std::string rootName = Upper(path.substr(0, slash));
    where->root = 0;
    for (const RootName& r : kRootNames)
        if (rootName == r.name) where->root = r.root;
    if (!where->root) return false;
    return SplitSubkey(slash == std::string::npos ? std::string() : path.substr(slash + 1), &where->components);
}

// Subkeys are stored under their upper-case names, so each component is converted before the
// lookup. No components gives the root itself, and the first absent component gives null.
FakeRegistry::Key* FakeRegistry::Resolve(const Location& where) const {
    auto root = roots_.find(where.root);
    if (root == roots_.end()) return nullptr;
    Key* key = root->second.get();
    for (const std::string& part : where.components) {
        auto next = key->subkeys.find(Upper(part));
        if (next == key->subkeys.end()) return nullptr;
        key = next->second.get();
    }
    return key;
}

// Adds whatever part of the path is absent and leaves existing keys alone, including the spelling
// they were first created with.
FakeRegistry::Key* FakeRegistry::Create(const Location& where) {
    auto root = roots_.find(where.root);
    if (root == roots_.end()) return nullptr;
    Key* key = root->second.get();
    for (const std::string& part : where.components) {
        // Indexing inserts an empty pointer for a new name, which the next lines must fill,
        // because Resolve follows every stored pointer without checking it.
        std::unique_ptr<Key>& next = key->subkeys[Upper(part)];
        if (!next) {
            next = std::make_unique<Key>();
            next->name = part;
        }
        key = next.get();
    }
    return key;
}

// The long root name is always used, so a path given with HKLM and one given with
// HKEY_LOCAL_MACHINE describe the same way. Deny and RegOpenKeyExA rely on this when they compare
// paths.
std::string FakeRegistry::Describe(const Location& where) const {
    std::string s = RootLongName(where.root);
    for (const std::string& part : where.components) s += "\\" + part;
    return s;
}

void FakeRegistry::CreateKey(const std::string& path) {
    Location where;
    if (Locate(path, &where)) Create(where);
}

// Creates the key when needed; a path that cannot be parsed is ignored without a report.
void FakeRegistry::SetValue(const std::string& path, const std::string& name, std::uint32_t type,
                            const std::vector<std::uint8_t>& data) {
    Location where;
    if (!Locate(path, &where)) return;
    Key* key = Create(where);
    if (!key) return;
    // An existing value is replaced in place, so it keeps its position in the enumeration and its
    // first spelling.
    if (Value* v = key->Find(name)) {
        v->type = type;
        v->data = data;
        return;
    }
    key->values.push_back(Value{name, type, data});
}

void FakeRegistry::SetString(const std::string& path, const std::string& name, const std::string& text) {
    std::vector<std::uint8_t> data(text.begin(), text.end());
    // The terminator is part of the stored data, so "abc" takes 4 bytes and queries report that
    // size.
    data.push_back(0);
    SetValue(path, name, platform::kRegSz, data);
}

void FakeRegistry::SetDword(const std::string& path, const std::string& name, std::uint32_t value) {
    // The lowest byte comes first: 0x12345678 is stored as 78 56 34 12.
    SetValue(path, name, platform::kRegDword,
             {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
              static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
}

// A root cannot be deleted. Erasing the entry from its parent destroys the whole subtree, and
// handles open below it then answer kErrorKeyDeleted until the path exists again.
bool FakeRegistry::DeleteKey(const std::string& path) {
    Location where;
    if (!Locate(path, &where) || where.components.empty()) return false;
    Location parent = where;
    parent.components.pop_back();
    Key* key = Resolve(parent);
    return key && key->subkeys.erase(Upper(where.components.back())) > 0;
}

bool FakeRegistry::DeleteValue(const std::string& path, const std::string& name) {
    Location where;
    if (!Locate(path, &where)) return false;
    Key* key = Resolve(where);
    if (!key) return false;
    auto it = std::find_if(key->values.begin(), key->values.end(),
                           [&](const Value& v) { return SameIgnoringCase(v.name, name); });
    if (it == key->values.end()) return false;
    key->values.erase(it);
    return true;
}

bool FakeRegistry::HasKey(const std::string& path) const {
    Location where;
    return Locate(path, &where) && Resolve(where) != nullptr;
}

// Reads directly: the query is not recorded, onQuery does not run and denied paths do not matter.
// Either output may be null, and both stay untouched on failure.
bool FakeRegistry::GetValue(const std::string& path, const std::string& name, std::uint32_t* type,
                            std::vector<std::uint8_t>* data) const {
    Location where;
    if (!Locate(path, &where)) return false;
    Key* key = Resolve(where);
    const Value* v = key ? key->Find(name) : nullptr;
    if (!v) return false;
    if (type) *type = v->type;
    if (data) *data = v->data;
    return true;
}

// Gives names as first spelled, in the same order as RegEnumKeyExA. A bad path and an absent key
// both give an empty list.
std::vector<std::string> FakeRegistry::SubkeyNames(const std::string& path) const {
    std::vector<std::string> names;
    Location where;
    if (!Locate(path, &where)) return names;
    if (Key* key = Resolve(where))
        for (const auto& [upper, sub] : key->subkeys) names.push_back(sub->name);
    return names;
}

std::vector<std::string> FakeRegistry::ValueNames(const std::string& path) const {
    std::vector<std::string> names;
    Location where;
    if (!Locate(path, &where)) return names;
    if (Key* key = Resolve(where))
        for (const Value& v : key->values) names.push_back(v.name);
    return names;
}

// Stores the upper-case long form, so any spelling of the path matches later. The key need not
// exist.
void FakeRegistry::Deny(const std::string& path) {
    Location where;
    if (Locate(path, &where)) denied_.insert(Upper(Describe(where)));
}

// Lists a path once for each handle still open on it, even if the key has been deleted since.
std::vector<std::string> FakeRegistry::OpenKeyPaths() const {
    std::vector<std::string> paths;
    for (const auto& [handle, where] : open_) paths.push_back(Describe(where));
    return paths;
}

// ---------------------------------------------------------------------------------------------
// Win32 entry points

long FakeRegistry::KeyOf(platform::Handle key, Key** out) {
    // Turns a handle into its key for the query and enumeration calls. Predefined roots need no
    // opening; any other handle must be in open_, and its path is walked afresh.
    if (IsPredefined(key) && roots_.count(key)) {
        *out = roots_[key].get();
        return platform::kErrorSuccess;
    }
    auto it = open_.find(key);
    if (it == open_.end()) return platform::kErrorInvalidHandle;
    *out = Resolve(it->second);
    return *out ? platform::kErrorSuccess : kErrorKeyDeleted;
}

long FakeRegistry::RegOpenKeyExA(platform::Handle root, const char* subkey, std::uint32_t, platform::Handle* key) {
    // The output is cleared first, so a caller that ignores the error holds 0 rather than an old
    // handle.
    if (key) *key = 0;
    Location where;
    if (IsPredefined(root) && roots_.count(root)) {
        where.root = root;
    } else if (auto it = open_.find(root); it != open_.end()) {
        where = it->second;
    } else {
        return platform::kErrorInvalidHandle;
    }
    // The base key is checked before the subkey text, so a deleted base is reported even when the
    // subkey is malformed.
    if (!Resolve(where)) return kErrorKeyDeleted;
    std::vector<std::string> parts;
    // A null or empty subkey has no components and opens another handle to the base key itself.
    if (!SplitSubkey(subkey ? subkey : "", &parts)) return kErrorBadPathname;
    // Every prefix added by this call is tested, so denying a key also blocks the keys below it.
    // The test comes before the existence check, so a denied path answers access denied even if no
    // such key exists. Components already in the base handle's path are not tested again.
    for (const std::string& part : parts) {
        where.components.push_back(part);
        if (denied_.count(Upper(Describe(where)))) return platform::kErrorAccessDenied;
    }
    if (!Resolve(where)) return platform::kErrorFileNotFound;
    if (!key) return platform::kErrorInvalidParameter;
    // The counter moves on with each open, so closing a key does not make its handle value the
    // next one handed out.
    const platform::Handle h = next_;
    next_ += 4;
    open_[h] = where;
    ++opens;
    *key = h;
    return platform::kErrorSuccess;
}

long FakeRegistry::RegQueryValueExA(platform::Handle key, const char* name, std::uint32_t* type, std::uint8_t* data,
                                    std::uint32_t* size) {
    Key* k = nullptr;
    if (const long error = KeyOf(key, &k)) return error;
    const std::string valueName = name ? name : "";
    // Recorded before the lookup, so names that turn out not to exist are listed too.
    queriedNames.push_back(valueName);
    if (onQuery) {
        auto it = open_.find(key);
        onQuery(it == open_.end() ? RootLongName(key) : Describe(it->second), valueName);
        // The callback may have changed the registry, which could leave k dangling, so the handle
        // is resolved again. It may now be closed or its key deleted.
        if (const long error = KeyOf(key, &k)) return error;
    }
    if (data && !size) return platform::kErrorInvalidParameter;
    Value* v = k->Find(valueName);
    if (!v) return platform::kErrorFileNotFound;
    const std::uint32_t needed = static_cast<std::uint32_t>(v->data.size());
    if (type) *type = v->type;
    // Without a buffer this is a size query: the type and size are reported and nothing is copied.
    if (!data) {
        if (size) *size = needed;
        return platform::kErrorSuccess;
    }
    // Nothing is copied when the buffer is too small, but the type is already set and the size
    // tells the caller how much to allocate.
    if (*size < needed) {
        *size = needed;
        return platform::kErrorMoreData;
    }
    // Empty data may have a null pointer, which memcpy must not be given.
    if (needed) std::memcpy(data, v->data.data(), needed);
    *size = needed;
    return platform::kErrorSuccess;
}

long FakeRegistry::RegEnumKeyExA(platform::Handle key, std::uint32_t index, char* name, std::uint32_t* chars) {
    Key* k = nullptr;
    if (const long error = KeyOf(key, &k)) return error;
    if (!name || !chars) return platform::kErrorInvalidParameter;
    // The index is a position in the current list, so adding or deleting subkeys between calls can
    // shift the remaining ones.
    if (index >= k->subkeys.size()) return platform::kErrorNoMoreItems;
    auto it = k->subkeys.begin();
    std::advance(it, index);
    const std::string& subName = it->second->name;
    // Room for the terminator is required but not reported: "Fnd" needs *chars to be at least 4
    // and sets it to 3.
    if (*chars < subName.size() + 1) return platform::kErrorMoreData;  // size and buffer untouched
    std::memcpy(name, subName.c_str(), subName.size() + 1);
    *chars = static_cast<std::uint32_t>(subName.size());
    return platform::kErrorSuccess;
}

long FakeRegistry::RegEnumValueA(platform::Handle key, std::uint32_t index, char* name, std::uint32_t* nameChars,
                                 std::uint32_t* type, std::uint8_t* data, std::uint32_t* dataSize) {
    Key* k = nullptr;
    if (const long error = KeyOf(key, &k)) return error;
    if (!name || !nameChars) return platform::kErrorInvalidParameter;
    if (data && !dataSize) return platform::kErrorInvalidParameter;
    if (index >= k->values.size()) return platform::kErrorNoMoreItems;
    const Value& v = k->values[index];
    if (*nameChars < v.name.size() + 1) {
        // The name is cut to the buffer; its size stays as given.
        if (*nameChars) {
            // With room for 4 characters, "Version" is returned as "Ver" and a terminator.
            std::memcpy(name, v.name.data(), *nameChars - 1);
            name[*nameChars - 1] = 0;
        }
        return platform::kErrorMoreData;
    }
    const std::uint32_t needed = static_cast<std::uint32_t>(v.data.size());
    // Tested before anything is copied, so a data buffer that is too small leaves the name and its
    // size untouched and only reports the bytes needed.
    if (data && *dataSize < needed) {
        *dataSize = needed;
        return platform::kErrorMoreData;
    }
    std::memcpy(name, v.name.c_str(), v.name.size() + 1);
    *nameChars = static_cast<std::uint32_t>(v.name.size());
    if (type) *type = v.type;
    if (data && needed) std::memcpy(data, v.data.data(), needed);
    // The data size is reported even when no data buffer was given.
    if (dataSize) *dataSize = needed;
    return platform::kErrorSuccess;
}

long FakeRegistry::RegCloseKey(platform::Handle key) {
    // Closing a predefined key succeeds and is left out of the counts, as it was never added to
    // open_.
    if (IsPredefined(key)) return platform::kErrorSuccess;
    // A handle closed twice or never opened counts in badCloses, so closes grows only for handles
    // that were really open.
    if (open_.erase(key) == 0) {
        ++badCloses;
        return platform::kErrorInvalidHandle;
    }
    ++closes;
    return platform::kErrorSuccess;
}

// ---------------------------------------------------------------------------------------------
// .reg text

bool FakeRegistry::ImportFile(const std::string& path, std::string* error) {
    // Binary mode keeps the bytes as they are; Import removes the carriage returns itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Import(text.str(), error);
}

bool FakeRegistry::Import(const std::string& text, std::string* error) {
    std::vector<std::string> lines;
    {
        std::string line;
        std::istringstream in(text);
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
    }
    // A UTF-8 byte order mark would otherwise make the header comparison fail.
    if (!lines.empty() && lines[0].compare(0, 3, "\xEF\xBB\xBF") == 0) lines[0].erase(0, 3);

    bool ok = true;
    auto fail = [&](std::size_t lineNumber, const std::string& why) {
        // Only the first problem is reported. Later lines are still imported, and nothing already
        // stored is undone.
        if (ok && error) *error = "line " + std::to_string(lineNumber) + ": " + why;
        ok = false;
    };

    std::size_t i = 0;
    while (i < lines.size() && Trim(lines[i]).empty()) ++i;
    if (i == lines.size()) {
        fail(1, "no header");
        return false;
    }
    // The header must match exactly, including case. It decides whether hex text values are read
    // as UTF-16.
    const std::string header = Trim(lines[i]);
    bool unicode = false;
    if (header == "Windows Registry Editor Version 5.00")
        unicode = true;
    else if (header != "REGEDIT4") {
        fail(i + 1, "not a registry file: " + header);
        return false;
    }
    ++i;

    bool haveKey = false, skipping = false;
    Location current;
    while (i < lines.size()) {
        // Lines are counted from 1, and a joined value is reported at the line where it starts.
        const std::size_t first = i + 1;
        std::string line = Trim(lines[i++]);
        // A value continues on the next line after a trailing backslash.
        while (!line.empty() && line.back() == '\\' && line[0] != '[' && i < lines.size()) {
            // Joins "hex:01,\" and an indented "02" into "hex:01,02". Key lines are exempt, as the
            // loop condition excludes those starting with a bracket.
            line.pop_back();
            line += Trim(lines[i++]);
        }
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        std::string problem;
        if (!ImportLine(line, &haveKey, &skipping, &current, unicode, &problem)) fail(first, problem);
    }
    return ok;
}

bool FakeRegistry::ImportLine(const std::string& line, bool* haveKey, bool* skipping, Location* current, bool unicode,
                              std::string* problem) {
    if (line[0] == '[') {
        // The last bracket closes the name, so a key name may itself contain one.
        const std::size_t close = line.rfind(']');
        if (close == std::string::npos) {
            *problem = "key without ]";
            *haveKey = false;
            return false;
        }
        std::string path = line.substr(1, close - 1);
        const bool remove = !path.empty() && path[0] == '-';
        if (remove) path.erase(0, 1);
        Location where;
        // A bad key line clears haveKey, so the values after it cannot land in the key before it.
        if (!Locate(path, &where)) {
            *problem = "bad key name " + path;
            *haveKey = false;
            return false;
        }
        if (remove) {
            *haveKey = false;
            *skipping = true;
            // Deletion of a root is skipped without an error, and deleting an absent key is not a
            // problem either. The values that follow are ignored in both cases.
            if (!where.components.empty()) DeleteKey(path);
            return true;
        }
        // A key line creates the key even when no values follow.
        Create(where);
        *current = where;
        *haveKey = true;
        *skipping = false;
        return true;
    }

    if (*skipping) return true;  // values of a deleted key are ignored
    if (!*haveKey) {
        *problem = "value outside a key";
        return false;
    }

    std::string name;
    std::size_t pos = 0;
    // The sign @ stands for the default value, whose name is left empty.
    if (line[0] == '@') {
        pos = 1;
    } else if (line[0] == '"') {
        if (!ParseQuoted(line, &pos, &name)) {
            *problem = "unterminated value name";
            return false;
        }
    } else {
        *problem = "not a value: " + line;
        return false;
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size() || line[pos] != '=') {
        *problem = "missing =";
        return false;
    }
    const std::string data = Trim(line.substr(pos + 1));
    Key* key = Resolve(*current);
    // The current key is kept as a path between lines, so it is looked up for each value and
    // created again if it has gone.
    if (!key) key = Create(*current);

    // Follows the same rule as SetValue: replace in place, otherwise append, so a later line for
    // the same name wins.
    auto store = [&](std::uint32_t type, std::vector<std::uint8_t> bytes) {
        if (Value* v = key->Find(name)) {
            v->type = type;
            v->data = std::move(bytes);
        } else {
            key->values.push_back(Value{name, type, std::move(bytes)});
        }
    };

    // The form "name"=- deletes the value, and it is no error if there is none.
    if (data == "-") {
        auto it = std::find_if(key->values.begin(), key->values.end(),
                               [&](const Value& v) { return SameIgnoringCase(v.name, name); });
        if (it != key->values.end()) key->values.erase(it);
        return true;
    }
    if (!data.empty() && data[0] == '"') {
        std::string text;
        std::size_t end = 0;
        // Only blanks may follow the closing quote, so a comment after the text makes the line
        // fail.
        if (!ParseQuoted(data, &end, &text) || !Trim(data.substr(end)).empty()) {
            *problem = "bad text value";
            return false;
        }
        std::vector<std::uint8_t> bytes(text.begin(), text.end());
        bytes.push_back(0);
        store(platform::kRegSz, std::move(bytes));
        return true;
    }
    // Upper-casing the prefix accepts any case; substr simply returns less when the data is
    // shorter.
    const std::string lower = Upper(data.substr(0, 6));
    if (lower == "DWORD:") {
        const std::string digits = Trim(data.substr(6));
        // At most 8 digits fit in 32 bits, so the loop below cannot overflow. For example,
        // "dword:1f" gives 31.
        if (digits.empty() || digits.size() > 8) {
            *problem = "bad dword";
            return false;
        }
        std::uint32_t value = 0;
        for (char c : digits) {
            const int d = HexDigit(c);
            if (d < 0) {
                *problem = "bad dword";
                return false;
            }
            value = value * 16 + static_cast<std::uint32_t>(d);
        }
        store(platform::kRegDword, {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                    static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
        return true;
    }
    if (Upper(data.substr(0, 3)) == "HEX") {
        std::uint32_t type = platform::kRegBinary;
        std::size_t p = 3;
        if (p < data.size() && data[p] == '(') {
            const std::size_t close = data.find(')', p);
            if (close == std::string::npos || close == p + 1) {
                *problem = "bad hex type";
                return false;
            }
            // The number in parentheses is hexadecimal, so hex(7) is type 7 and hex(b) is type 11.
            // Plain "hex:" keeps the binary type.
            type = 0;
            for (std::size_t k = p + 1; k < close; ++k) {
                const int d = HexDigit(data[k]);
                if (d < 0) {
                    *problem = "bad hex type";
                    return false;
                }
                type = type * 16 + static_cast<std::uint32_t>(d);
            }
            p = close + 1;
        }
        if (p >= data.size() || data[p] != ':') {
            *problem = "missing : after hex";
            return false;
        }
        std::vector<std::uint8_t> bytes;
        if (!ParseHexBytes(data.substr(p + 1), &bytes)) {
            *problem = "bad hex bytes";
            return false;
        }
        // Only the 5.00 format holds these text types as UTF-16; with the REGEDIT4 header, and for
        // other types, the bytes are stored unchanged.
        if (unicode && (type == platform::kRegSz || type == platform::kRegExpandSz || type == platform::kRegMultiSz))
            bytes = Narrow(bytes);
        store(type, std::move(bytes));
        return true;
    }
    *problem = "unknown value form: " + data;
    return false;
}

}  // namespace fnd::fake
