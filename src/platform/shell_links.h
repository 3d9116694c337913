// Shortcut (.lnk) files through the shell link object (ole32, shell32): COM for the calling
// thread, the object CLSID_ShellLink as IShellLinkA, its IPersistFile and the link's target.
// Results are HRESULTs (32-bit, negative on failure); an interface is an opaque handle released with Release.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

namespace fnd::platform {

constexpr std::int32_t kSOk = 0;
constexpr std::uint32_t kStgmRead = 0x00000000;
constexpr std::uint32_t kSlgpRawPath = 0x4;

class ShellLinks {
public:
    virtual ~ShellLinks() = default;

    // CoInitialize(NULL) / CoUninitialize().
    virtual std::int32_t CoInitialize() = 0;
    virtual void CoUninitialize() = 0;

    // CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &link).
    virtual std::int32_t CreateShellLink(Handle* link) = 0;
    // link->QueryInterface(IID_IPersistFile, &persist).
    virtual std::int32_t QueryPersistFile(Handle link, Handle* persist) = 0;
    // persist->Load(fileName, mode).
    virtual std::int32_t Load(Handle persist, const std::u16string& fileName, std::uint32_t mode) = 0;
    // link->GetPath(target, size, NULL, flags): the target in the ANSI code page.
    virtual std::int32_t GetPath(Handle link, char* target, int size, std::uint32_t flags) = 0;
    // Release of an interface handed out above.
    virtual void Release(Handle object) = 0;
};

}  // namespace fnd::platform
