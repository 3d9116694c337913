// The sys class natively: the members of src/sys/com/sys_object.cpp over the same core. A
// native object has no browser page: the gate and the prompts see a client outside a browser
// (the site lock lets it ask), as the component does for a client without a page. The sleep,
// the prompts, the ping and the upload run on the simulated machine.
#include "frame/build_settings.h"
#include "frame/consent.h"
#include "native_members_common.h"
#include "net/ping.h"
#include "net/upload.h"
#include "smbios/smbios.h"
#include "sys/app_inventory.h"
#include "sys/browser_settings.h"
#include "sys/config_probes.h"
#include "sys/devices.h"
#include "sys/file_info.h"
#include "sys/identity.h"
#include "sys/script_sleep.h"
#include "sys/windows_today.h"
#include "sys/windows_version.h"

namespace fndreplay::detail {
namespace {

// The build number script reads from ControlBuild (the last part of the version), as the
// component answers it.
constexpr int kControlBuild = 121;

class Sys final : public ClassObject {
public:
    explicit Sys(fnd::platform::Machine& on) : ClassObject(on), file_(kit()) {
        Identity();
        Files();
        Apps();
        Devices();
        Settings();
    }

private:
    // A gathered text of the kit.
    void Text(const char* name, std::string (*read)(fnd::ProbeKit&)) {
        Get(name, Vt::Bstr, [this, read](Out& o) { return Gathered(o.text, [&] { return ToBstr(read(kit())); }); });
    }
    // A gathered number of the kit, cast to the member's type.
    template <class R>
    void Long(const char* name, R (*read)(fnd::ProbeKit&)) {
        Get(name, Vt::Long, [this, read](Out& o) { return Gathered(o.i4, [&] { return static_cast<std::int32_t>(read(kit())); }); });
    }
    template <class R>
    void Short(const char* name, R (*read)(fnd::ProbeKit&)) {
        Get(name, Vt::Short, [this, read](Out& o) { return Gathered(o.i2, [&] { return static_cast<short>(read(kit())); }); });
    }
    // A monitor member: Name(short i).
    template <class R, class Slot>
    void Monitor(const char* name, Vt vt, R (*read)(const fnd::sys::DeviceInventory&, int), Slot Out::*slot) {
        Declare(name, Invocation::Get, {Vt::Short}, vt, [this, read, slot](const std::vector<In>& in, Out& o) {
            const auto i = static_cast<short>(in[0].number);
            return Gathered(o.*slot, [&] { return static_cast<Slot>(read(devices_, i)); });
        });
    }

