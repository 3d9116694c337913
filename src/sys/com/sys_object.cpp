// The sys class: its automation members are thin wrappers over the core.
#include "Fennodyne_h.h"
#include "frame/build_settings.h"
#include "frame/com/bstr.h"
#include "frame/com/class_table.h"
#include "frame/com/dual_object.h"
#include "frame/consent.h"
#include "net/ping.h"
#include "net/upload.h"
#include "smbios/smbios.h"
#include "sys/app_inventory.h"
#include "sys/browser_settings.h"
#include "sys/com/sys_site.h"
#include "sys/config_probes.h"
#include "sys/devices.h"
#include "sys/file_info.h"
#include "sys/identity.h"
#include "sys/script_sleep.h"
#include "sys/windows_today.h"
#include "sys/windows_version.h"

namespace fnd::com {
namespace {

// The build number script reads from ControlBuild (the last part of the version).
constexpr int kControlBuild = 121;

class SysObject final : public DualObject<SysObject, Isys, &IID_Isys, ISysSite> {
public:
    // The outer unknown goes straight to the base, which handles COM aggregation; this class keeps
    // no copy of it.
    explicit SysObject(IUnknown* outer) : DualObject(outer) {}

    // Operations of the extended IObjectWithSite table.
    STDMETHODIMP DeviceKeyPath(BSTR* path) override {
        return Gathered(path, [this] { return AnsiToBstr(devices_.current.hardwareKey); });
    }
    STDMETHODIMP SiteAllowed(LONG* allowed) override {
        return Ungated(allowed, [this] { return static_cast<LONG>(SiteCheck(machine(), JudgedPage())); });
    }
    STDMETHODIMP PageUrl(BSTR* url) override {
        return Ungated(url, [this] { return AnsiToBstr(HostingPage()); });
    }

    // Isys members.

