// The page check on arbitrary URL text: the site lock (every gated member's first question) and
// the site check behind SiteAllowed, over the simulated URL splitter. Whatever the text, an
// accepted URL's host as written after "://" is one of the allowed hosts or a name under one,
// so no spelling of another host gets through.
// fuzz-sources: src/frame/consent.cpp src/sim/fake_ui.cpp src/sim/fake_critical_section.cpp
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "sim/fake_ui.h"
#include "frame/build_settings.h"
#include "frame/consent.h"
#include "platform/machine.h"

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The host as a browser reads it from the text: after "://", up to the port, path, query or
// fragment, after the last '@' of that part.
std::string BrowserHost(const std::string& url) {
    const std::size_t start = url.find("://");
    if (start == std::string::npos) return std::string();
    std::string authority = url.substr(start + 3, url.find_first_of("/?#\\", start + 3) - (start + 3));
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);
    return Lower(authority.substr(0, authority.find(':')));
}

bool UnderAllowedHost(const std::string& host) {
    for (const char* allowed : fnd::settings::allowedHosts) {
        const std::string a = Lower(allowed);
        if (host == a) return true;
        if (host.size() >= a.size() && host.compare(host.size() - a.size(), a.size(), a) == 0 &&
            host[host.size() - a.size() - 1] == '.')
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string url(reinterpret_cast<const char*>(data), size);
    url = url.substr(0, url.find('\0'));
    fnd::fake::FakeInternet internet;
    fnd::platform::Machine machine;
    machine.internet = &internet;

    const bool checked = fnd::SiteCheck(machine, url.c_str());
    const bool locked = fnd::SiteLockAllows(machine, url.c_str());
    if (checked && !locked) __builtin_trap();  // an allowed page may always ask
    if (checked && Lower(url.substr(0, 7)) != "http://") __builtin_trap();
    if ((checked || locked) && !UnderAllowedHost(BrowserHost(url))) __builtin_trap();

    // The host comparison alone, with the text as the host: the name itself in any letter
    // case, or the name after a dot.
    const std::string host = Lower(url);
    for (const char* allowed : fnd::settings::allowedHosts) {
        const std::string a = "." + Lower(allowed);
        const bool want = host == a.substr(1) ||
                          (host.size() >= a.size() && host.compare(host.size() - a.size(), a.size(), a) == 0);
        if (fnd::HostMatches(allowed, url.c_str()) != want) __builtin_trap();
    }
    return 0;
}
