/*
 * Walks a registry tree depth first and hands each value name to a visitor with its key's textual
 * path. WalkRegistryTree resolves and opens the starting key, then Walk recurses through open
 * handles while building the paths alongside. A false from the visitor passes up through every
 * level, and each level closes the child it opened.
 */
#include "frame/registry_walk.h"

#include <string>

#include "frame/registry.h"
#include "platform/registry.h"

namespace fnd {
namespace {

constexpr std::size_t kChildPathLimit = 1023;
constexpr std::uint32_t kSubkeyNameSize = 256;
// A value whose name does not fit in this buffer is passed over, and the walk goes on with the
// next index.
constexpr std::uint32_t kValueNameSize = 1024;

// False when the visitor asked to stop.
bool Walk(platform::Registry& registry, platform::Handle key, const std::string& path, int depth,
          RegistryVisitor visitor, void* context) {
    // At depth 0 only the key's own values are visited; depth 1 adds those of its direct subkeys.
    if (depth > 0) {
        for (std::uint32_t index = 0;; ++index) {
            char name[kSubkeyNameSize];
            std::uint32_t chars = sizeof name;
            const long result = registry.RegEnumKeyExA(key, index, name, &chars);
            if (result == platform::kErrorMoreData) continue;  // a name longer than 255: not walked
            if (result != platform::kErrorSuccess) break;
            std::string child = path + "\\" + name;
            // The cut affects only the text the visitor sees, since the child is opened by name
            // relative to its parent's handle.
            if (child.size() > kChildPathLimit) child.resize(kChildPathLimit);
            platform::Handle childKey = 0;
            // A subkey that cannot be opened is skipped with everything below it, and its siblings
            // are still walked.
            if (registry.RegOpenKeyExA(key, name, platform::kKeyRead, &childKey) != platform::kErrorSuccess) continue;
            const bool go = Walk(registry, childKey, child, depth - 1, visitor, context);
            // Closed before the stop is acted on, so stopping early leaves no handle open.
            registry.RegCloseKey(childKey);
            if (!go) return false;
        }
    }
    for (std::uint32_t index = 0;; ++index) {
        char name[kValueNameSize];
        std::uint32_t chars = sizeof name;
        const long result = registry.RegEnumValueA(key, index, name, &chars, nullptr, nullptr, nullptr);
        if (result == platform::kErrorMoreData) continue;
        if (result != platform::kErrorSuccess) break;
        if (!visitor(path.c_str(), name, context)) return false;
    }
    return true;
}

}  // namespace

bool WalkRegistryTree(ProbeKit& kit, const char* path, int depth, RegistryVisitor visitor, void* context) {
    platform::Handle root = 0;
    const char* subkey = nullptr;
    if (!path || !ParseRegRoot(path, &root, &subkey)) return false;
    platform::Registry& registry = *kit.machine().registry;
    platform::Handle key = 0;
    if (registry.RegOpenKeyExA(root, subkey, platform::kKeyRead, &key) != platform::kErrorSuccess) return false;
    // The result is dropped, so a walk the visitor stopped also returns true. Child paths begin
    // with the caller's own spelling of the root.
    Walk(registry, key, path, depth, visitor, context);
    registry.RegCloseKey(key);
    return true;
}

}  // namespace fnd
