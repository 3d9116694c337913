// sweep.exe soak: each class created, called over its cheap members and released again and
// again, with the process's handle count, GDI and window-manager objects and private bytes
// sampled. After the warm-up none of them may grow past its bound.
#include "sweep.h"

#include <mmsystem.h>
#include <psapi.h>
#include <intrin.h>

#include <algorithm>
#include <cstdio>

namespace sweep {

using client::Format;
using client::Report;

namespace {

// Members that answer at once and touch what could leak: registry keys, files, device
// contexts, libraries, the firmware table, the composed message.
struct CheapCall {
    const char* label;
    std::vector<std::string> args;
};
struct CheapClass {
    const char* cls;
    std::vector<CheapCall> calls;
    // The system calls the members make, made directly: Wine's own growth per call, which the
    // class's bound allows on top (none: the class must stay flat by itself).
    void (*reference)() = nullptr;
};

// What the sound members ask winmm: the device counts and the master volume through mixer 0.
// Wine 8's winmm keeps a few dozen bytes per device-count call for itself.
void SoundReference() {
    waveOutGetNumDevs();
    mixerGetNumDevs();
    HMIXER mixer = nullptr;
    if (mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER) == MMSYSERR_NOERROR) {
        MIXERLINEA line{};
        line.cbStruct = sizeof line;
        mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(mixer), &line, MIXER_GETLINEINFOF_DESTINATION);
        mixerClose(mixer);
    }
}
void VideoReference();

const std::vector<CheapClass>& CheapMembers() {
    static const std::vector<CheapClass> table = {
        {"cpu", {{"cpu.CPUDesc", {}}, {"cpu.CPUID", {}}, {"cpu.nCPUs", {}}, {"cpu.L2Cache", {}}}},
        {"memory", {{"memory.RAM", {}}, {"memory.MemorySlots", {}}, {"memory.MemoryType", {}}}},
        {"disk", {{"disk.DriveType", {}}, {"disk.Size", {}}, {"disk.VolName", {}}, {"disk.TempPath", {}}}},
        {"CDDrive", {{"CDDrive.enumCD", {"i4:0"}}, {"CDDrive.CDModel", {}}}},
        {"video", {{"video.VideoDesc", {}}, {"video.VidHoriz", {}}, {"video.VidBpp", {}}}, VideoReference},
        {"sound", {{"sound.NWaveDevices", {}}, {"sound.NMixerDevices", {}}, {"sound.MasterVolume", {}}}, SoundReference},
        {"sys",
         {{"sys.OSVersion", {}}, {"sys.comp_name", {}}, {"sys.ControlBuild", {}}, {"sys.NumFonts", {}},
          {"sys.BIOS", {}}, {"sys.FileName=", {"s:C:\\windows\\system32\\kernel32.dll"}}, {"sys.FileVersion", {}}}},
        {"email",
         {{"email.subject=", {"s:Soak"}}, {"email.AddTo", {"s:soak@example.invalid"}},
          {"email.Attach", {"s:C:\\soak.txt"}}, {"email.body", {}}, {"email.ClearRecipients", {}},
          {"email.ClearAttachments", {}}}},
    };
    return table;
}

// What VideoDesc asks on the NT family: "setupapi.dll" loaded for the call, the first display
// device's description and friendly name, the list destroyed, the library freed; then the
// screen's device context. Wine 8 keeps some memory for each load and unload of a library.
void VideoReference() {
    typedef void*(WINAPI * GetClassDevs)(const GUID*, const char*, HWND, DWORD);
    typedef BOOL(WINAPI * EnumInfo)(void*, DWORD, void*);
    typedef BOOL(WINAPI * GetProperty)(void*, void*, DWORD, DWORD*, BYTE*, DWORD, DWORD*);
    typedef BOOL(WINAPI * Destroy)(void*);
    static const GUID kDisplayClass = {0x4d36e968, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
    HMODULE module = LoadLibraryA("setupapi.dll");
    if (!module) return;
    auto getClassDevs = reinterpret_cast<GetClassDevs>(reinterpret_cast<void*>(GetProcAddress(module, "SetupDiGetClassDevsA")));
    auto enumInfo = reinterpret_cast<EnumInfo>(reinterpret_cast<void*>(GetProcAddress(module, "SetupDiEnumDeviceInfo")));
    auto getProperty = reinterpret_cast<GetProperty>(
        reinterpret_cast<void*>(GetProcAddress(module, "SetupDiGetDeviceRegistryPropertyA")));
    auto destroy = reinterpret_cast<Destroy>(reinterpret_cast<void*>(GetProcAddress(module, "SetupDiDestroyDeviceInfoList")));
    if (getClassDevs && enumInfo && getProperty && destroy) {
        void* set = getClassDevs(&kDisplayClass, nullptr, nullptr, 2 /* DIGCF_PRESENT */);
        if (set != INVALID_HANDLE_VALUE) {
            struct {
                DWORD cbSize;
                GUID classGuid;
                DWORD devInst;
                ULONG_PTR reserved;
            } device = {sizeof device, {}, 0, 0};
            if (enumInfo(set, 0, &device)) {
                BYTE text[512];
                DWORD required = 0;
                getProperty(set, &device, 0 /* SPDRP_DEVICEDESC */, nullptr, text, sizeof text, &required);
                getProperty(set, &device, 0xC /* SPDRP_FRIENDLYNAME */, nullptr, text, sizeof text, &required);
            }
            destroy(set);
        }
    }
    FreeLibrary(module);
    HDC screen = GetDC(nullptr);
    GetDeviceCaps(screen, HORZRES);
    GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
}

struct Sample {
    int cycles;
    DWORD handles, gdi, user;
    SIZE_T privateBytes;
};

}  // namespace

