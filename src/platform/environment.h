// The process's environment (kernel32).
#pragma once

#include <cstdint>

namespace fnd::platform {

class Environment {
public:
    virtual ~Environment() = default;

    // ExpandEnvironmentStringsA(source, destination, size): the characters the expanded text
    // needs, terminator included (more than `size` when it did not fit); 0 on failure. A
    // reference to a variable that is not set stays as written ("%NOSUCH%").
    virtual std::uint32_t ExpandEnvironmentStringsA(const char* source, char* destination, std::uint32_t size) = 0;
};

}  // namespace fnd::platform
