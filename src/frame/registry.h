// Registry reads by root handle and subkey, and the textual paths the component writes them
// in: a root abbreviation (HKCR, HKCU, HKLM, HKUS, HKCC, HKDD), one backslash and the subkey.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/machine.h"
#include "platform/types.h"

namespace fnd {

// The root named by the first four characters of `path` (letter case ignored). The subkey
// starts at index 5. False and a zero handle for any other text, and for paths shorter than
// five characters. `subkey`, when given, receives the subkey's start (null on failure).
bool ParseRegRoot(const char* path, platform::Handle* root, const char** subkey = nullptr);

// One open registry key. Close() releases it; a key still open when the holder goes away is
// closed then.
class RegKey {
public:
    // Receives the held key, a subkey's name and the context; non-zero stops the walk.
    using SubkeyCallback = int (*)(platform::Handle key, const char* name, void* context);

    explicit RegKey(platform::Machine& machine) : machine_(machine) {}
    ~RegKey() { Close(); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // Closes what is held, then opens `subkey` of `root` for reading.
    bool Open(platform::Handle root, const char* subkey);
    void Close();
    bool IsOpen() const { return key_ != 0; }
    platform::Handle handle() const { return key_; }

    // A value as text into `buffer` of `size` bytes (null name: the key's default value). On
    // failure the buffer gets `defaultText` (cut to size - 1 bytes) or the empty text. The
    // buffer is always terminated at index size - 1.
    bool GetString(const char* name, char* buffer, std::uint32_t size, const char* defaultText);

    // A four-byte value; `defaultValue` on failure.
    bool GetDword(const char* name, std::uint32_t* out, std::uint32_t defaultValue);

    // Calls `callback` for each subkey in enumeration order. 0 after the last subkey (or at the
    // first enumeration failure), else the first non-zero callback result.
    int ForEachSubkey(SubkeyCallback callback, void* context);

    // The same with any callable `int(platform::Handle key, const char* name)`.
    template <class F>
    int ForEachSubkey(F&& f) {
        return ForEachSubkey(
            [](platform::Handle key, const char* name, void* context) -> int {
                return (*static_cast<std::remove_reference_t<F>*>(context))(key, name);
            },
            const_cast<void*>(static_cast<const void*>(&f)));
    }

private:
    platform::Machine& machine_;
    platform::Handle key_ = 0;
};

// `out` = `defaultValue`, then the value if the key and the value exist.
bool RegGetDword(platform::Machine& machine, platform::Handle root, const char* subkey, const char* name,
                 std::uint32_t* out, std::uint32_t defaultValue);

// The buffer is made empty, then RegKey::GetString runs if the key exists: a missing key leaves
// it empty, a missing value in an existing key gives `defaultText`.
bool RegGetString(platform::Machine& machine, platform::Handle root, const char* subkey, const char* name,
                  char* buffer, std::uint32_t size, const char* defaultText);

}  // namespace fnd
