/*
 * Turns registry values, one file's version data and a socket lookup into the bit masks, numbers
 * and texts that the sys object hands to script. Callers pass a ProbeKit, whose machine() supplies
 * the registry, path, storage and network services; the functions share no state and can run in
 * any order. Browser settings come from the current user's hive, helper objects and TCP settings
 * from the local machine's. A missing key, file or service ends in 0 or empty text rather than an
 * error, so a caller cannot tell an absent setting from one that is really 0 or empty.
 */
#include "sys/browser_settings.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/probe_kit.h"
#include "frame/registry.h"
#include "platform/network.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/storage.h"
#include "sys/name_list.h"
#include "sys/version_info.h"

namespace fnd {
namespace {

constexpr const char* kInternetSettings = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const char* kRestrictedZone = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\4";
constexpr const char* kHelperObjects =
    "Software\\Microsoft\\Windows\\CurrentVersion\\explorer\\Browser Helper Objects";
constexpr const char* kTcpipParameters = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";
constexpr const char* kMstcp = "System\\CurrentControlSet\\Services\\VxD\\MSTCP";

// The Restricted Sites zone's URL actions, each with the bit set when its policy is allow (0).
struct ZoneAction {
    std::int32_t bit;
    const char* value;
};
// Bit 0x1 is left out because IeRestricted sets it from "1C00", whose test runs the other way: not
// 0 instead of 0.
constexpr ZoneAction kZoneActions[] = {
    {0x2, "1200"},    {0x4, "1001"},    {0x8, "1201"},     {0x10, "1405"},    {0x20, "1004"},    {0x40, "1A02"},
    {0x80, "1400"},   {0x100, "1402"},  {0x200, "1407"},   {0x400, "1406"},   {0x800, "1802"},   {0x1000, "1800"},
    {0x2000, "1804"}, {0x4000, "1E05"}, {0x8000, "1601"}, {0x10000, "1607"}, {0x20000, "1606"},
};
constexpr std::uint32_t kPolicyAllow = 0;
// Must differ from kPolicyAllow, so that an action with no stored value is not reported as
// allowed.
constexpr std::uint32_t kMissingAction = 1;

constexpr std::uint32_t kSettingSize = 256;
// With the six characters of "CLSID\" in front, the longest class path is 128 characters.
constexpr std::size_t kClassIdChars = 122;
constexpr std::uint32_t kClassNameSize = 128;
constexpr std::uint32_t kReceiveWindowSize = 20;
constexpr int kHostNameSize = 256;
constexpr std::uint32_t kSystemFolderSize = 256;

std::string SettingText(ProbeKit& kit, const char* name) {
    // Zeroed first, so a read that stores nothing leaves the empty text.
    char text[kSettingSize] = {};
    RegGetString(kit.machine(), platform::kHkeyCurrentUser, kInternetSettings, name, text, sizeof text, nullptr);
    return text;
}

}  // namespace

// Builds the mask from one key opened once. With "1C00" at 0x10000, "1200" and "1400" at 0 and the
// other actions at 3, the result is 0x1 | 0x2 | 0x80 = 0x83.
std::int32_t IeRestricted(ProbeKit& kit) {
    RegKey zone(kit.machine());
    if (!zone.Open(platform::kHkeyCurrentUser, kRestrictedZone)) return 0;
    std::int32_t bits = 0;
    std::uint32_t java = 0;
    zone.GetDword("1C00", &java, 0);
    if (java != 0) bits |= 0x1;
    for (const ZoneAction& action : kZoneActions) {
        // Set again for each action, so one action's policy cannot carry over to the next.
        std::uint32_t policy = kMissingAction;
        zone.GetDword(action.value, &policy, kMissingAction);
        if (policy == kPolicyAllow) bits |= action.bit;
    }
    zone.Close();
    return bits;
}

// The position of a name in the array is its bit number, so reordering the names changes the
// answer. With the first two values at 1 and the third at 0, the result is 0x1 | 0x2 = 3.
std::int16_t IeFlags(ProbeKit& kit) {
    RegKey settings(kit.machine());
    if (!settings.Open(platform::kHkeyCurrentUser, kInternetSettings)) return 0;
    std::int16_t flags = 0;
    const char* names[] = {"ProxyEnable", "EnableHttp1_1", "ProxyHttp1.1"};
    for (int i = 0; i < 3; ++i) {
        std::uint32_t value = 0;
        settings.GetDword(names[i], &value, 0);
        if (value != 0) flags = static_cast<std::int16_t>(flags | (1 << i));
    }
    settings.Close();
    return flags;
}

std::string IeProxyServer(ProbeKit& kit) { return SettingText(kit, "ProxyServer"); }
std::string IeAutoConfigUrl(ProbeKit& kit) { return SettingText(kit, "AutoConfigURL"); }

std::string BrowserHelperObjects(ProbeKit& kit) {
    platform::Machine& m = kit.machine();
    RegKey helpers(m);
    if (!helpers.Open(platform::kHkeyLocalMachine, kHelperObjects)) return {};
    NameList list;
    helpers.ForEachSubkey([&](platform::Handle, const char* classId) {
        // Cuts an overlong subkey name before it becomes part of a path; the full name is still
        // what GetString receives as its fallback below.
        const std::string path = "CLSID\\" + std::string(classId, std::min(std::strlen(classId), kClassIdChars));
        RegKey cls(m);
        if (cls.Open(platform::kHkeyClassesRoot, path.c_str())) {
            char name[kClassNameSize] = {};
            cls.GetString(nullptr, name, sizeof name, classId);
            list.Add(name);
        } else {
            list.Add(path.c_str());
        }
        return 0;
    });
    helpers.Close();
    return list.Take();
}

std::int16_t AdvertisingComponentVersion(ProbeKit& kit) {
    platform::Machine& m = kit.machine();
    char folder[kSystemFolderSize] = {};
    // A returned length at or above the buffer size means the folder did not fit, and 0 means the
    // call failed; neither leaves a usable folder text.
    const std::uint32_t n = m.paths ? m.paths->GetSystemDirectoryA(folder, sizeof folder) : 0;
    if (n == 0 || n >= sizeof folder) folder[0] = '\0';
    const std::string path = std::string(folder) + "\\advert.dll";
    if (!m.storage) return 0;
    const platform::Handle file = m.storage->CreateFileA(path.c_str(), platform::kFileGenericRead,
                                                         platform::kFileShareReadMode, platform::kFileOpenExisting,
                                                         platform::kFileAttributeNormal);
    if (!file) return 0;
    // The file is opened just to learn whether it exists, which separates the answer 0 from -1.
    // The handle is closed before the version block is read by path.
    m.storage->CloseHandle(file);
    std::vector<std::uint8_t> block;
    if (ReadVersionBlock(m, path.c_str(), &block) != VersionBlockRead::kRead) return -1;
    // The version itself is not answered; reading it shows the block is whole.
    char version[kVersionStringSize] = {};
    GetVersionString(m, block.data(), "FileVersion", version, sizeof version);
    return 1;
}

std::int32_t ReceiveWindow(ProbeKit& kit) {
    platform::Machine& m = kit.machine();
    // The two Windows families keep the setting under different keys and in different forms, a
    // number here and text below.
    if (kit.DetectOs()) {
        std::uint32_t size = 0;
        RegGetDword(m, platform::kHkeyLocalMachine, kTcpipParameters, "TcpWindowSize", &size, 0);
        return static_cast<std::int32_t>(size);
    }
    char text[kReceiveWindowSize] = {};
    RegGetString(m, platform::kHkeyLocalMachine, kMstcp, "DefaultRcvWindow", text, sizeof text, nullptr);
    // A signed decimal number after any blanks, up to the first other character; kept within
    // 32 bits.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

std::string HostIpAddress(ProbeKit& kit) {
    platform::Network* sockets = kit.machine().network;
    // Returning here skips WSACleanup, which is right only because no startup succeeded; every
    // path after this point reaches the cleanup.
    if (!sockets || sockets->WSAStartup(platform::kWinsockVersion11) != 0) return {};
    std::string dotted;
    char name[kHostNameSize] = {};
    if (sockets->gethostname(name, kHostNameSize) == 0) {
        // A name that fills the buffer may come back without its terminator, so one is forced
        // before the lookup.
        name[kHostNameSize - 1] = '\0';
        // The first IPv4 address of the name; an answer of another kind has none.
        platform::HostEntry host;
        if (sockets->gethostbyname(name, &host) && host.h_addrtype == platform::kAfInet && host.h_length == 4 &&
            host.addressCount > 0) {
            std::uint32_t address = 0;
            // Copies the four bytes in the order the resolver gave them, network order, which
            // inet_ntoa expects; swapping them would print the address backwards.
            std::memcpy(&address, host.address, sizeof address);
            char text[32] = {};
            sockets->inet_ntoa(address, text, sizeof text);
            text[sizeof text - 1] = '\0';
            dotted = text;
        }
    }
    sockets->WSACleanup();
    return dotted;
}

}  // namespace fnd
