// MemoryDetails: the memory inventory's store of named values (8-bit texts).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace fnd::memory {

class MemoryDetails {
public:
    static constexpr std::size_t kCapacity = 400;

    MemoryDetails() { entries_.reserve(kCapacity); }

    // Replaces the value of the entry with exactly this name (case-sensitive), or adds an
    // entry while fewer than kCapacity exist; a new name is dropped when the store is full.
    // A null value is stored as such. Null names are not stored.
    void Set(const char* name, const char* value);

    // True when an entry of that name exists (its value may be null).
    bool Has(const char* name) const;

    // The value stored under the name; null when the name is unknown or its value is null.
    // Valid until the next Set.
    const char* Find(const char* name) const;

    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::string name;
        std::optional<std::string> value;
    };
    const Entry* Lookup(const char* name) const;

    std::vector<Entry> entries_;
};

}  // namespace fnd::memory
