// URL splitting with wininet.
#include <windows.h>
#include <wininet.h>

#include <vector>

#include "platform/internet.h"
#include "platform/win32/win32_machine.h"

namespace fnd::platform {

namespace {

// Splits a URL by letting wininet write each component into a local buffer, then copies the
// results into the caller's CrackedUrl. The object keeps no state, so calls are independent and
// one static instance serves them.
class Win32InternetArea final : public Internet {
public:
    bool InternetCrackUrlA(const char* url, CrackedUrl* parts) override {
        if (!url) return false;
        char scheme[32] = {};
        char host[256] = {};
        char user[256] = {};
        char password[256] = {};
        std::vector<char> path(INTERNET_MAX_URL_LENGTH, 0);
        std::vector<char> extra(INTERNET_MAX_URL_LENGTH, 0);

        URL_COMPONENTSA c{};
        // wininet checks this size before reading the rest. Each length goes in as the capacity of
        // its buffer, terminator included, and comes back as the length of the text.
        c.dwStructSize = sizeof c;
        c.lpszScheme = scheme;
        c.dwSchemeLength = sizeof scheme;
        c.lpszHostName = host;
        c.dwHostNameLength = sizeof host;
        c.lpszUserName = user;
        c.dwUserNameLength = sizeof user;
        c.lpszPassword = password;
        c.dwPasswordLength = sizeof password;
        c.lpszUrlPath = path.data();
        c.dwUrlPathLength = static_cast<DWORD>(path.size());
        c.lpszExtraInfo = extra.data();
        c.dwExtraInfoLength = static_cast<DWORD>(extra.size());
        // ICU_DECODE turns escapes such as %20 back into characters and needs caller-supplied
        // buffers like these. A failure returns before *parts is touched.
        if (!::InternetCrackUrlA(url, static_cast<DWORD>(::lstrlenA(url)), ICU_DECODE, &c)) return false;

        parts->scheme = static_cast<int>(c.nScheme);
        parts->hostName.assign(host);
        parts->port = c.nPort;
        parts->userName.assign(user);
        parts->password.assign(password);
        parts->urlPath.assign(path.data());
        parts->extraInfo.assign(extra.data());
        return true;
    }
};

}  // namespace

Internet& Win32Internet() {
    static Win32InternetArea area;
    return area;
}

}  // namespace fnd::platform
