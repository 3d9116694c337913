// A simulated registry: keys and values in memory, loaded from REGEDIT4 text, answering the
// ANSI entry points with Win32's results (case-insensitive names, subkeys in name order,
// values in the order they were written, ERROR_MORE_DATA with the size needed and the buffer
// untouched), and keeping count of every handle opened so a test can see each was closed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace fnd::fake {

class FakeRegistry : public platform::Registry {
public:
    FakeRegistry();
    ~FakeRegistry() override;

    // REGEDIT4 text (the "Windows Registry Editor Version 5.00" header is accepted too):
    // [ROOT\key] sections, [-ROOT\key] deletions, "name"="text", @=..., dword:, hex:, hex(N):,
    // "name"=- deletions, backslash continuation lines, comments. Roots are written long
    // (HKEY_LOCAL_MACHINE) or short (HKLM, HKU, ...). False when a line could not be read
    // (`error` names the first one); the lines that could be read are applied.
    bool Import(const std::string& text, std::string* error = nullptr);
    bool ImportFile(const std::string& path, std::string* error = nullptr);

    // Direct edits and reads. `path` is a root name, a backslash and the subkey.
    void CreateKey(const std::string& path);
    void SetValue(const std::string& path, const std::string& name, std::uint32_t type,
                  const std::vector<std::uint8_t>& data);
    void SetString(const std::string& path, const std::string& name, const std::string& text);  // with terminator
    void SetDword(const std::string& path, const std::string& name, std::uint32_t value);
    bool DeleteKey(const std::string& path);
    bool DeleteValue(const std::string& path, const std::string& name);
    bool HasKey(const std::string& path) const;
    bool GetValue(const std::string& path, const std::string& name, std::uint32_t* type,
                  std::vector<std::uint8_t>* data) const;
    std::vector<std::string> SubkeyNames(const std::string& path) const;
    std::vector<std::string> ValueNames(const std::string& path) const;

    // Opening the key (or any key below it) gives ERROR_ACCESS_DENIED.
    void Deny(const std::string& path);

    // Handle bookkeeping.
    int OpenKeys() const { return static_cast<int>(open_.size()); }
    std::vector<std::string> OpenKeyPaths() const;
    int opens = 0;
    int closes = 0;
    int badCloses = 0;  // closing a handle that is not open
    std::vector<std::string> queriedNames;  // every value name asked for ("" for the default)
    // Called at every value query with the key's path and the value's name, before the value
    // is looked up: a test can change or remove the value there (a statistic that moves on).
    std::function<void(const std::string& path, const std::string& name)> onQuery;

    long RegOpenKeyExA(platform::Handle root, const char* subkey, std::uint32_t access, platform::Handle* key) override;
    long RegQueryValueExA(platform::Handle key, const char* name, std::uint32_t* type, std::uint8_t* data,
                          std::uint32_t* size) override;
    long RegEnumKeyExA(platform::Handle key, std::uint32_t index, char* name, std::uint32_t* chars) override;
    long RegEnumValueA(platform::Handle key, std::uint32_t index, char* name, std::uint32_t* nameChars,
                       std::uint32_t* type, std::uint8_t* data, std::uint32_t* dataSize) override;
    long RegCloseKey(platform::Handle key) override;

private:
    struct Value {
        std::string name;
        std::uint32_t type = 0;
        std::vector<std::uint8_t> data;
    };
    struct Key {
        std::string name;
        std::map<std::string, std::unique_ptr<Key>> subkeys;  // by upper-case name
        std::vector<Value> values;                            // in the order written
        Value* Find(const std::string& valueName);
    };
    // A key by root and upper-case path components; handles stay valid names even when the
    // key is deleted meanwhile.
    struct Location {
        platform::Handle root = 0;
        std::vector<std::string> components;  // as written
    };

    bool Locate(const std::string& path, Location* where) const;
    Key* Resolve(const Location& where) const;
    // The key behind a handle (a predefined root or an open key), or the error the API gives.
    long KeyOf(platform::Handle key, Key** out);
    Key* Create(const Location& where);
    std::string Describe(const Location& where) const;
    bool ImportLine(const std::string& line, bool* haveKey, bool* skipping, Location* current, bool unicode,
                    std::string* problem);

    std::map<platform::Handle, std::unique_ptr<Key>> roots_;
    std::map<platform::Handle, Location> open_;
    std::set<std::string> denied_;  // upper-case descriptions
    platform::Handle next_ = 0x1000;
};

}  // namespace fnd::fake
