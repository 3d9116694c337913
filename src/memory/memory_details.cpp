/*
 * Keeps named texts in a plain list that Set, Has and Find search from the start through Lookup.
 */
#include "memory/memory_details.h"

namespace fnd::memory {

const MemoryDetails::Entry* MemoryDetails::Lookup(const char* name) const {
    if (name == nullptr) return nullptr;
    for (const Entry& entry : entries_)
        if (entry.name == name) return &entry;
    return nullptr;
}

void MemoryDetails::Set(const char* name, const char* value) {
    if (name == nullptr) return;
    // Copied before the entry is changed, because the value may point into the very text being
    // replaced.
    std::optional<std::string> copy;
    if (value != nullptr) copy = value;
    if (Entry* entry = const_cast<Entry*>(Lookup(name))) {
        entry->value = std::move(copy);
        return;
    }
    // Checked only after the lookup, so a full store still accepts new values for existing names.
    if (entries_.size() >= kCapacity) return;
    entries_.push_back(Entry{name, std::move(copy)});
}

bool MemoryDetails::Has(const char* name) const { return Lookup(name) != nullptr; }

const char* MemoryDetails::Find(const char* name) const {
    const Entry* entry = Lookup(name);
    return entry != nullptr && entry->value ? entry->value->c_str() : nullptr;
}

}  // namespace fnd::memory
