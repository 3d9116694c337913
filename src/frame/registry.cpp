/*
 * Translates textual roots into handles and reads values through RegKey, which owns at most one
 * open key. RegGetDword and RegGetString are one-shot forms that open a key, read one value and
 * close it again. Failures come back as false with a default or empty result in the output.
 */
#include "frame/registry.h"

#include <cstring>

#include "platform/registry.h"
#include "platform/text.h"

namespace fnd {

namespace {

struct RootName {
    const char* abbreviation;
    platform::Handle root;
};

// ParseRegRoot compares exactly four characters and raises only the path's letters, so each
// abbreviation must be four upper-case letters.
constexpr RootName kRoots[] = {
    {"HKCR", platform::kHkeyClassesRoot}, {"HKCU", platform::kHkeyCurrentUser},
    {"HKLM", platform::kHkeyLocalMachine}, {"HKUS", platform::kHkeyUsers},
    {"HKCC", platform::kHkeyCurrentConfig}, {"HKDD", platform::kHkeyDynData},
};

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Copies at most size - 1 bytes of `text`, never half of a two-byte character, and fills the
// rest of the buffer with zeros.
void CopyCut(platform::Machine& machine, char* buffer, std::uint32_t size, const char* text) {
    // size must be at least 1; GetString turns away zero before it gets here.
    std::uint32_t n = 0;
    while (n + 1 < size && text[n]) {
        const unsigned char c = static_cast<unsigned char>(text[n]);
        if (machine.text && machine.text->IsDBCSLeadByte(c)) {
            // A pair needs room for both bytes and the terminator. With size 4 and two bytes
            // already copied, a two-byte character is dropped whole. A lead byte at the very end
            // of the text is dropped too.
            if (n + 2 >= size || !text[n + 1]) break;
            buffer[n] = text[n];
            buffer[n + 1] = text[n + 1];
            n += 2;
            continue;
        }
        buffer[n] = text[n];
        ++n;
    }
    // n is at most size - 1 here, so at least one zero is written.
    std::memset(buffer + n, 0, size - n);
}

}  // namespace

bool ParseRegRoot(const char* path, platform::Handle* root, const char** subkey) {
    *root = 0;
    if (subkey) *subkey = nullptr;
    // Five characters guarantee that path + 5 is no further than the terminator: "HKLM\" yields an
    // empty subkey, and "hklm\Software" yields "Software".
    if (!path || std::strlen(path) < 5) return false;
    for (const RootName& r : kRoots) {
        bool same = true;
        for (int i = 0; i < 4 && same; ++i) same = Upper(path[i]) == r.abbreviation[i];
        if (same) {
            *root = r.root;
            if (subkey) *subkey = path + 5;
            return true;
        }
    }
    return false;
}

bool RegKey::Open(platform::Handle root, const char* subkey) {
    // The old key goes first, so a failed open leaves the holder closed rather than on the
    // previous key.
    Close();
    platform::Handle key = 0;
    if (machine_.registry->RegOpenKeyExA(root, subkey, platform::kKeyRead, &key) != platform::kErrorSuccess) return false;
    key_ = key;
    return true;
}

void RegKey::Close() {
    if (key_) machine_.registry->RegCloseKey(key_);
    // Zeroing the handle makes a second Close harmless, as when the destructor follows an explicit
    // call.
    key_ = 0;
}

bool RegKey::GetString(const char* name, char* buffer, std::uint32_t size, const char* defaultText) {
    if (!buffer || size == 0) return false;
    bool read = false;
    if (key_) {
        // One byte is held back for a terminator. A value longer than size - 1 bytes, counting its
        // stored terminator, fails and gives the default text instead of a cut one.
        std::uint32_t count = size - 1;
        read = machine_.registry->RegQueryValueExA(key_, name, nullptr, reinterpret_cast<std::uint8_t*>(buffer),
                                                   &count) == platform::kErrorSuccess;
        // A value stored without its terminator still ends where its data ends.
        if (read && count < size && (count == 0 || buffer[count - 1] != 0)) buffer[count] = 0;
    }
    if (!read) {
        if (defaultText)
            CopyCut(machine_, buffer, size, defaultText);
        else
            buffer[0] = 0;
    }
    buffer[size - 1] = 0;
    return read;
}

// Without an open key the query is skipped. A value longer than four bytes fails and gives the
// default.
bool RegKey::GetDword(const char* name, std::uint32_t* out, std::uint32_t defaultValue) {
    std::uint32_t count = sizeof *out;
    const bool read = key_ && machine_.registry->RegQueryValueExA(key_, name, nullptr, reinterpret_cast<std::uint8_t*>(out),
                                                                  &count) == platform::kErrorSuccess;
    if (!read) *out = defaultValue;
    return read;
}

int RegKey::ForEachSubkey(SubkeyCallback callback, void* context) {
    if (!key_) return 0;
    for (std::uint32_t index = 0;; ++index) {
        char name[256];
        // The call overwrites chars with the name's length, so it is set to the full buffer size
        // again each round.
        std::uint32_t chars = sizeof name;
        if (machine_.registry->RegEnumKeyExA(key_, index, name, &chars) != platform::kErrorSuccess) return 0;
        name[sizeof name - 1] = 0;
        if (int stop = callback(key_, name, context)) return stop;
    }
}

bool RegGetDword(platform::Machine& machine, platform::Handle root, const char* subkey, const char* name,
                 std::uint32_t* out, std::uint32_t defaultValue) {
    *out = defaultValue;
    RegKey key(machine);
    bool read = false;
    if (key.Open(root, subkey)) read = key.GetDword(name, out, defaultValue);
    key.Close();
    return read;
}

bool RegGetString(platform::Machine& machine, platform::Handle root, const char* subkey, const char* name,
                  char* buffer, std::uint32_t size, const char* defaultText) {
    if (!buffer || size == 0) return false;
    // Done before opening, because GetString, which would fill the buffer, does not run when the
    // key is missing.
    buffer[0] = 0;
    RegKey key(machine);
    bool read = false;
    if (key.Open(root, subkey)) read = key.GetString(name, buffer, size, defaultText);
    key.Close();
    return read;
}

}  // namespace fnd
