// Browser and network settings of the sys class: the Restricted Sites zone, the proxy and
// automatic-configuration settings, the browser helper objects, the TCP receive window and the
// machine's IPv4 address. Each is read at the time of the call.
#pragma once

#include <cstdint>
#include <string>

namespace fnd {

class ProbeKit;

// The Restricted Sites zone's policies: 0x1 when "1C00" (Java permissions) is not 0, and one
// bit for each URL action whose policy is 0 (allow). 0 when the zone's key is missing.
std::int32_t IeRestricted(ProbeKit& kit);

// 0x1 "ProxyEnable", 0x2 "EnableHttp1_1", 0x4 "ProxyHttp1.1", each when not 0.
std::int16_t IeFlags(ProbeKit& kit);

// The "ProxyServer" and "AutoConfigURL" texts of the browser settings; empty when missing.
std::string IeProxyServer(ProbeKit& kit);
std::string IeAutoConfigUrl(ProbeKit& kit);

// The browser helper objects' class names, "; " between them; a class without a name shows its
// identifier, a missing class "CLSID\" and its identifier.
std::string BrowserHelperObjects(ProbeKit& kit);

// The advertising component "advert.dll" of the system folder: 0 when it is not there, 1 when
// it carries readable version information, -1 when it carries none.
std::int16_t AdvertisingComponentVersion(ProbeKit& kit);

// The TCP receive window setting: "TcpWindowSize" on the NT family, "DefaultRcvWindow" (text)
// on the Windows 95 family; 0 when missing.
std::int32_t ReceiveWindow(ProbeKit& kit);

// The first IPv4 address of the machine's host name, dotted; empty when the socket library
// does not start or the name does not resolve. Only asks the resolver.
std::string HostIpAddress(ProbeKit& kit);

}  // namespace fnd
