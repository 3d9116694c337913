// URL splitting (wininet).
#pragma once

#include <string>

namespace fnd::platform {

constexpr int kInternetSchemeHttp = 3;
constexpr int kInternetSchemeHttps = 4;
constexpr int kInternetSchemeFile = 5;

struct CrackedUrl {
    int scheme = 0;         // INTERNET_SCHEME_*: 3 http, 4 https, 5 file, ...
    std::string hostName;   // lpszHostName
    unsigned port = 0;      // nPort (the scheme's default when the URL names none)
    std::string userName;   // lpszUserName
    std::string password;   // lpszPassword
    std::string urlPath;    // lpszUrlPath
    std::string extraInfo;  // lpszExtraInfo ("?query" and "#fragment")
};

class Internet {
public:
    virtual ~Internet() = default;

    // InternetCrackUrlA(url, lstrlenA(url), ICU_DECODE, ...) with a 32-byte scheme buffer and a
    // 256-byte host buffer. False when the URL cannot be split or a part does not fit.
    virtual bool InternetCrackUrlA(const char* url, CrackedUrl* parts) = 0;
};

}  // namespace fnd::platform
