// URL splitting (wininet).
#pragma once

#include <string>

namespace fnd::platform {

constexpr int kInternetSchemeHttp = 3;
constexpr int kInternetSchemeHttps = 4;

struct CrackedUrl {
    int scheme = 0;         // INTERNET_SCHEME_*: 3 http, 4 https, 5 file, ...
    std::string hostName;   // lpszHostName
};

class Internet {
public:
    virtual ~Internet() = default;

    // InternetCrackUrlA(url, lstrlenA(url), ICU_DECODE, ...). False when the URL cannot be split.
    virtual bool InternetCrackUrlA(const char* url, CrackedUrl* parts) = 0;
};

}  // namespace fnd::platform
