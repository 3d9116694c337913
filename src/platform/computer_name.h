// The computer's NetBIOS name (kernel32).
#pragma once

#include <cstdint>

namespace fnd::platform {

class ComputerName {
public:
    virtual ~ComputerName() = default;

    // GetComputerNameA(buffer, &size): `*size` is the buffer size in characters on entry and the
    // name's length without the terminator on success. A buffer that is too small fails
    // (ERROR_BUFFER_OVERFLOW) with `*size` set to the size needed.
    virtual bool GetComputerNameA(char* buffer, std::uint32_t* size) = 0;
};

}  // namespace fnd::platform