    void Identity() {
        Get("OSVersion", Vt::Bstr, [this](Out& o) {
            return Gathered(o.text, [this] { return ToBstr(fnd::WindowsVersionText(machine(), "OSVersion")); });
        });
        Text("BIOS", fnd::MachineBios);
        Text("make", fnd::MachineMaker);
        Text("model", fnd::MachineModel);
        Text("comp_name", fnd::MachineComputerName);
        Text("serial", fnd::MachineSerial);
        Get("PSN", Vt::Bstr, [this](Out& o) { return Ungated(o.text, [this] { return ToBstr(""); }); });
        Text("BUS", fnd::MachineBuses);
        Declare("Sleep", Invocation::Call, {Vt::Int}, Vt::Void, [this](const std::vector<In>& in, Out&) {
            fnd::ScriptSleep(machine(), in[0].number);
            return kSOk;
        });
        Get("ControlBuild", Vt::Short, [this](Out& o) { return Ungated(o.i2, [] { return static_cast<short>(kControlBuild); }); });
        Get("OfficeSecurityCheck", Vt::Long, [this](Out& o) { return Ungated(o.i4, [] { return 0; }); });
        Call("Enable", Vt::Long, [this](Out& o) {
            return Ungated(o.i4, [this] { return static_cast<std::int32_t>(PageMayAsk() && fnd::ConsentGate(machine())); });
        });
        Get("IEAutoConfigURLContents", Vt::Bstr, [this](Out& o) { return Ungated(o.text, [this] { return ToBstr(""); }); });
        Declare("Enable2", Invocation::Call, {Vt::Short}, Vt::Long, [this](const std::vector<In>& in, Out& o) {
            const auto brand = static_cast<std::int16_t>(in[0].number);
            return Ungated(o.i4, [&] { return static_cast<std::int32_t>(PageMayAsk() && fnd::BrandedConsent(machine(), brand)); });
        });
        // A null structure or item from script is the empty name, which answers the empty text.
        Declare("SMBIOSstring", Invocation::Get, {Vt::Bstr, Vt::Short, Vt::Bstr}, Vt::Bstr,
                [this](const std::vector<In>& in, Out& o) {
                    const auto i = static_cast<short>(in[1].number);
                    return Gathered(o.text, [&] {
                        return ToBstr(fnd::SmbiosQuery(kit(), ToAnsi(in[0].text).c_str(), i, ToAnsi(in[2].text).c_str()));
                    });
                });
        Text("BIOSID", fnd::ReadBiosId);
        Get("WindowsInstallDate", Vt::Date,
            [this](Out& o) { return Gathered(o.r8, [this] { return fnd::WindowsInstallDate(kit()); }); });
        Get("OSProductType", Vt::Bstr, [this](Out& o) {
            return Gathered(o.text, [this] { return ToBstr(fnd::WindowsVersionText(machine(), "ProductType")); });
        });
        // A null item from script is the empty name, which matches no item.
        Declare("WindowsVersion", Invocation::Call, {Vt::Bstr}, Vt::Bstr, [this](const std::vector<In>& in, Out& o) {
            return Gathered(o.text, [&] { return ToBstr(fnd::WindowsVersionAnswer(machine(), ToAnsi(in[0].text).c_str())); });
        });
    }

    // File information. An absent BSTR value is the empty text.
    void Files() {
        Declare("FilePath", Invocation::Get, {Vt::Short}, Vt::Bstr, [this](const std::vector<In>&, Out& o) {
            return Gathered(o.text, [this] { return ToBstr(file_.Path()); });
        });
        Declare("FilePath", Invocation::Put, {Vt::Short, Vt::Bstr}, Vt::Void, [this](const std::vector<In>& in, Out&) {
            if (!Gate()) return kEFail;
            file_.SetPath(static_cast<short>(in[0].number), ToAnsi(in[1].text));
            return kSOk;
        });
        Get("FileVersion", Vt::Bstr, [this](Out& o) { return Gathered(o.text, [this] { return ToBstr(file_.FileVersion()); }); });
        Get("FileTime", Vt::Date, [this](Out& o) { return Gathered(o.r8, [this] { return file_.LastWriteDate(); }); });
        Get("FileSize", Vt::Long, [this](Out& o) { return Gathered(o.i4, [this] { return file_.Size(); }); });
        Get("FileProductName", Vt::Bstr,
            [this](Out& o) { return Gathered(o.text, [this] { return ToBstr(file_.VersionString("ProductName")); }); });
        Get("FileCompanyName", Vt::Bstr,
            [this](Out& o) { return Gathered(o.text, [this] { return ToBstr(file_.VersionString("CompanyName")); }); });
        Get("FileName", Vt::Bstr, [this](Out& o) { return Gathered(o.text, [this] { return ToBstr(file_.Name()); }); });
        Declare("FileName", Invocation::Put, {Vt::Bstr}, Vt::Void, [this](const std::vector<In>& in, Out&) {
            if (!Gate()) return kEFail;
            file_.SetName(ToAnsi(in[0].text));
            return kSOk;
        });
        Get("FileDescription", Vt::Bstr,
            [this](Out& o) { return Gathered(o.text, [this] { return ToBstr(file_.VersionString("FileDescription")); }); });
    }

