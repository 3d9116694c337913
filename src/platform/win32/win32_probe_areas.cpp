// GetDC, ReleaseDC and EnumFontFamiliesA; GetFreeSystemResources32 through its address; the
// Winsock 1.1 start, host name and resolver.
#include <winsock.h>
#include <windows.h>

#include <cstdio>

#include "platform/win32/win32_probe_areas.h"

namespace fnd::platform {

namespace {

struct FontWalk {
    FontFamilyProc proc;
    std::intptr_t context;
};

int CALLBACK OneFamily(const LOGFONTA* font, const TEXTMETRICA*, DWORD fontType, LPARAM lParam) {
    const FontWalk* walk = reinterpret_cast<const FontWalk*>(lParam);
    return walk->proc(font ? font->lfFaceName : "", fontType, walk->context);
}

class Win32FontsArea final : public Fonts {
public:
    Handle GetDC(Handle window) override { return reinterpret_cast<Handle>(::GetDC(reinterpret_cast<HWND>(window))); }
    bool ReleaseDC(Handle window, Handle dc) override {
        return ::ReleaseDC(reinterpret_cast<HWND>(window), reinterpret_cast<HDC>(dc)) != 0;
    }
    int EnumFontFamiliesA(Handle dc, const char* family, FontFamilyProc proc, std::intptr_t context) override {
        FontWalk walk{proc, context};
        return ::EnumFontFamiliesA(reinterpret_cast<HDC>(dc), family, reinterpret_cast<FONTENUMPROCA>(OneFamily),
                                   reinterpret_cast<LPARAM>(&walk));
    }
};

using GetFreeSystemResources32Proc = LONG(WINAPI*)(LONG kind, WORD* result);

class Win32SysResArea final : public SysRes {
public:
    void GetFreeSystemResources32(ProcAddress proc, std::int32_t kind, std::uint16_t* result) override {
        WORD value = 0;
        reinterpret_cast<GetFreeSystemResources32Proc>(proc)(kind, &value);
        *result = value;
    }
};

class Win32HostLookupArea final : public HostLookup {
public:
    int WSAStartup(std::uint16_t version) override {
        WSADATA data;
        return ::WSAStartup(version, &data);
    }
    int WSACleanup() override { return ::WSACleanup(); }
    int gethostname(char* buffer, int size) override { return ::gethostname(buffer, size); }
    bool gethostbyname(const char* name, std::vector<Ipv4Address>* addresses) override {
        addresses->clear();
        const hostent* host = ::gethostbyname(name);
        if (!host) return false;
        if (host->h_addrtype == AF_INET && host->h_length == 4 && host->h_addr_list) {
            for (char** entry = host->h_addr_list; *entry; ++entry) {
                Ipv4Address address;
                for (int i = 0; i < 4; ++i) address[i] = static_cast<std::uint8_t>((*entry)[i]);
                addresses->push_back(address);
            }
        }
        return true;
    }
    void inet_ntoa(const Ipv4Address& address, char* buffer, std::uint32_t size) override {
        if (size == 0) return;
        in_addr in;
        in.S_un.S_un_b.s_b1 = address[0];
        in.S_un.S_un_b.s_b2 = address[1];
        in.S_un.S_un_b.s_b3 = address[2];
        in.S_un.S_un_b.s_b4 = address[3];
        const char* text = ::inet_ntoa(in);
        std::snprintf(buffer, size, "%s", text ? text : "");
    }
};

}  // namespace

Fonts& Win32Fonts() {
    static Win32FontsArea area;
    return area;
}
SysRes& Win32SysRes() {
    static Win32SysResArea area;
    return area;
}
HostLookup& Win32HostLookup() {
    static Win32HostLookupArea area;
    return area;
}

}  // namespace fnd::platform
