// The consent gate: nothing is gathered until the person at the machine agreed once in this
// process. And the site lock: inside a browser only pages of the allowed hosts may ask.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/machine.h"

namespace fnd {

// Process-wide consent flag (0 closed, 1 open). Only ever set to 1.
struct ConsentState {
    std::int32_t consentGiven = 0;
};

// The text a page URL has when the object is not hosted by a browser.
inline constexpr const char* kLocalPage = "LOCAL";

// The page hosting an object as the site lock judges it. "No browser page" is a state of its
// own: no text a page can give reads as it.
struct PageAddress {
    enum class Kind {
        kNoPage,     // no site, no browser service, or a browser that tells no URL
        kUrl,        // the browser's URL, whole and exactly as it gave it, in the ANSI code page
        kUnjudged,   // a URL that cannot be judged as given: a character without an exact ANSI
                     // form, an embedded NUL, or longer than a page URL may be
    };
    Kind kind = Kind::kNoPage;
    std::string url;  // kUrl only

    static PageAddress NoPage() { return {}; }
    static PageAddress Url(std::string text) { return {Kind::kUrl, std::move(text)}; }
    static PageAddress Unjudged() { return {Kind::kUnjudged, std::string()}; }
};

// 1 when gathering is allowed; shows the default prompt while consent is not given.
int ConsentGate(platform::Machine& machine);
// The same with the prompt of brand 1 to 4 (others use the default prompt).
int BrandedConsent(platform::Machine& machine, std::int16_t brand);
// Opens the gate without a prompt.
void Enable3(platform::Machine& machine);

// Dot-boundary, case-insensitive suffix match of `host` against `allowed`.
bool HostMatches(const char* allowed, const char* host);
// True when `url` is an http URL on an allowed host.
bool SiteCheck(platform::Machine& machine, const char* url);
// The same for a hosting page: only a URL can be on an allowed host.
bool SiteCheck(platform::Machine& machine, const PageAddress& page);
// The site lock for a browser page's URL: true for http or https pages on an allowed host;
// every other page is refused (the text "LOCAL" too: it is no page of an allowed host).
bool SiteLockAllows(platform::Machine& machine, const char* pageUrl);
// The site lock for the hosting page: true outside a browser and for a URL the lock allows;
// a URL that cannot be judged is refused.
bool SiteLockAllows(platform::Machine& machine, const PageAddress& page);

// What every gated member runs first: the site lock for the hosting page, then the consent
// gate. A refused page never shows a prompt.
bool PassGate(platform::Machine& machine, const PageAddress& page);

}  // namespace fnd