// Handles open in the process, counted by asking for each possible handle value's flags (the
// count the process information class gives is not kept by Wine).
DWORD CountHandles() {
    DWORD reported = 0;
    GetProcessHandleCount(GetCurrentProcess(), &reported);
    if (reported) return reported;
    DWORD open = 0;
    for (UINT_PTR value = 4; value < 0x10000; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++open;
    }
    return open;
}

SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters))
        return 0;
    // Wine fills the page-file usage (the process's anonymous memory) and leaves the private
    // usage at 0.
    return counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
}

namespace {

// GDI objects of the process. Where GetGuiResources does not count them, the process's GDI
// handle table (the PEB's GdiSharedHandleTable, 24-byte entries under Wine) is read: every
// entry with a type is an object that exists.
struct GdiEntry {
    ULONGLONG object;
    ULONG owner;
    USHORT unique;
    UCHAR type;
    UCHAR flags;
    ULONGLONG userPointer;
};
static_assert(sizeof(GdiEntry) == 24, "GDI handle table entry");

DWORD CountGdiObjects() {
    if (DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) return reported;
#if defined(__x86_64__)
    const unsigned char* peb = reinterpret_cast<const unsigned char*>(__readgsqword(0x60));
    const GdiEntry* table = *reinterpret_cast<GdiEntry* const*>(peb + 0xF8);
#else
    const unsigned char* peb = reinterpret_cast<const unsigned char*>(__readfsdword(0x30));
    const GdiEntry* table = *reinterpret_cast<GdiEntry* const*>(peb + 0x94);
#endif
    if (!table) return 0;
    DWORD objects = 0;
    for (unsigned i = 0; i < 0x10000; ++i) objects += table[i].type != 0;
    return objects;
}

Sample Take(int cycles) {
    Sample s{cycles, 0, 0, 0, 0};
    s.handles = CountHandles();
    s.gdi = CountGdiObjects();
    s.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    s.privateBytes = PrivateBytes();
    return s;
}

// The bounds held after the warm-up: a few handles or objects of the runtime's own come and
// go; private bytes may grow by the heap's own rounding, far below one block per cycle.
constexpr DWORD kHandleSlack = 4;
constexpr DWORD kObjectSlack = 2;
constexpr SIZE_T kPrivateSlack = 512 * 1024;
constexpr int kWarmUp = 1000;
constexpr int kSampleEvery = 1000;

}  // namespace

