// A client of the sys class's device and monitor members under Wine: opens the consent gate
// through the exported Enable3, creates Fennodyne.sys and prints one "name=value" line per
// answer ("name=!0x80004005" for a failed call).
//
//   devclient.exe <path of Fennodyne.dll> [--ask] <request>...
//
// Requests:
//   walk       DeviceInfo(0), (1), ... until it answers 0, each device as
//              "device.<i>=class|vendor|product|driver date|config flags|problem|status|key"
//              (the key from the site table's DeviceKeyPath), then "devices=<count>", the
//              record after the failed call ("after=..."), DeviceInfo(-1), NMonitors and each
//              monitor as "monitor.<i>=name|hres|vres|hsize|vsize|ranges|year|week|serial"
//              (serial in hex), and the members for indexes outside the table.
//   setupapi   what the setup API itself lists: "setupapi.<i>=class|description|first
//              hardware ID|status|problem" and "setupapi=<count>".
//   gated      every device and monitor member (and DeviceKeyPath) once, each printed as
//              "gated.<member>=<HRESULT>|untouched" or "...|written" (the out-parameter kept or
//              not). With --ask as the first argument after the path, the consent gate is not
//              opened in advance, so each call meets the prompt.
#include <windows.h>
#include <oleauto.h>
#include <setupapi.h>
#include <cfgmgr32.h>

#include <cstdio>
#include <string>

#include "Fennodyne_h.h"
#include "sys/com/sys_site.h"
#include "wine/component_client.h"

namespace {

// Asks WideCharToMultiByte for the byte count first, then fills a string of exactly that size. The
// length comes from SysStringLen, so no terminator is counted. A null BSTR gives an empty string,
// so null and empty answers print alike.
std::string Narrow(BSTR text) {
    if (!text) return std::string();
    const int length = WideCharToMultiByte(CP_ACP, 0, text, SysStringLen(text), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, SysStringLen(text), &out[0], length, nullptr, nullptr);
    return out;
}

// The leading "!" sets a failure apart from a value in the same field. The text takes 11
// characters and a terminator, which fits the 16 bytes.
std::string Hr(HRESULT hr) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "!0x%08lX", static_cast<unsigned long>(hr));
    return buffer;
}

// Runs a getter that hands over a BSTR, copies the text and frees the BSTR. After a failed call
// the out value is neither read nor freed, and the HRESULT takes the place of the text.
template <class Getter>
std::string Text(Getter get) {
    BSTR value = nullptr;
    const HRESULT hr = get(&value);
    if (FAILED(hr)) return Hr(hr);
    std::string text = Narrow(value);
    SysFreeString(value);
    return text;
}

// T is the type the getter writes, short or LONG. The value is widened to long before printing, so
// a format passed in must take exactly one long.
template <class T, class Getter>
std::string Number(Getter get, const char* format = "%ld") {
    // A getter that succeeds without writing therefore prints 0.
    T value = 0;
    const HRESULT hr = get(&value);
    if (FAILED(hr)) return Hr(hr);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, static_cast<long>(value));
    return buffer;
}