    STDMETHODIMP get_BIOS(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(MachineBios(kit())); });
    }
    STDMETHODIMP get_make(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(MachineMaker(kit())); });
    }
    STDMETHODIMP get_model(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(MachineModel(kit())); });
    }
    STDMETHODIMP get_comp_name(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(MachineComputerName(kit())); });
    }
    STDMETHODIMP get_serial(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(MachineSerial(kit())); });
    }
    // Answers the empty text without consulting the machine, so the value tells script nothing
    // about the hardware.
    STDMETHODIMP get_PSN(BSTR* pVal) override {
        return Ungated(pVal, [] { return AnsiToBstr(""); });
    }
    STDMETHODIMP get_BUS(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(MachineBuses(kit())); });
    }
    // Passes the time on unchanged and returns S_OK whatever happens, so any limit on negative or
    // long waits has to be in ScriptSleep. There is no gate on this member.
    STDMETHODIMP Sleep(int ms) override {
        ScriptSleep(machine(), ms);
        return S_OK;
    }
    STDMETHODIMP get_ControlBuild(short* pVal) override {
        return Ungated(pVal, [] { return static_cast<short>(kControlBuild); });
    }
    // A constant 0; no Office setting is read.
    STDMETHODIMP get_OfficeSecurityCheck(LONG* pVal) override {
        return Ungated(pVal, [] { return 0L; });
    }
    // The order of the two tests matters: && stops at a page the site lock refuses, so ConsentGate
    // is not called and script gets 0. When both agree the bool becomes 1. It uses Ungated because
    // this is the member through which a page asks for consent; requiring consent beforehand would
    // defeat it.
    STDMETHODIMP Enable(LONG* pVal) override {
        return Ungated(pVal, [this] { return static_cast<LONG>(PageMayAsk() && ConsentGate(machine())); });
    }
    // Answers the empty text and fetches nothing; the address itself is available from
    // get_IEAutoConfigURL.
    STDMETHODIMP get_IEAutoConfigURLContents(BSTR* pVal) override {
        return Ungated(pVal, [] { return AnsiToBstr(""); });
    }
    // Works as Enable does, with the site lock tested first, but asks through BrandedConsent and
    // hands it the script's brand number unchecked.
    STDMETHODIMP Enable2(short brand, LONG* pVal) override {
        return Ungated(pVal, [this, brand] { return static_cast<LONG>(PageMayAsk() && BrandedConsent(machine(), brand)); });
    }
    // A null structure or item from script is the empty name, which answers the empty text.
    STDMETHODIMP get_SMBIOSstring(BSTR structure, short i, BSTR item, BSTR* pVal) override {
        // Capturing by reference is enough because the lambda is used within this call. Both
        // converted strings are temporaries that last until the return expression is complete, so
        // the pointers given to SmbiosQuery stay valid while it runs.
        return Gathered(pVal, [&] {
            return AnsiToBstr(SmbiosQuery(kit(), BstrToAnsi(structure).c_str(), i, BstrToAnsi(item).c_str()));
        });
    }
    STDMETHODIMP get_BIOSID(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(ReadBiosId(kit())); });
    }

    // Windows version.
    STDMETHODIMP get_OSVersion(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(WindowsVersionText(machine(), "OSVersion")); });
    }
    STDMETHODIMP get_WindowsInstallDate(DATE* pVal) override {
        return Gathered(pVal, [this] { return static_cast<DATE>(WindowsInstallDate(kit())); });
    }
    STDMETHODIMP get_OSProductType(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(WindowsVersionText(machine(), "ProductType")); });
    }
    // A null item from script is the empty name, which matches no item.
    STDMETHODIMP WindowsVersion(BSTR item, BSTR* pVal) override {
        return Gathered(pVal, [&] { return AnsiToBstr(WindowsVersionAnswer(machine(), BstrToAnsi(item).c_str())); });
    }

    // File information. An absent BSTR value is the empty text.
    STDMETHODIMP get_FilePath(short, BSTR* pVal) override {
        // The short parameter is unnamed because reading ignores it; it is in the signature since
        // the property takes an argument, which put_FilePath uses as flags.
        return Gathered(pVal, [this] { return AnsiToBstr(file_.Path()); });
    }
    STDMETHODIMP put_FilePath(short flags, BSTR value) override {
        // Refusing before SetPath leaves the file chosen earlier in place, so a failed assignment
        // does not disturb later reads.
        if (!Gate()) return E_FAIL;
        file_.SetPath(flags, BstrToAnsi(value));
        return S_OK;
    }
    STDMETHODIMP get_FileName(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(file_.Name()); });
    }
    // Changes the same file_ object that put_FilePath sets, so the path, version, date and size
    // getters that follow answer for the combined result. Script assigns the file first and reads
    // its properties afterwards.
    STDMETHODIMP put_FileName(BSTR value) override {
        if (!Gate()) return E_FAIL;
        file_.SetName(BstrToAnsi(value));
        return S_OK;
    }
    STDMETHODIMP get_FileVersion(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(file_.FileVersion()); });
    }
    STDMETHODIMP get_FileTime(DATE* pVal) override {
        return Gathered(pVal, [this] { return static_cast<DATE>(file_.LastWriteDate()); });
    }
    STDMETHODIMP get_FileSize(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(file_.Size()); });
    }
    // This getter and the next two differ only in the version-resource key they look up. The keys
    // are standard names stored in the file and must be spelled exactly so.
    STDMETHODIMP get_FileProductName(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(file_.VersionString("ProductName")); });
    }
    STDMETHODIMP get_FileCompanyName(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(file_.VersionString("CompanyName")); });
    }
    STDMETHODIMP get_FileDescription(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(file_.VersionString("FileDescription")); });
    }

    // Application inventory.
    STDMETHODIMP get_InstalledApps(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(InstalledApps(machine())); });
    }
    STDMETHODIMP get_RunningApps(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(RunningApps(machine())); });
    }
    // Index 0 rescans with this object's setting, and so does any index while the list is empty;
    // other calls pick from the list as it stands. That list is shared by the whole process, so a
    // scan by another sys object can change what an index refers to between calls. An answer of 0
    // can also mean that the entry's file no longer opens, so it does not prove the end of the
    // list. With at most 1024 entries, each index fits a short.
    STDMETHODIMP enumApps(short index, short* pVal) override {
        return Gathered(pVal, [&] { return static_cast<short>(EnumApps(kit(), index, apps_.runningAppsOnly)); });
    }
    // Moves the detail selection that the next two getters read. An index of 11 or a negative one
    // answers 0 and leaves the previous detail selected, so script must check the result before
    // reading a value.
    STDMETHODIMP enumAppDetails(short index, short* pVal) override {
        return Ungated(pVal, [&] { return static_cast<short>(EnumAppDetails(machine(), index) ? 1 : 0); });
    }
    // The label is available through Ungated, whereas the detail's value, which describes a file
    // on the machine, goes through Gathered below.
    STDMETHODIMP get_AppDetailName(BSTR* pVal) override {
        return Ungated(pVal, [this] { return AnsiToBstr(AppDetailName(machine())); });
    }
    STDMETHODIMP get_AppDetailValue(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(AppDetailValue(machine())); });
    }
    STDMETHODIMP get_RunningAppsOnly(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(apps_.runningAppsOnly); });
    }
    // Stores any number as given and does not rescan, so the new reach shows up at the next scan,
    // normally enumApps(0). For example, 2 lists running programs, the Run keys and WIN.INI, while
    // 7 falls outside 1 to 3 and so means every source.
    STDMETHODIMP put_RunningAppsOnly(LONG value) override {
        if (!Gate()) return E_FAIL;
        apps_.runningAppsOnly = value;
        return S_OK;
    }

    // System configuration probes.
    STDMETHODIMP get_NumFonts(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(NumFonts(kit())); });
    }
    STDMETHODIMP get_flags(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(ConfigFlags(kit())); });
    }
    STDMETHODIMP get_isLaptop(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(IsLaptop(kit())); });
    }
    STDMETHODIMP get_FloppyFastBoot(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(FloppyFastBoot(kit())); });
    }
    STDMETHODIMP get_PagingDrive(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(PagingDrive(kit())); });
    }
    STDMETHODIMP get_MinPagingFileSize(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(MinPagingFileSize(kit())); });
    }
    STDMETHODIMP get_MaxPagingFileSize(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(MaxPagingFileSize(kit())); });
    }
    STDMETHODIMP get_MaxPhysPage(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(MaxPhysPage(kit())); });
    }
    STDMETHODIMP get_MinFileCache(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(MinFileCache(kit())); });
    }
    STDMETHODIMP get_MaxFileCache(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(MaxFileCache(kit())); });
    }
    // The index goes to the core unchecked, so FreeSystemResources decides which values of i have
    // a meaning.
    STDMETHODIMP get_FreeSystemResources(short i, short* pVal) override {
        return Gathered(pVal, [this, i] { return static_cast<short>(FreeSystemResources(kit(), i)); });
    }

    // Browser and network settings.
    STDMETHODIMP get_IERestricted(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(IeRestricted(kit())); });
    }
    // Despite the name, the result is a state and not a version number: 0 when the component is
    // absent, 1 when its version data can be read, -1 when it cannot.
    STDMETHODIMP get_AureateVersion(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(AdvertisingComponentVersion(kit())); });
    }
    // The core has already limited the text form of the setting to 32 bits, and LONG is 32 bits on
    // Windows, so this cast loses nothing.
    STDMETHODIMP get_RWin(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(ReceiveWindow(kit())); });
    }
    // Starts the socket library and resolves the host name on each read, so the calling script
    // waits for as long as the resolver takes.
    STDMETHODIMP get_IPAddress(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(HostIpAddress(kit())); });
    }
    STDMETHODIMP get_IEFlags(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(IeFlags(kit())); });
    }
    STDMETHODIMP get_IEProxyServer(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(IeProxyServer(kit())); });
    }
    STDMETHODIMP get_IEAutoConfigURL(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(IeAutoConfigUrl(kit())); });
    }
    STDMETHODIMP get_BHOs(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(BrowserHelperObjects(kit())); });
    }

    // Devices and monitors.
    STDMETHODIMP DeviceInfo(int index, short* pVal) override {
        // The sys:: prefix is required: inside this class a plain DeviceInfo would name this
        // member and not the core function. The call is also the one place here where devices_ is
        // passed together with a kit, and it selects the device that the following getters
        // describe.
        return Gathered(pVal, [this, index] { return static_cast<short>(sys::DeviceInfo(kit(), devices_, index)); });
    }
    // From here to get_DeviceStatus the getters take no index and copy fields of devices_.current.
    // They describe the device of the latest DeviceInfo call, so script selects a device, reads
    // all its fields, and only then moves to the next.
    STDMETHODIMP get_DeviceClass(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(devices_.current.deviceClass); });
    }
    STDMETHODIMP get_DeviceVendor(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(devices_.current.vendor); });
    }
    STDMETHODIMP get_DeviceProduct(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(devices_.current.product); });
    }
    STDMETHODIMP get_DeviceDriverDate(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(devices_.current.driverDate); });
    }
    STDMETHODIMP get_DeviceCFlags(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(devices_.current.configFlags); });
    }
    STDMETHODIMP get_DeviceProblem(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(devices_.current.problem); });
    }
    STDMETHODIMP get_DeviceStatus(LONG* pVal) override {
        return Gathered(pVal, [this] { return static_cast<LONG>(devices_.current.status); });
    }
    STDMETHODIMP get_Monitor(short i, BSTR* pVal) override {
        // The monitor members hand over devices_ without a kit or machine, so they answer from the
        // stored inventory. The index is not checked here; bounds are left to the sys functions.
        return Gathered(pVal, [this, i] { return AnsiToBstr(sys::MonitorName(devices_, i)); });
    }
    STDMETHODIMP get_MonMaxHRes(short i, short* pVal) override {
        return Gathered(pVal, [this, i] { return static_cast<short>(sys::MonitorMaxHRes(devices_, i)); });
    }
    STDMETHODIMP get_MonMaxVRes(short i, short* pVal) override {
        return Gathered(pVal, [this, i] { return static_cast<short>(sys::MonitorMaxVRes(devices_, i)); });
    }
    STDMETHODIMP get_MonMaxHSize(short i, short* pVal) override {
        return Gathered(pVal, [this, i] { return static_cast<short>(sys::MonitorMaxHSize(devices_, i)); });
    }
    STDMETHODIMP get_MonMaxVSize(short i, short* pVal) override {
        return Gathered(pVal, [this, i] { return static_cast<short>(sys::MonitorMaxVSize(devices_, i)); });
    }
    STDMETHODIMP get_MonitorRanges(short i, BSTR* pVal) override {
        return Gathered(pVal, [this, i] { return AnsiToBstr(sys::MonitorRanges(devices_, i)); });
    }
    // Reads the stored count directly, so it changes only when devices_ does.
    STDMETHODIMP get_NMonitors(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(devices_.monitorCount); });
    }
    STDMETHODIMP get_ManufactureYear(short i, short* pVal) override {
        return Gathered(pVal, [this, i] { return static_cast<short>(sys::MonitorYear(devices_, i)); });
    }
    STDMETHODIMP get_ManufactureWeek(short i, short* pVal) override {
        return Gathered(pVal, [this, i] { return static_cast<short>(sys::MonitorWeek(devices_, i)); });
    }
    STDMETHODIMP get_MonSerialNr(short i, LONG* pVal) override {
        return Gathered(pVal, [this, i] { return static_cast<LONG>(sys::MonitorSerial(devices_, i)); });
    }

    // Network tests.
    STDMETHODIMP Ping(BSTR site, LONG* pVal) override {
        // A null site from script is converted like any other BSTR, so net::Ping has to cope with
        // an empty host name.
        return Gathered(pVal, [&] { return static_cast<LONG>(net::Ping(machine(), BstrToAnsi(site))); });
    }
    STDMETHODIMP get_UpBandwidth(short* pVal) override {
        return Gathered(pVal, [this] {
            // The destination comes from the build settings and takes nothing from script, so a
            // page cannot direct the upload elsewhere. The cast gives the port the 16-bit width of
            // a TCP port.
            return net::UpBandwidth(kit(), {settings::kUploadHost, static_cast<std::uint16_t>(settings::kUploadPort)});
        });
    }

private:
    // The site lock for the consent prompts themselves: a page outside the allowed hosts
    // never sees a prompt.
    bool PageMayAsk() { return SiteLockAllows(machine(), JudgedPage()); }

    // The base class is constructed before the members, which is what makes kit() usable in this
    // initialiser.
    FileInfo file_{kit()};  // the file of the file information members
    // Belongs to this object alone, so two sys objects can have different devices selected, unlike
    // the application selection, which they share.
    sys::DeviceInventory devices_;  // the current device, the device table and the monitors
    AppScanSettings apps_;  // how far this object's application scans go
};

}  // namespace

// The class itself is hidden in the unnamed namespace, so this function is how other source files
// create one. The result of Create is returned unchanged, including a failure for an interface the
// object does not offer.
HRESULT CreateSysObject(IUnknown* outer, REFIID riid, void** ppv) { return SysObject::Create(outer, riid, ppv); }

}  // namespace fnd::com
