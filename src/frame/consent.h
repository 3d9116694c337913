// The consent gate: nothing is gathered until the person at the machine agreed once in this
// process. And the site lock: inside a browser only pages of the allowed hosts may ask.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace fnd {

// Process-wide consent flag (0 closed, 1 open). Only ever set to 1.
struct ConsentState {
    std::int32_t consentGiven = 0;
};

// The text a page URL has when the object is not hosted by a browser.
inline constexpr const char* kLocalPage = "LOCAL";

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
// The site lock: true for "LOCAL" (no browser page) and for http or https pages on an
// allowed host; every other page is refused.
bool SiteLockAllows(platform::Machine& machine, const char* pageUrl);

// What every gated member runs first: the site lock for the hosting page, then the consent
// gate. A refused page never shows a prompt.
bool PassGate(platform::Machine& machine, const char* pageUrl);

}  // namespace fnd
