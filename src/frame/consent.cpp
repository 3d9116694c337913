#include "frame/consent.h"

#include <cstring>

#include "frame/build_settings.h"
#include "platform/internet.h"
#include "platform/ui.h"

namespace fnd {

namespace {

constexpr std::uint32_t kPromptStyle = platform::kMbOkCancel | platform::kMbIconQuestion;

struct Prompt {
    const char* caption;
    const char* text;
};

constexpr Prompt kDefaultPrompt = {
    "Fennodyne Utility",
    "The Fennodyne Utility is about to gather data from your system.\n"
    "If you are testing your PC on the Fennodyne website, please click OK to continue.\n"
    "If you are not, click cancel."};

// Brand number - 1 -> prompt.
constexpr Prompt kBrandPrompts[4] = {
    {"Corvane Services",
     "The Fennodyne Utility is about to gather data from your system.\n"
     "If you are testing your PC on the Corvane Services website,\n"
     "please click OK to continue. If not, click Cancel."},
    {"Talmora",
     "We are about to gather data from your system. Please click OK to continue.\n"
     "This may take a few minutes to complete."},
    {"Rivetscope",
     "Rivetscope is about to gather data from your system.  If you are testing\n"
     "your system please click OK to continue. To stop the analysis, click Cancel."},
    {"Talmora",
     "We are about to gather data from your system. Please click OK to continue.\n"
     "This may take a few minutes to complete."},
};

int Ask(platform::Machine& machine, const Prompt& prompt) {
    ConsentState& state = machine.Shared<ConsentState>();
    if (machine.ui->MessageBoxA(prompt.text, prompt.caption, kPromptStyle) != platform::kIdOk) return 0;
    state.consentGiven = 1;
    return 1;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameTextIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (Lower(*a) != Lower(*b)) return false;
    return *a == *b;
}

bool PlainHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The host exactly as written between the scheme's "://" and the port or path. Only letters, digits, '-',
// '.' and a numeric port may stand there: escapes, user names and other separators are where a
// URL splitter and the browser can disagree about the host, so such a URL is refused.
bool WrittenHost(const char* url, std::string* host) {
    const char* start = url;
    while ((*start >= 'a' && *start <= 'z') || (*start >= 'A' && *start <= 'Z')) ++start;
    if (start == url || std::strncmp(start, "://", 3) != 0) return false;
    start += 3;
    const char* p = start;
    while (*p && PlainHostCharacter(*p)) ++p;
    host->assign(start, p);
    if (*p == ':') {
        ++p;
        while (*p >= '0' && *p <= '9') ++p;
    }
    return !host->empty() && (*p == 0 || *p == '/' || *p == '?' || *p == '#');
}

// The scheme and host of `url`, false when it cannot be split or when the split host is not
// the host written in the URL.
bool SchemeAndHost(platform::Machine& machine, const char* url, int* scheme, std::string* host) {
    if (!url || !machine.internet) return false;
    std::string written;
    if (!WrittenHost(url, &written)) return false;
    platform::CrackedUrl parts;
    if (!machine.internet->InternetCrackUrlA(url, &parts)) return false;
    if (!SameTextIgnoringCase(parts.hostName.c_str(), written.c_str())) return false;
    *scheme = parts.scheme;
    *host = parts.hostName;
    return true;
}

bool HostAllowed(const std::string& host) {
    for (const char* allowed : settings::allowedHosts)
        if (HostMatches(allowed, host.c_str())) return true;
    return false;
}

}  // namespace

int ConsentGate(platform::Machine& machine) {
    if (machine.Shared<ConsentState>().consentGiven) return 1;
    return Ask(machine, kDefaultPrompt);
}

int BrandedConsent(platform::Machine& machine, std::int16_t brand) {
    if (machine.Shared<ConsentState>().consentGiven) return 1;
    if (brand < 1 || brand > 4) return ConsentGate(machine);
    return Ask(machine, kBrandPrompts[brand - 1]);
}

void Enable3(platform::Machine& machine) { machine.Shared<ConsentState>().consentGiven = 1; }

bool HostMatches(const char* allowed, const char* host) {
    // An empty name on either side matches nothing (an empty allowed entry would otherwise
    // accept every host that ends in a dot).
    if (!allowed || !host || !*allowed || !*host) return false;
    const std::size_t allowedLength = std::strlen(allowed);
    const std::size_t hostLength = std::strlen(host);
    if (allowedLength > hostLength) return false;
    const char* tail = host + (hostLength - allowedLength);
    if (!SameTextIgnoringCase(tail, allowed)) return false;
    return allowedLength == hostLength || tail[-1] == '.';
}

bool SiteCheck(platform::Machine& machine, const char* url) {
    int scheme = 0;
    std::string host;
    if (!SchemeAndHost(machine, url, &scheme, &host) || scheme != platform::kInternetSchemeHttp) return false;
    return HostAllowed(host);
}

bool SiteCheck(platform::Machine& machine, const PageAddress& page) {
    return page.kind == PageAddress::Kind::kUrl && SiteCheck(machine, page.url.c_str());
}

bool SiteLockAllows(platform::Machine& machine, const char* pageUrl) {
    if (!pageUrl) return false;
    int scheme = 0;
    std::string host;
    if (!SchemeAndHost(machine, pageUrl, &scheme, &host)) return false;
    if (scheme != platform::kInternetSchemeHttp && scheme != platform::kInternetSchemeHttps) return false;
    return HostAllowed(host);
}

bool SiteLockAllows(platform::Machine& machine, const PageAddress& page) {
    switch (page.kind) {
    case PageAddress::Kind::kNoPage:
        return true;
    case PageAddress::Kind::kUrl:
        return SiteLockAllows(machine, page.url.c_str());
    case PageAddress::Kind::kUnjudged:
        break;
    }
    return false;
}

bool PassGate(platform::Machine& machine, const PageAddress& page) {
    return SiteLockAllows(machine, page) && ConsentGate(machine) == 1;
}

}  // namespace fnd
