/*
 * Answers font enumerations, free-resource queries and host name lookups from tables a test fills
 * in, and counts what is opened and started. Enumerating fonts needs a device context from GetDC
 * that is not yet released, and looking up a name needs a start that no cleanup has matched;
 * without them these calls fail. Each fake keeps its own counters and shares none with the others.
 */
#include "fake/fake_probes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace fnd::fake {

platform::Handle FakeFonts::GetDC(platform::Handle window) {
    if (noDc || window != 0) return 0;
    ++openDcs_;
    return kScreenDc;
}

bool FakeFonts::ReleaseDC(platform::Handle window, platform::Handle dc) {
    if (window != 0 || dc != kScreenDc || openDcs_ == 0) return false;
    --openDcs_;
    return true;
}

int FakeFonts::EnumFontFamiliesA(platform::Handle dc, const char* family, platform::FontFamilyProc proc,
                                 std::intptr_t context) {
    if (dc != kScreenDc || openDcs_ == 0 || !proc) return 0;
    int last = 0;
    for (const Family& f : families) {
        if (family && f.name != family) continue;
        ++callbacks;
        last = proc(f.name.c_str(), f.type, context);
        if (last == 0) break;
    }
    // This is the last callback's return value, so 0 means that nothing matched or that a callback
    // ended the walk.
    return last;
}

std::vector<std::string> SysResExports() { return {platform::kGetFreeSystemResources32}; }

void FakeSysRes::GetFreeSystemResources32(platform::ProcAddress proc, std::int32_t kind, std::uint16_t* result) {
    if (libraries_.EntryName(proc) != "sysres.dll!GetFreeSystemResources32") wrongAddress = true;
    kinds.push_back(kind);
    auto it = freeByKind.find(kind);
    *result = it == freeByKind.end() ? 0 : it->second;
}

int FakeHostLookup::WSAStartup(std::uint16_t version) {
    versions.push_back(version);
    if (startupError != 0) return startupError;
    ++startups;
    return 0;
}

int FakeHostLookup::WSACleanup() {
    if (cleanups >= startups) return -1;
    ++cleanups;
    return 0;
}

int FakeHostLookup::gethostname(char* buffer, int size) {
    // The terminator must fit as well: "fakepc" needs a size of at least 7. On failure the buffer
    // stays untouched.
    if (hostNameFails || startups == cleanups || size <= 0 || hostName.size() + 1 > static_cast<std::size_t>(size))
        return -1;
    std::memcpy(buffer, hostName.c_str(), hostName.size() + 1);
    return 0;
}

bool FakeHostLookup::gethostbyname(const char* name, std::vector<platform::Ipv4Address>* addresses) {
    addresses->clear();
    if (startups == cleanups || !name) return false;
    std::string key = name;
    resolved.push_back(key);
    // The name is logged as it was asked for but looked up in lower case, so a key with capitals
    // in `hosts` is never found.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    auto it = hosts.find(key);
    if (it == hosts.end()) return false;
    *addresses = it->second;
    return true;
}

void FakeHostLookup::inet_ntoa(const platform::Ipv4Address& address, char* buffer, std::uint32_t size) {
    if (size) std::snprintf(buffer, size, "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
}

}  // namespace fnd::fake