    // Application inventory.
    void Apps() {
        Get("InstalledApps", Vt::Bstr,
            [this](Out& o) { return Gathered(o.text, [this] { return ToBstr(fnd::InstalledApps(machine())); }); });
        Get("RunningApps", Vt::Bstr, [this](Out& o) { return Gathered(o.text, [this] { return ToBstr(fnd::RunningApps(machine())); }); });
        Declare("enumApps", Invocation::Call, {Vt::Short}, Vt::Short, [this](const std::vector<In>& in, Out& o) {
            const auto index = static_cast<short>(in[0].number);
            return Gathered(o.i2, [&] { return static_cast<short>(fnd::EnumApps(kit(), index, apps_.runningAppsOnly)); });
        });
        Declare("enumAppDetails", Invocation::Call, {Vt::Short}, Vt::Short, [this](const std::vector<In>& in, Out& o) {
            const auto index = static_cast<short>(in[0].number);
            return Ungated(o.i2, [&] { return static_cast<short>(fnd::EnumAppDetails(machine(), index) ? 1 : 0); });
        });
        Get("AppDetailName", Vt::Bstr, [this](Out& o) { return Ungated(o.text, [this] { return ToBstr(fnd::AppDetailName(machine())); }); });
        Get("AppDetailValue", Vt::Bstr,
            [this](Out& o) { return Gathered(o.text, [this] { return ToBstr(fnd::AppDetailValue(machine())); }); });
        Get("RunningAppsOnly", Vt::Long,
            [this](Out& o) { return Gathered(o.i4, [this] { return static_cast<std::int32_t>(apps_.runningAppsOnly); }); });
        Declare("RunningAppsOnly", Invocation::Put, {Vt::Long}, Vt::Void, [this](const std::vector<In>& in, Out&) {
            if (!Gate()) return kEFail;
            apps_.runningAppsOnly = in[0].number;
            return kSOk;
        });
    }

    // Devices and monitors.
    void Devices() {
        Declare("DeviceInfo", Invocation::Call, {Vt::Int}, Vt::Short, [this](const std::vector<In>& in, Out& o) {
            const int index = in[0].number;
            return Gathered(o.i2, [&] { return static_cast<short>(fnd::sys::DeviceInfo(kit(), devices_, index)); });
        });
        Get("DeviceClass", Vt::Bstr, [this](Out& o) { return Gathered(o.text, [this] { return ToBstr(devices_.current.deviceClass); }); });
        Get("DeviceVendor", Vt::Bstr, [this](Out& o) { return Gathered(o.text, [this] { return ToBstr(devices_.current.vendor); }); });
        Get("DeviceProduct", Vt::Bstr, [this](Out& o) { return Gathered(o.text, [this] { return ToBstr(devices_.current.product); }); });
        Get("DeviceDriverDate", Vt::Bstr,
            [this](Out& o) { return Gathered(o.text, [this] { return ToBstr(devices_.current.driverDate); }); });
        Get("DeviceCFlags", Vt::Long,
            [this](Out& o) { return Gathered(o.i4, [this] { return static_cast<std::int32_t>(devices_.current.configFlags); }); });
        Get("DeviceProblem", Vt::Long,
            [this](Out& o) { return Gathered(o.i4, [this] { return static_cast<std::int32_t>(devices_.current.problem); }); });
        Get("DeviceStatus", Vt::Long,
            [this](Out& o) { return Gathered(o.i4, [this] { return static_cast<std::int32_t>(devices_.current.status); }); });
        Declare("Monitor", Invocation::Get, {Vt::Short}, Vt::Bstr, [this](const std::vector<In>& in, Out& o) {
            const auto i = static_cast<short>(in[0].number);
            return Gathered(o.text, [&] { return ToBstr(fnd::sys::MonitorName(devices_, i)); });
        });
        Monitor("MonMaxHRes", Vt::Short, fnd::sys::MonitorMaxHRes, &Out::i2);
        Monitor("MonMaxVRes", Vt::Short, fnd::sys::MonitorMaxVRes, &Out::i2);
        Monitor("MonMaxHSize", Vt::Short, fnd::sys::MonitorMaxHSize, &Out::i2);
        Monitor("MonMaxVSize", Vt::Short, fnd::sys::MonitorMaxVSize, &Out::i2);
        Declare("MonitorRanges", Invocation::Get, {Vt::Short}, Vt::Bstr, [this](const std::vector<In>& in, Out& o) {
            const auto i = static_cast<short>(in[0].number);
            return Gathered(o.text, [&] { return ToBstr(fnd::sys::MonitorRanges(devices_, i)); });
        });
        Get("NMonitors", Vt::Short, [this](Out& o) { return Gathered(o.i2, [this] { return static_cast<short>(devices_.monitorCount); }); });
        Monitor("ManufactureYear", Vt::Short, fnd::sys::MonitorYear, &Out::i2);
        Monitor("ManufactureWeek", Vt::Short, fnd::sys::MonitorWeek, &Out::i2);
        Monitor("MonSerialNr", Vt::Long, fnd::sys::MonitorSerial, &Out::i4);
    }

