// Optional system libraries loaded at run time (kernel32 LoadLibraryA, GetProcAddress,
// FreeLibrary).
//
// An entry point found with GetProcAddress is an opaque ProcAddress. It is called through the
// typed area of its library (platform/pdh.h, ...), which takes the address as its first
// argument: the real layer casts it to the entry point's type and calls it, a simulated
// machine answers for it. A new optional library adds one such typed area.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace fnd::platform {

// The address of an entry point; zero when the module does not export the name.
using ProcAddress = std::uintptr_t;

class Libraries {
public:
    virtual ~Libraries() = default;

    // LoadLibraryA(name): the module handle, 0 when the library cannot be loaded.
    virtual Handle LoadLibraryA(const char* name) = 0;

    // GetProcAddress(module, name): 0 when the entry point is missing.
    virtual ProcAddress GetProcAddress(Handle module, const char* name) = 0;

    // FreeLibrary(module).
    virtual bool FreeLibrary(Handle module) = 0;
};

}  // namespace fnd::platform