// The device getters take no index: record() reads what the object holds after the latest
// DeviceInfo call, so each call must come right before its record. The monitor getters take the
// index themselves and need no such step.
void Walk(Isys* sys) {
    fnd::com::ISysSite* site = nullptr;
    // The pointer is used as ISysSite, so the interface answered for this IID must carry
    // DeviceKeyPath as well. If it is refused, site stays null and the last field of each record
    // reads "!nosite".
    sys->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&site));
    // Each getter fails on its own: its "!0x..." code fills its field and the rest are still read,
    // so the columns keep their places.
    auto record = [&] {
        std::string line = Text([&](BSTR* v) { return sys->get_DeviceClass(v); });
        line += "|" + Text([&](BSTR* v) { return sys->get_DeviceVendor(v); });
        line += "|" + Text([&](BSTR* v) { return sys->get_DeviceProduct(v); });
        line += "|" + Text([&](BSTR* v) { return sys->get_DeviceDriverDate(v); });
        line += "|" + Number<LONG>([&](LONG* v) { return sys->get_DeviceCFlags(v); });
        line += "|" + Number<LONG>([&](LONG* v) { return sys->get_DeviceProblem(v); });
        line += "|" + Number<LONG>([&](LONG* v) { return sys->get_DeviceStatus(v); });
        line += "|" + (site ? Text([&](BSTR* v) { return site->DeviceKeyPath(v); }) : std::string("!nosite"));
        return line;
    };
    // Declared outside the loop because it is both the index and the final count: when 0, 1 and 2
    // are found and 3 is not, the loop stops with count at 3.
    int count = 0;
    for (;; ++count) {
        short found = 0;
        const HRESULT hr = sys->DeviceInfo(count, &found);
        // A failed call ends the walk but not the request; the count and the monitor lines are
        // still printed.
        if (FAILED(hr)) {
            std::printf("DeviceInfo(%d)=%s\n", count, Hr(hr).c_str());
            break;
        }
        if (!found) break;
        std::printf("device.%d=%s\n", count, record().c_str());
    }
    std::printf("devices=%d\n", count);
    // Read before DeviceInfo(-1), so that call cannot influence this record.
    std::printf("after=%s\n", record().c_str());
    std::printf("DeviceInfo(-1)=%s\n", Number<short>([&](short* v) { return sys->DeviceInfo(-1, v); }).c_str());
    const std::string monitors = Number<short>([&](short* v) { return sys->get_NMonitors(v); });
    std::printf("NMonitors=%s\n", monitors.c_str());
    // A failed call left text such as "!0x80004005" here; atoi stops at the "!" and gives 0, so
    // the monitor loop is skipped.
    const int n = std::atoi(monitors.c_str());
    for (short i = 0; i < n; ++i) {
        std::string line = Text([&](BSTR* v) { return sys->get_Monitor(i, v); });
        line += "|" + Number<short>([&](short* v) { return sys->get_MonMaxHRes(i, v); });
        line += "|" + Number<short>([&](short* v) { return sys->get_MonMaxVRes(i, v); });
        line += "|" + Number<short>([&](short* v) { return sys->get_MonMaxHSize(i, v); });
        line += "|" + Number<short>([&](short* v) { return sys->get_MonMaxVSize(i, v); });
        line += "|" + Text([&](BSTR* v) { return sys->get_MonitorRanges(i, v); });
        line += "|" + Number<short>([&](short* v) { return sys->get_ManufactureYear(i, v); });
        line += "|" + Number<short>([&](short* v) { return sys->get_ManufactureWeek(i, v); });
        // Eight hex digits with leading zeros: a serial of 6699 prints as 00001A2B.
        line += "|" + Number<LONG>([&](LONG* v) { return sys->get_MonSerialNr(i, v); }, "%08lX");
        std::printf("monitor.%d=%s\n", i, line.c_str());
    }
    // These fixed indexes are asked whatever NMonitors answered, so the lines appear even when the
    // loop above printed nothing.
    std::printf("Monitor(4)=%s\n", Text([&](BSTR* v) { return sys->get_Monitor(4, v); }).c_str());
    std::printf("Monitor(-1)=%s\n", Text([&](BSTR* v) { return sys->get_Monitor(-1, v); }).c_str());
    std::printf("MonSerialNr(7)=%s\n", Number<LONG>([&](LONG* v) { return sys->get_MonSerialNr(7, v); }).c_str());
    if (site) site->Release();
}

// The buffer starts zeroed and the API is told it is two bytes shorter, so the text ends in a null
// even if the stored data does not. A list of strings, such as the hardware IDs, is cut at its
// first null and gives the first entry. A property that is missing or too long gives an empty
// string.
std::string Property(HDEVINFO list, SP_DEVINFO_DATA* device, DWORD property) {
    char buffer[4096] = {};
    if (!SetupDiGetDeviceRegistryPropertyA(list, device, property, nullptr, reinterpret_cast<BYTE*>(buffer),
                                           sizeof buffer - 2, nullptr))
        return std::string();
    return buffer;
}

void ListSetupApi() {
    HDEVINFO list = SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
    // This API reports failure as INVALID_HANDLE_VALUE, not as null.
    if (list == INVALID_HANDLE_VALUE) {
        std::printf("setupapi=!invalid\n");
        return;
    }
    DWORD i = 0;
    for (;; ++i) {
        SP_DEVINFO_DATA device = {};
        // The size must be set before the call, or SetupDiEnumDeviceInfo rejects the structure.
        device.cbSize = sizeof device;
        // Fails once i is past the last device, which leaves i equal to the number listed.
        if (!SetupDiEnumDeviceInfo(list, i, &device)) break;
        ULONG status = 0, problem = 0;
        // When the status cannot be read both numbers become 0, so "0|0" may also mean that no
        // status was available.
        if (CM_Get_DevNode_Status(&status, &problem, device.DevInst, 0) != CR_SUCCESS) status = problem = 0;
        std::printf("setupapi.%lu=%s|%s|%s|%lu|%lu\n", static_cast<unsigned long>(i),
                    Property(list, &device, SPDRP_CLASS).c_str(), Property(list, &device, SPDRP_DEVICEDESC).c_str(),
                    Property(list, &device, SPDRP_HARDWAREID).c_str(), status, problem);
    }
    SetupDiDestroyDeviceInfoList(list);
    std::printf("setupapi=%lu\n", static_cast<unsigned long>(i));
}

