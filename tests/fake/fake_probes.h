// Simulated fonts of the screen, the system-resources library of the Windows 95 family and the
// Winsock resolver with a host name and a table of names.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fake/fake_libraries.h"
#include "platform/fonts.h"
#include "platform/host_lookup.h"
#include "platform/sysres.h"

namespace fnd::fake {

// The screen's font families, each with its font type bits.
class FakeFonts : public platform::Fonts {
public:
    struct Family {
        std::string name;
        std::uint32_t type = 0;
    };
    std::vector<Family> families;
    bool noDc = false;  // GetDC fails

    int OpenDcs() const { return openDcs_; }
    int callbacks = 0;

    platform::Handle GetDC(platform::Handle window) override;
    bool ReleaseDC(platform::Handle window, platform::Handle dc) override;
    int EnumFontFamiliesA(platform::Handle dc, const char* family, platform::FontFamilyProc proc,
                          std::intptr_t context) override;

private:
    int openDcs_ = 0;
    static constexpr platform::Handle kScreenDc = 0xDC00;
};

// Entry points of "SYSRES.DLL".
std::vector<std::string> SysResExports();

// GetFreeSystemResources32: the percentage free of each kind (0 for any other kind). It checks
// that the call comes through the address of its own entry point.
class FakeSysRes : public platform::SysRes {
public:
    explicit FakeSysRes(const FakeLibraries& libraries) : libraries_(libraries) {}

    std::map<std::int32_t, std::uint16_t> freeByKind;
    std::vector<std::int32_t> kinds;  // asked for, in order
    bool wrongAddress = false;

    void GetFreeSystemResources32(platform::ProcAddress proc, std::int32_t kind, std::uint16_t* result) override;

private:
    const FakeLibraries& libraries_;
};

// The socket library's start and stop, the host name and a table of names with their
// addresses. It counts the starts and cleanups so a test can see they pair up.
class FakeHostLookup : public platform::HostLookup {
public:
    std::string hostName = "fakepc";
    std::map<std::string, std::vector<platform::Ipv4Address>> hosts;  // by lower-case name
    int startupError = 0;      // WSAStartup's answer
    bool hostNameFails = false;

    int startups = 0;          // successful starts
    int cleanups = 0;
    std::vector<std::uint16_t> versions;  // asked for at each start
    std::vector<std::string> resolved;    // names asked for

    int WSAStartup(std::uint16_t version) override;
    int WSACleanup() override;
    int gethostname(char* buffer, int size) override;
    bool gethostbyname(const char* name, std::vector<platform::Ipv4Address>* addresses) override;
    void inet_ntoa(const platform::Ipv4Address& address, char* buffer, std::uint32_t size) override;
};

}  // namespace fnd::fake
