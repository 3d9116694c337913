// The component module's own resources (user32): the texts of its string table.
#pragma once

#include <cstdint>

namespace fnd::platform {

class Resources {
public:
    virtual ~Resources() = default;

    // LoadStringA(module, id, buffer, size) of the component's own module: the characters
    // copied (cut to size - 1 and terminated), 0 when the module has no string `id`.
    virtual int LoadStringA(std::uint32_t id, char* buffer, int size) = 0;
};

}  // namespace fnd::platform