    void Settings() {
        Short("NumFonts", fnd::NumFonts);
        Long("flags", fnd::ConfigFlags);
        Long("isLaptop", fnd::IsLaptop);
        Long("IERestricted", fnd::IeRestricted);
        Declare("Ping", Invocation::Call, {Vt::Bstr}, Vt::Long, [this](const std::vector<In>& in, Out& o) {
            return Gathered(o.i4, [&] { return static_cast<std::int32_t>(fnd::net::Ping(machine(), ToAnsi(in[0].text))); });
        });
        Short("AureateVersion", fnd::AdvertisingComponentVersion);
        Long("FloppyFastBoot", fnd::FloppyFastBoot);
        Text("PagingDrive", fnd::PagingDrive);
        Long("MinPagingFileSize", fnd::MinPagingFileSize);
        Long("MaxPagingFileSize", fnd::MaxPagingFileSize);
        Long("MaxPhysPage", fnd::MaxPhysPage);
        Long("MinFileCache", fnd::MinFileCache);
        Long("MaxFileCache", fnd::MaxFileCache);
        Declare("FreeSystemResources", Invocation::Get, {Vt::Short}, Vt::Short, [this](const std::vector<In>& in, Out& o) {
            const auto i = static_cast<std::int16_t>(in[0].number);
            return Gathered(o.i2, [&] { return static_cast<short>(fnd::FreeSystemResources(kit(), i)); });
        });
        Get("UpBandwidth", Vt::Short, [this](Out& o) {
            return Gathered(o.i2, [this] {
                return fnd::net::UpBandwidth(
                    kit(), {fnd::settings::kUploadHost, static_cast<std::uint16_t>(fnd::settings::kUploadPort)});
            });
        });
        Long("RWin", fnd::ReceiveWindow);
        Text("IPAddress", fnd::HostIpAddress);
        Short("IEFlags", fnd::IeFlags);
        Text("IEProxyServer", fnd::IeProxyServer);
        Text("IEAutoConfigURL", fnd::IeAutoConfigUrl);
        Text("BHOs", fnd::BrowserHelperObjects);
    }

    // The site lock for the consent prompts themselves: a page outside the allowed hosts
    // never sees a prompt.
    bool PageMayAsk() { return fnd::SiteLockAllows(machine(), JudgedPage()); }

    fnd::FileInfo file_;                 // the file of the file information members
    fnd::sys::DeviceInventory devices_;  // the current device, the device table and the monitors
    fnd::AppScanSettings apps_;          // how far this object's application scans go
};

}  // namespace

std::unique_ptr<ClassObject> MakeSys(fnd::platform::Machine& machine) { return std::make_unique<Sys>(machine); }

}  // namespace fndreplay::detail