void RunSoak(int cycles, const std::string& only) {
    client::Module module;
    if (!client::LoadModule(module)) return;
    module.enable3();
    std::vector<Member> members;
    std::vector<std::string> classes;
    if (!ReadMembers(&members, &classes)) return;
    const std::vector<std::string> tempBefore = TempFiles();
    for (const CheapClass& c : CheapMembers()) {
        if (!only.empty() && ("," + only + ",").find(std::string(",") + c.cls + ",") == std::string::npos) continue;
        std::vector<const Member*> chosen;
        std::string missing;
        for (const CheapCall& call : c.calls) {
            const Member* found = nullptr;
            for (const Member& m : members) {
                if (m.Label() == call.label) found = &m;
            }
            if (!found) missing += std::string(" ") + call.label;
            chosen.push_back(found);
        }
        if (!Report(Format("soak-%s-members", c.cls), missing.empty(), "not in the type library:" + missing)) continue;
        const CLSID clsid = chosen.front()->clsid;
        std::vector<Sample> samples;
        std::string fault;
        const ULONGLONG start = GetTickCount64();
        for (int cycle = 1; cycle <= cycles && fault.empty(); ++cycle) {
            IDispatch* object = nullptr;
            Watch(Format("soak %s cycle %d", c.cls, cycle), 30);
            HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object));
            if (FAILED(hr) || !object) {
                fault = Format("cycle %d: CoCreateInstance %s", cycle, client::Hex(hr).c_str());
                Unwatch();
                break;
            }
            for (size_t i = 0; i < chosen.size(); ++i) {
                HRESULT answer = S_OK;
                hr = InvokeMember(object, *chosen[i], c.calls[i].args, &answer);
                if (hr != S_OK && fault.empty()) {
                    fault = Format("cycle %d: %s answered %s", cycle, c.calls[i].label, HrName(answer).c_str());
                }
            }
            object->Release();
            Unwatch();
            if (cycle % kSampleEvery == 0 || cycle == kWarmUp) {
                if (samples.empty() || samples.back().cycles != cycle) samples.push_back(Take(cycle));
            }
        }
        const double seconds = (GetTickCount64() - start) / 1000.0;
        if (!Report(Format("soak-%s-calls", c.cls), fault.empty(), fault)) continue;
        std::string line;
        for (const Sample& s : samples) {
            line += Format(" %d:%lu/%lu/%lu/%luK", s.cycles, static_cast<unsigned long>(s.handles),
                           static_cast<unsigned long>(s.gdi), static_cast<unsigned long>(s.user),
                           static_cast<unsigned long>(s.privateBytes / 1024));
        }
        std::printf("# soak %s: %d cycles in %.1f s over %u members; samples cycle:handles/gdi/user/private%s\n",
                    c.cls, cycles, seconds, static_cast<unsigned>(chosen.size()), line.c_str());
        if (samples.size() < 2) {
            Report(Format("soak-%s-flat", c.cls), false, "too few samples");
            continue;
        }
        const Sample& warm = samples.front();
        DWORD handles = 0, gdi = 0, user = 0;
        SIZE_T privateBytes = 0;
        for (const Sample& s : samples) {
            handles = std::max(handles, s.handles);
            gdi = std::max(gdi, s.gdi);
            user = std::max(user, s.user);
            privateBytes = std::max(privateBytes, s.privateBytes);
        }
        Report(Format("soak-%s-handles-flat", c.cls), handles <= warm.handles + kHandleSlack,
               Format("%lu after warm-up, up to %lu (bound +%lu)", static_cast<unsigned long>(warm.handles),
                      static_cast<unsigned long>(handles), static_cast<unsigned long>(kHandleSlack)));
        Report(Format("soak-%s-gdi-objects-flat", c.cls), gdi <= warm.gdi + kObjectSlack && user <= warm.user + kObjectSlack,
               Format("GDI %lu up to %lu, window manager %lu up to %lu (bound +%lu)", static_cast<unsigned long>(warm.gdi),
                      static_cast<unsigned long>(gdi), static_cast<unsigned long>(warm.user),
                      static_cast<unsigned long>(user), static_cast<unsigned long>(kObjectSlack)));
        SIZE_T allowance = 0;
        if (c.reference) {
            // The same number of cycles of the system calls alone, after the same warm-up.
            for (int i = 0; i < kWarmUp; ++i) c.reference();
            const SIZE_T before = Take(0).privateBytes;
            for (int i = kWarmUp; i < cycles; ++i) c.reference();
            const SIZE_T after = Take(0).privateBytes;
            allowance = after > before ? after - before : 0;
            std::printf("# soak %s: the system calls alone grew %lu KB over %d cycles\n", c.cls,
                        static_cast<unsigned long>(allowance / 1024), cycles - kWarmUp);
        }
        const SIZE_T bound = kPrivateSlack + allowance + allowance / 2;
        Report(Format("soak-%s-private-bytes-flat", c.cls), privateBytes <= warm.privateBytes + bound,
               Format("%lu KB after warm-up, up to %lu KB (bound +%lu KB)",
                      static_cast<unsigned long>(warm.privateBytes / 1024), static_cast<unsigned long>(privateBytes / 1024),
                      static_cast<unsigned long>(bound / 1024)));
    }
    ExpectNoNewTempFiles("soak-no-temporary-file-left", tempBefore, TempFiles());
}

}  // namespace sweep
