// A depth-limited walk of a registry tree by textual path: every key's subkeys first (in
// enumeration order), then its values, each value name handed to a visitor.
#pragma once

#include <type_traits>

#include "frame/probe_kit.h"

namespace fnd {

// Receives the key's textual path and one value name; false stops the walk.
using RegistryVisitor = bool (*)(const char* path, const char* valueName, void* context);

// Walks `path` ("HKLM\\...") and its subkeys down to `depth` levels below it. False when the
// root is not recognised or the key cannot be opened for reading; otherwise true after the
// walk. Child paths are cut to 1023 characters, subkey names read up to 255.
bool WalkRegistryTree(ProbeKit& kit, const char* path, int depth, RegistryVisitor visitor, void* context);

// The same with any callable `bool(const char* path, const char* valueName)`.
template <class F>
bool WalkRegistryTree(ProbeKit& kit, const char* path, int depth, F&& visitor) {
    return WalkRegistryTree(
        kit, path, depth,
        [](const char* keyPath, const char* valueName, void* context) -> bool {
            return (*static_cast<std::remove_reference_t<F>*>(context))(keyPath, valueName);
        },
        static_cast<void*>(&visitor));
}

}  // namespace fnd