void Gated(Isys* sys) {
    // Only an address to compare with, not an allocated string: it must not be read or passed to
    // SysFreeString.
    static BSTR const kBstrSentinel = reinterpret_cast<BSTR>(static_cast<UINT_PTR>(0x5EA1ED00));
    // Prints the plain HRESULT for success too (0x00000000), without the "!" the other requests
    // use for failures.
    auto show = [](const char* member, HRESULT hr, bool untouched) {
        std::printf("gated.%s=0x%08lX|%s\n", member, static_cast<unsigned long>(hr), untouched ? "untouched" : "written");
    };
    auto text = [&](const char* member, auto call) {
        BSTR v = kBstrSentinel;
        const HRESULT hr = call(&v);
        show(member, hr, v == kBstrSentinel);
        // A member that wrote null counts as "written"; SysFreeString accepts null.
        if (v != kBstrSentinel) SysFreeString(v);
    };
    // A member that really answered -12345 would show as untouched; the same holds for longValue.
    auto shortValue = [&](const char* member, auto call) {
        short v = -12345;
        const HRESULT hr = call(&v);
        show(member, hr, v == -12345);
    };
    auto longValue = [&](const char* member, auto call) {
        LONG v = -12345;
        const HRESULT hr = call(&v);
        show(member, hr, v == -12345);
    };
    // Comes first because the device getters below depend on the device it selects.
    shortValue("DeviceInfo", [&](short* v) { return sys->DeviceInfo(0, v); });
    text("DeviceClass", [&](BSTR* v) { return sys->get_DeviceClass(v); });
    text("DeviceVendor", [&](BSTR* v) { return sys->get_DeviceVendor(v); });
    text("DeviceProduct", [&](BSTR* v) { return sys->get_DeviceProduct(v); });
    text("DeviceDriverDate", [&](BSTR* v) { return sys->get_DeviceDriverDate(v); });
    longValue("DeviceCFlags", [&](LONG* v) { return sys->get_DeviceCFlags(v); });
    longValue("DeviceProblem", [&](LONG* v) { return sys->get_DeviceProblem(v); });
    longValue("DeviceStatus", [&](LONG* v) { return sys->get_DeviceStatus(v); });
    text("Monitor", [&](BSTR* v) { return sys->get_Monitor(0, v); });
    shortValue("MonMaxHRes", [&](short* v) { return sys->get_MonMaxHRes(0, v); });
    shortValue("MonMaxVRes", [&](short* v) { return sys->get_MonMaxVRes(0, v); });
    shortValue("MonMaxHSize", [&](short* v) { return sys->get_MonMaxHSize(0, v); });
    shortValue("MonMaxVSize", [&](short* v) { return sys->get_MonMaxVSize(0, v); });
    text("MonitorRanges", [&](BSTR* v) { return sys->get_MonitorRanges(0, v); });
    shortValue("NMonitors", [&](short* v) { return sys->get_NMonitors(v); });
    shortValue("ManufactureYear", [&](short* v) { return sys->get_ManufactureYear(0, v); });
    shortValue("ManufactureWeek", [&](short* v) { return sys->get_ManufactureWeek(0, v); });
    longValue("MonSerialNr", [&](LONG* v) { return sys->get_MonSerialNr(0, v); });
    fnd::com::ISysSite* site = nullptr;
    sys->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&site));
    if (site) {
        text("DeviceKeyPath", [&](BSTR* v) { return site->DeviceKeyPath(v); });
        site->Release();
    }
}

}  // namespace

// Exits with 2 on bad usage and 4 when the component cannot be loaded or the object created,
// otherwise 0, even if requests printed failures. All requests run in argument order on one
// object, so state left by one carries over to the next.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: devclient <Fennodyne.dll> <request>...\n");
        return 2;
    }
    // Unbuffered, so the lines already printed survive if a later call crashes the process.
    setvbuf(stdout, nullptr, _IONBF, 0);
    fnd::client::Component component;
    if (!fnd::client::LoadComponent(argv[1], &component)) return 4;
    int first = 2;
    // Recognised only directly after the path; further on, "--ask" is taken as a request and
    // printed as unknown.
    if (argc > 2 && std::string(argv[2]) == "--ask")
        ++first;
    else
        component.enable3();
    CoInitialize(nullptr);
    Isys* sys = nullptr;
    if (FAILED(fnd::client::CreateServed(component, CLSID_sys, IID_Isys, "Fennodyne.sys",
                                         reinterpret_cast<void**>(&sys))))
        return 4;
    for (int i = first; i < argc; ++i) {
        const std::string request = argv[i];
        if (request == "walk")
            Walk(sys);
        else if (request == "gated")
            Gated(sys);
        else if (request == "setupapi")
            ListSetupApi();
        else
            std::printf("%s=!unknown\n", request.c_str());
    }
    // The object must go before CoUninitialize, which unloads the servers COM has loaded.
    sys->Release();
    CoUninitialize();
    return 0;
}
