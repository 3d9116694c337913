// The areas a capture holds as tables of answers: a simulated machine recorded through the
// recorder, its capture written and read back and replayed, and the area's operations answer
// the same; what the capture lacks answers as a machine without it and is listed; nothing is
// sent while capturing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "capture/archive.h"
#include "platform/aspi.h"
#include "platform/diagnostics.h"
#include "platform/environment.h"
#include "platform/file_version.h"
#include "platform/graphics.h"
#include "platform/icmp.h"
#include "platform/mapi.h"
#include "platform/multimedia.h"
#include "platform/network.h"
#include "platform/pdh.h"
#include "platform/process_list.h"
#include "platform/process_threads.h"
#include "platform/resources.h"
#include "platform/setup_api.h"
#include "platform/shell_links.h"
#include "platform/storage.h"
#include "platform/sysres.h"
#include "platform/text.h"
#include "platform/timing.h"
#include "platform/top_windows.h"
#include "sim/fake_machine.h"
#include "sim/recorder.h"
#include "sim/replay.h"

namespace fnd {
namespace {

using platform::Handle;

// What the area's operations answered, line by line.
struct Transcript {
    std::string text;
    // Takes only numbers, so a string or a char array goes to the overloads below. std::to_string
    // widens a bool or a std::uint8_t to int, so true reads as "1" and a status byte of 1 as
    // "status = 1", not as a raw character.
    template <class T, class = std::enable_if_t<std::is_arithmetic_v<T>>>
    void Say(const char* what, const T& value) {
        text += what;
        text += " = " + std::to_string(value) + "\n";
    }
    void Say(const char* what, const std::string& value) { text += std::string(what) + " = \"" + value + "\"\n"; }
    // A char buffer is taken up to its first NUL, which is why the probes zero their buffers
    // before a call that may write nothing.
    void Say(const char* what, const char* value) { Say(what, std::string(value)); }
};

// Two lower-case digits a byte with nothing between them: 4d 5a 90 gives "4d5a90", and n = 0 gives
// an empty string. Callers pass the count a call reported, so a short read shows as a short
// string.
std::string Hex(const std::uint8_t* bytes, std::size_t n) {
    std::string out;
    char b[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", bytes[i]);
        out += b;
    }
    return out;
}

// A stand-in for an entry point found (the simulated areas note a wrong one, and answer).
constexpr platform::ProcAddress kProc = 0x1000;

// One area under test. The same probe runs twice, first on the recorder's machine and then on the
// replay's, so it must ask the same questions in the same way both times; a call that varied
// between runs would be missing from the tables.
struct AreaCase {
    const char* name;
    std::function<void(fake::FakeMachine&)> build;
    std::function<void(platform::Machine&, Transcript&)> probe;
    // Searched for as plain substrings of the live transcript, so they must match the "what =
    // value" form of Say exactly, quotes included.
    std::vector<const char*> shows;  // lines the machine's own answers hold (the case is not empty)
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AreaCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

void ProbeStorage(platform::Machine& m, Transcript& t) {
    platform::Storage& s = *m.storage;
    // BuildStorage adds no volume Q, so the answer for an absent drive is recorded too. R must
    // stay out of this list: WhatTheTablesLackIsMissingAndAbsent counts on nobody having asked
    // about it.
    for (const char* root : {"C:\\", "D:\\", "Q:\\"}) t.Say(root, s.GetDriveTypeA(root));
    std::uint32_t a = 0, b = 0, c = 0, d = 0;
    t.Say("free", s.GetDiskFreeSpaceA("C:\\", &a, &b, &c, &d));
    t.Say("clusters", std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d));
    std::uint64_t x = 0, y = 0, z = 0;
    t.Say("free-ex", s.GetDiskFreeSpaceExA(kProc, "C:\\", &x, &y, &z));
    t.Say("bytes", std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
    char label[32] = {}, fs[16] = {};
    std::uint32_t serial = 0, longest = 0, flags = 0;
    t.Say("volume", s.GetVolumeInformationA("C:\\", label, sizeof label, &serial, &longest, &flags, fs, sizeof fs));
    t.Say("label", std::string(label) + " " + fs + " " + std::to_string(serial));
    // A file read for its facts, twice, and a file the run makes, written and read back.
    for (int round = 0; round < 2; ++round) {
        const Handle h = s.CreateFileA("C:\\WINDOWS\\SYSTEM\\TOOL.DLL", platform::kFileGenericRead,
                                       platform::kFileShareReadMode, platform::kFileOpenExisting, 0);
        t.Say("opened", h != 0);
        std::uint32_t high = 7;
        t.Say("size", s.GetFileSize(h, &high));
        platform::FileTime made, seen, written;
        t.Say("times", s.GetFileTime(h, &made, &seen, &written));
        t.Say("written", written.dwLowDateTime);
        std::uint8_t bytes[3] = {};
        std::uint32_t done = 0;
        // TOOL.DLL has seven bytes and each read takes three, so the first read gives "4d5a90" and
        // the second "000300", the line kAreas looks for. This shows that a repeated, identical
        // ReadFile gets the answer for its place in the file and not the first answer again.
        for (int i = 0; i < 2; ++i) {
            t.Say("read", s.ReadFile(h, bytes, sizeof bytes, &done));
            t.Say("bytes", Hex(bytes, done));
        }
        // Moves back to offset 1 just before closing. The second round opens the file afresh and
        // so reads from its start again.
        t.Say("seek", s.SetFilePointer(h, 1, platform::kFileBegin));
        t.Say("closed", s.CloseHandle(h));
    }
    // A file the run makes, written and read back: that acts, and passes on to the machine the
    // gathering runs on.
    char temp[260] = {};
    // Nothing in this block goes into the transcript, since the temporary name and the writing
    // belong to the machine underneath and not to the tables. The check is made on the spot
    // instead, and a machine that gives no temporary name skips the block. A unique number of 0
    // makes GetTempFileNameA create the file, so it can be opened as an existing one.
    if (s.GetTempFileNameA("C:\\TEMP", "fnd", 0, temp) != 0) {
        const Handle w = s.CreateFileA(temp, platform::kFileGenericWrite, 0, platform::kFileOpenExisting, 0);
        std::uint32_t done = 0;
        s.WriteFile(w, "abcd", 4, &done);
        s.CloseHandle(w);
        const Handle r = s.CreateFileA(temp, platform::kFileGenericRead, 0, platform::kFileOpenExisting, 0);
        char back[4] = {};
        EXPECT_TRUE(s.ReadFile(r, back, 4, &done) && std::memcmp(back, "abcd", 4) == 0);
        s.CloseHandle(r);
        s.DeleteFileA(temp);
    }
    platform::FindData data;
    const Handle find = s.FindFirstFileA("C:\\WINDOWS\\SYSTEM\\*", &data);
    t.Say("found", find != 0);
    if (find) {
        // FindFirstFileA has already filled in the first entry, so it is noted before the next one
        // is asked for. The order of the entries is part of the transcript and must survive the
        // replay.
        do {
            t.Say("file", std::string(data.cFileName) + " " + std::to_string(data.nFileSizeLow));
        } while (s.FindNextFileA(find, &data));
        s.FindClose(find);
    }
    t.Say("nothing found", s.FindFirstFileA("C:\\NONE\\*", &data) == 0);
    char target[64] = {};
    const std::uint32_t n = s.QueryDosDeviceA("C:", target, sizeof target);
    // The count includes the two NULs that end the list, so they are taken off: a 23-character
    // device path comes back as 25. A failed call returns 0, and the test keeps the unsigned
    // subtraction from wrapping round to a huge length.
    t.Say("dos device", std::string(target, n > 1 ? n - 2 : 0));
    char shortName[64] = {};
    t.Say("short", s.GetShortPathNameA("C:\\Program Files", shortName, sizeof shortName));
    t.Say("short name", shortName);
}

void BuildStorage(fake::FakeMachine& m) {
    m.fakeStorage.AddVolume('C', 1u << 30, 4u << 30).label = "SYSTEM";
    // Shows up in decimal as 305441741 in the label line that kAreas expects.
    m.fakeStorage.volume('C').serial = 0x1234ABCD;
    m.fakeStorage.AddVolume('D', 0, 650u << 20, "CDFS").driveType = platform::kDriveCdrom;
    m.fakeStorage.AddFolder("C:\\TEMP");
    m.fakeStorage.AddFolder("C:\\Program Files");
    m.fakeStorage.AddFolder("C:\\WINDOWS\\SYSTEM");
    m.fakeStorage.AddFileData("C:\\WINDOWS\\SYSTEM\\TOOL.DLL", {0x4d, 0x5a, 0x90, 0x00, 0x03, 0x00, 0x00});
    m.fakeStorage.AddFile("C:\\WINDOWS\\SYSTEM\\OTHER.DLL", 4096);
    // The key is in capitals while the probe asks for "C:\Program Files"; the expected short name
    // line depends on the two being matched.
    m.fakeStorage.shortNames["C:\\PROGRAM FILES"] = "C:\\PROGRA~1";
    m.fakeStorage.dosDevices["C:"] = "\\Device\\HarddiskVolume1";
}

// The first device has a class, a description, a list of hardware ids and flags, the second only a
// description and a status. Neither has a manufacturer, so the probe's question for kSpdrpMfg
// records how an absent property answers.
void BuildSetupApi(fake::FakeMachine& m) {
    m.fakeSetupApi.AddDevice(platform::kGuidDevclassDisplay)
        .Text(platform::kSpdrpDeviceDesc, "Standard VGA Adapter")
        .Texts(platform::kSpdrpHardwareId, {"PCI\\VEN_1234&DEV_1111", "PCI\\VEN_1234"})
        .Number(platform::kSpdrpConfigFlags, 0);
    m.fakeSetupApi.AddDevice().Text(platform::kSpdrpDeviceDesc, "System board");
    // Belongs to the device added last, the system board. In decimal it is 25174026, the status
    // line kAreas looks for.
    m.fakeSetupApi.devices.back().status = 0x0180200A;
    m.fakeSetupApi.interfaces.push_back({platform::kGuidDevinterfaceCdrom, "\\\\?\\ide#cdromqemu#1"});
}

void ProbeSetupApi(platform::Machine& m, Transcript& t) {
    platform::SetupApi& s = *m.setupApi;
    long error = 0;
    const Handle all = s.SetupDiGetClassDevsA(kProc, nullptr, nullptr, 0,
                                              platform::kDigcfPresent | platform::kDigcfAllClasses, &error);
    t.Say("set", all != platform::kInvalidDeviceList);
    platform::SpDevinfoData device;
    // The list has no count: the index goes up until the call fails, and the error that this last
    // call leaves is noted below as "end".
    for (std::uint32_t i = 0; s.SetupDiEnumDeviceInfo(kProc, all, i, &device, &error); ++i) {
        t.Say("class", device.ClassGuid.Data1);
        for (std::uint32_t property : {platform::kSpdrpDeviceDesc, platform::kSpdrpHardwareId, platform::kSpdrpMfg}) {
            std::uint32_t type = 0, required = 0;
            // The usual two-step call: a null buffer of size 0 asks only how much room is needed,
            // and the second call fetches the data. The result, error and size of the first step
            // are noted as well, because callers decide by them whether a property exists.
            t.Say("asks size", s.SetupDiGetDeviceRegistryPropertyA(kProc, all, device, property, &type, nullptr, 0,
                                                                   &required, &error));
            t.Say("error", error);
            t.Say("required", required);
            // An absent property may leave required at 0; one byte is kept even then, so that the
            // second call gets a real pointer.
            std::vector<std::uint8_t> buffer(required ? required : 1);
            if (s.SetupDiGetDeviceRegistryPropertyA(kProc, all, device, property, &type, buffer.data(),
                                                    static_cast<std::uint32_t>(buffer.size()), &required, &error)) {
                t.Say("type", type);
                // The whole buffer is noted and not just its text, so the NULs between and after
                // the strings of a list such as the hardware ids are compared too.
                t.Say("value", Hex(buffer.data(), buffer.size()));
            }
        }
        std::uint32_t status = 0, problem = 0;
        t.Say("status call", s.CM_Get_DevNode_Status(kProc, &status, &problem, device.DevInst, 0));
        t.Say("status", status);
    }
    t.Say("end", error);
    s.SetupDiDestroyDeviceInfoList(kProc, all);
    const Handle cds = s.SetupDiGetClassDevsA(kProc, &platform::kGuidDevinterfaceCdrom, nullptr, 0,
                                              platform::kDigcfPresent | platform::kDigcfDeviceInterface, &error);
    platform::DeviceInterfaceData iface;
    for (std::uint32_t i = 0; s.SetupDiEnumDeviceInterfaces(kProc, cds, platform::kGuidDevinterfaceCdrom, i, &iface, &error); ++i) {
        std::uint32_t required = 0;
        t.Say("detail size", s.SetupDiGetDeviceInterfaceDetailA(kProc, cds, &iface, nullptr, 0, &required, &error));
        // The room asked for plus eight bytes, zero-filled. Even if required stayed 0 there is
        // space for the four-byte size written next, and the path that is read afterwards ends in
        // a NUL.
        std::vector<char> detail(required + 8);
        // The structure's first field must hold the fixed size of its declared form, not the
        // length of the buffer, and has to be set before the call; SetupAPI refuses the request
        // otherwise.
        std::uint32_t cb = platform::kInterfaceDetailCbSize;
        std::memcpy(detail.data(), &cb, 4);
        t.Say("detail", s.SetupDiGetDeviceInterfaceDetailA(kProc, cds, &iface, detail.data(),
                                                           static_cast<std::uint32_t>(detail.size()), &required, &error));
        t.Say("path", detail.data() + platform::kInterfaceDetailPathOffset);
    }
    s.SetupDiDestroyDeviceInfoList(kProc, cds);
}

void BuildFileVersion(fake::FakeMachine& m) {
    m.fakeFileVersionInfo.SetBlock("C:\\WINDOWS\\SYSTEM\\TOOL.DLL",
                                   fake::BuildVersionBlock({{"040904B0", {{"FileVersion", "4.10.2222"},
                                                                          {"CompanyName", "Tools Ltd"}}}},
                                                           {{0x0409, 0x04B0}}));
    // Differs on purpose from the 0409 of the version block: 0x0407 is the 1031 of the expected
    // language line, so the two languages cannot be mistaken for each other.
    m.fakeFileVersionInfo.userLanguage = 0x0407;
}

void ProbeFileVersion(platform::Machine& m, Transcript& t) {
    platform::FileVersionInfo& v = *m.fileVersionInfo;
    t.Say("none", v.GetFileVersionInfoSizeA("C:\\NOTHERE.DLL"));
    const std::uint32_t size = v.GetFileVersionInfoSizeA("C:\\WINDOWS\\SYSTEM\\TOOL.DLL");
    t.Say("size", size);
    std::vector<std::uint8_t> block(size);
    t.Say("block", v.GetFileVersionInfoA("C:\\WINDOWS\\SYSTEM\\TOOL.DLL", size, block.data()));
    // The third name is not in the block, so a failed query is recorded beside the two that
    // succeed.
    for (const char* sub : {"\\StringFileInfo\\040904B0\\FileVersion", "\\StringFileInfo\\040904B0\\CompanyName",
                            "\\StringFileInfo\\040904B0\\Missing"}) {
        // On success this points into the block, so the block has to outlive its use. On failure
        // it is not read, and "(none)" is noted instead.
        void* value = nullptr;
        std::uint32_t length = 0;
        const bool found = v.VerQueryValueA(block.data(), sub, &value, &length);
        t.Say(sub, found ? std::string(static_cast<const char*>(value)) : std::string("(none)"));
    }
    t.Say("language", v.GetUserDefaultLangID());
}

void BuildGraphics(fake::FakeMachine& m) {
    m.fakeGraphics.caps[platform::kHorzRes] = 1280;
    m.fakeGraphics.caps[platform::kVertRes] = 1024;
    m.fakeGraphics.caps[platform::kBitsPixel] = 32;
    m.fakeGraphics.workArea = {0, 0, 1280, 994};
}

void ProbeGraphics(platform::Machine& m, Transcript& t) {
    platform::Graphics& g = *m.graphics;
    const Handle dc = g.GetDC(0);
    // BuildGraphics sets the first three and leaves kPlanes alone, so the simulated machine's own
    // default has to pass through the capture as well.
    for (int index : {platform::kHorzRes, platform::kVertRes, platform::kBitsPixel, platform::kPlanes}) {
        t.Say("caps", g.GetDeviceCaps(dc, index));
    }
    // Drawing on a memory DC passes on to the machine it runs on.
    const Handle memory = g.CreateCompatibleDC(dc);
    t.Say("memory dc", memory != 0);
    g.DeleteDC(memory);
    g.ReleaseDC(0, dc);
    platform::Rect work;
    t.Say("work area", g.GetWorkArea(&work));
    t.Say("bottom", work.bottom);
}

void BuildMultimedia(fake::FakeMachine& m) {
    m.fakeMultimedia.waveOutDevices = 2;
    m.fakeMultimedia.midiOutDevices = 1;
    // Two controls, each given as id, type and value. The volume's 0xC000 comes back as the "value
    // = 49152" line.
    m.fakeMultimedia.AddMixer({{7, platform::kMixerControlTypeVolume, 0xC000}, {8, platform::kMixerControlTypeMute, 1}});
    m.fakeMultimedia.mciAnswers["status cdaudio media present"] = {platform::kMciNoError, "true"};
}

void ProbeMultimedia(platform::Machine& m, Transcript& t) {
    platform::Multimedia& mm = *m.multimedia;
    t.Say("wave", mm.waveOutGetNumDevs());
    t.Say("midi", mm.midiOutGetNumDevs());
    t.Say("mixers", mm.mixerGetNumDevs());
    char answer[64] = {};
    t.Say("mci", mm.mciSendStringA("status cdaudio media present", answer, sizeof answer, 0));
    t.Say("mci answer", answer);
    t.Say("mci unknown", mm.mciSendStringA("open nothing", answer, sizeof answer, 0));
    Handle mixer = 0;
    t.Say("open", mm.mixerOpen(&mixer, 0, 0, 0, platform::kMixerObjectfMixer));
    platform::MixerLine line;
    // The mixer calls read the size field to learn which form of the structure they were given, so
    // it is set before each call, here and in the two structures below.
    line.cbStruct = platform::kMixerLineSize;
    t.Say("line", mm.mixerGetLineInfoA(mixer, &line, platform::kMixerGetLineInfofDestination));
    t.Say("line id", line.dwLineID);
    t.Say("controls", line.cControls);
    // The line has to be asked about first: its answer gives both the id and the number of
    // controls. This vector must have exactly as many places as lc.cControls claims, and must not
    // be resized once lc.pamxctrl points into it.
    std::vector<platform::MixerControl> controls(line.cControls);
    platform::MixerLineControls lc;
    lc.cbStruct = platform::kMixerLineControlsSize;
    lc.dwLineID = line.dwLineID;
    lc.cControls = line.cControls;
    lc.cbmxctrl = sizeof(platform::MixerControl);
    lc.pamxctrl = controls.data();
    t.Say("line controls", mm.mixerGetLineControlsA(mixer, &lc, platform::kMixerGetLineControlsfAll));
    for (const auto& c : controls) {
        // One 32-bit value for each channel, matching the cChannels and cbDetails set below; a
        // smaller vector would be written past its end. Only the first channel goes into the
        // transcript, and a line without channels is noted as 0.
        std::vector<std::uint32_t> values(line.cChannels);
        platform::MixerControlDetails d;
        d.cbStruct = platform::kMixerControlDetailsSize;
        d.dwControlID = c.dwControlID;
        d.cChannels = line.cChannels;
        d.cbDetails = 4;
        d.paDetails = values.data();
        t.Say("details", mm.mixerGetControlDetailsA(mixer, &d, platform::kMixerGetControlDetailsfValue));
        t.Say("value", values.empty() ? 0u : values[0]);
    }
    mm.mixerClose(mixer);
}

void BuildProcesses(fake::FakeMachine& m) {
    m.fakeProcessList.processes = {{8, "C:\\WINDOWS\\SYSTEM32\\SMSS.EXE"}, {12, "C:\\WINDOWS\\EXPLORER.EXE"}};
    m.fakeTopWindows.titles = {"Program Manager", "Untitled - Notepad"};
}

void ProbeProcesses(platform::Machine& m, Transcript& t) {
    platform::ProcessList& p = *m.processList;
    std::uint32_t ids[16] = {}, got = 0;
    // The sizes here are in bytes, not in ids: the array offers 16 * 4 = 64 bytes, and two
    // processes give got = 8, which the loop below divides by 4.
    t.Say("enum", p.EnumProcesses(kProc, ids, sizeof ids, &got));
    for (std::uint32_t i = 0; i < got / 4; ++i) {
        const Handle process = p.OpenProcess(platform::kProcessQueryInformation | platform::kProcessVmRead, ids[i]);
        Handle modules[4] = {};
        std::uint32_t needed = 0;
        t.Say("modules", p.EnumProcessModules(kProc, process, modules, sizeof modules, &needed));
        char name[260] = {};
        // The first module of a process is its executable, so this gives the path of the program
        // itself. If no modules were listed the handle is still 0 and the call records its answer
        // to that.
        t.Say("name length", p.GetModuleFileNameExA(kProc, process, modules[0], name, sizeof name));
        t.Say("name", name);
        p.CloseHandle(process);
    }
    const Handle snap = p.CreateToolhelp32Snapshot(kProc, platform::kTh32csSnapProcess, 0);
    platform::ProcessEntry e;
    for (bool more = p.Process32First(kProc, snap, &e); more; more = p.Process32Next(kProc, snap, &e)) {
        t.Say("snapshot", std::to_string(e.th32ProcessID) + " " + e.szExeFile);
    }
    p.CloseHandle(snap);
    // EnumWindows takes a plain function pointer, so the lambda cannot capture anything. What it
    // needs travels through the callback's integer argument as a pointer to this struct, which
    // stays alive because EnumWindows returns only after the last callback.
    struct Seen {
        platform::TopWindows* windows;
        Transcript* t;
    } seen{m.topWindows, &t};
    t.Say("windows", m.topWindows->EnumWindows(
                         [](Handle w, std::intptr_t c) -> int {
                             auto* s = reinterpret_cast<Seen*>(c);
                             char title[64] = {};
                             s->windows->GetWindowTextA(w, title, sizeof title);
                             s->t->Say("window", title);
                             // Nonzero asks for the next window; a 0 would end the listing after
                             // the first title.
                             return 1;
                         },
                         reinterpret_cast<std::intptr_t>(&seen)));
    t.Say("process id", m.processThreads->GetCurrentProcessId());
}

void BuildNetwork(fake::FakeMachine& m) {
    m.fakeNetwork.hostName = "capturepc";
    m.fakeNetwork.hosts["capturepc"] = {0x0A00020Fu};
    // Known to the simulated machine, yet a recorded run must not get this far: the recorder
    // answers error 11001, host not found, by itself. Were the entry absent, a lookup that leaked
    // through would fail as well and be harder to tell apart.
    m.fakeNetwork.hosts["example.org"] = {0x5DB8D822u};
}

void ProbeNetwork(platform::Machine& m, Transcript& t) {
    platform::Network& n = *m.network;
    t.Say("startup", n.WSAStartup(platform::kWinsockVersion11));
    char host[64] = {};
    t.Say("hostname", n.gethostname(host, sizeof host));
    t.Say("name", host);
    // The machine's own name may be looked up while capturing, the other one may not. The cast is
    // needed because a char array and a string literal decay to different pointer types, from
    // which the list's type could not be deduced.
    for (const char* name : {static_cast<const char*>(host), "example.org"}) {
        platform::HostEntry entry;
        t.Say("lookup", n.gethostbyname(name, &entry));
        t.Say("address", Hex(entry.address, 4));
        // Read straight after the lookup, before another socket call can replace the error.
        t.Say("error", n.WSAGetLastError());
    }
    const Handle root = n.InternetOpenA("Fennodyne", platform::kInternetOpenTypeDirect, nullptr, nullptr, 0);
    t.Say("internet", root != 0);
    // Answers 0 while capturing, although the handle from InternetOpenA is real, since opening a
    // session contacts nobody and connecting would.
    t.Say("connect", n.InternetConnectA(root, "ftp.example.org", 21, "anonymous", "x", platform::kInternetServiceFtp, 0, 0));
    n.InternetCloseHandle(root);
    n.WSACleanup();
    platform::Icmp& icmp = *m.icmp;
    const Handle echo = icmp.IcmpCreateFile(kProc);
    t.Say("icmp", echo != platform::kInvalidHandleValue);
    std::uint8_t reply[64] = {};
    t.Say("echo", icmp.IcmpSendEcho(kProc, echo, 0x0100007Fu, "ping", 4, nullptr, reply, sizeof reply, 1000));
    icmp.IcmpCloseHandle(kProc, echo);
}

void BuildApps(fake::FakeMachine& m) {
    m.fakeEnvironment.Set("WINDIR", "C:\\WINDOWS");
    m.fakeShellLinks.AddLink("C:\\WINDOWS\\Start Menu\\Tool.lnk", "C:\\TOOLS\\TOOL.EXE");
    m.fakeResources.strings[100] = "Testing the disk";
}

void ProbeApps(platform::Machine& m, Transcript& t) {
    char expanded[64] = {};
    t.Say("expanded", m.environment->ExpandEnvironmentStringsA("%WINDIR%\\SYSTEM", expanded, sizeof expanded));
    t.Say("text", expanded);
    platform::ShellLinks& s = *m.shellLinks;
    // COM has to be started before the first link is created, and ended only after both interfaces
    // of the last link are released.
    t.Say("initialize", s.CoInitialize());
    // None.lnk was never added, so the failed load, and the path asked of a link into which
    // nothing was loaded, are recorded too.
    for (const char16_t* name : {u"C:\\WINDOWS\\Start Menu\\Tool.lnk", u"C:\\WINDOWS\\Start Menu\\None.lnk"}) {
        Handle link = 0, persist = 0;
        t.Say("create", s.CreateShellLink(&link));
        t.Say("persist", s.QueryPersistFile(link, &persist));
        t.Say("load", s.Load(persist, name, platform::kStgmRead));
        // Made afresh for each link, so the first target cannot show up again under the second.
        char target[260] = {};
        t.Say("path", s.GetPath(link, target, sizeof target, platform::kSlgpRawPath));
        t.Say("target", target);
        // The link and its persist interface each hold a reference of their own, so both are
        // released.
        s.Release(persist);
        s.Release(link);
    }
    s.CoUninitialize();
    char text[64] = {};
    t.Say("string", m.resources->LoadStringA(100, text, sizeof text));
    t.Say("string text", text);
    t.Say("no string", m.resources->LoadStringA(101, text, sizeof text));
}

void BuildCounters(fake::FakeMachine& m) {
    m.fakePdh.counterValue = 42;
    m.fakeSysRes.freeByKind = {{0, 81}, {1, 77}, {2, 70}};
    m.fakeTiming.frequency = 1193182;
}

void ProbeCounters(platform::Machine& m, Transcript& t) {
    platform::Pdh& p = *m.pdh;
    Handle query = 0, counter = 0;
    t.Say("open", p.PdhOpenQueryA(kProc, nullptr, 0, &query));
    t.Say("add", p.PdhAddCounterA(kProc, query, "\\Processor(_Total)\\% Processor Time", 0, &counter));
    for (int i = 0; i < 2; ++i) {
        // A value can be formatted only after data was collected. The pair runs twice so that the
        // same questions, asked again, are answered on replay as well.
        t.Say("collect", p.PdhCollectQueryData(kProc, query));
        std::uint32_t type = 0;
        platform::PdhFmtCounterValue value;
        t.Say("value", p.PdhGetFormattedCounterValue(kProc, counter, platform::kPdhFmtLong, &type, &value));
        t.Say("long", value.longValue);
    }
    p.PdhCloseQuery(kProc, query);
    for (std::int32_t kind : {0, 1, 2}) {
        // The call's own result is not looked at; an area that writes nothing is noted as 0.
        // BuildCounters gives 81, 77 and 70 for the three kinds.
        std::uint16_t free = 0;
        m.sysRes->GetFreeSystemResources32(kProc, kind, &free);
        t.Say("resources", free);
    }
    std::uint64_t frequency = 0;
    t.Say("frequency", m.timing->QueryPerformanceFrequency(&frequency));
    t.Say("hz", frequency);
    platform::FileTime local;
    t.Say("local", m.timing->FileTimeToLocalFileTime({0x4CE5E000u, 0x01C12C94u}, &local));
    t.Say("local time", local.dwLowDateTime);
    // The answer depends on the code page of the captured machine: 0x41 is plain ASCII, while 0x81
    // and 0xE0 are lead bytes in some East Asian code pages and ordinary characters in Western
    // ones.
    for (unsigned char byte : {0x41, 0x81, 0xE0}) t.Say("lead byte", m.text->IsDBCSLeadByte(byte));
    t.Say("last error", m.diagnostics->GetLastError());
}

void BuildAspi(fake::FakeMachine& m) {
    // The standard SCSI inquiry answer: 36 bytes, with the text fields padded with spaces.
    std::vector<std::uint8_t> inquiry(36, 0x20);
    inquiry[0] = 0x05;  // a CD-ROM
    // Eight characters of vendor, sixteen of product and four of revision, 28 in all, which fill
    // the answer exactly from byte 8 to its end. The padding inside the string counts, so a
    // changed name must keep these widths.
    std::memcpy(inquiry.data() + 8, "QEMU    QEMU CD-ROM     2.5+", 28);
    m.fakeAspi.AddDevice(0, 1, 0, inquiry);
}

void ProbeAspi(platform::Machine& m, Transcript& t) {
    platform::Aspi& a = *m.aspi;
    t.Say("support", a.GetASPI32SupportInfo(kProc));
    // All zeros is already a full request: command 0 asks about the host adapter, and here adapter
    // 0. The answer is written into the same block.
    std::uint8_t ha[platform::kSrbHaInquirySize] = {};
    t.Say("inquiry", a.SendASPI32Command(kProc, ha, nullptr));
    t.Say("adapter", Hex(ha, 4));
    // BuildAspi puts its device at target 1 and nothing at target 2, so both a found device and an
    // empty place are recorded.
    for (std::uint8_t target : {1, 2}) {
        std::uint8_t srb[platform::kSrbExecScsiCmdSize] = {};
        std::uint8_t data[36] = {};
        srb[0] = 2;  // SC_EXEC_SCSI_CMD
        srb[3] = 0x08;  // SRB_DIR_IN
        srb[8] = target;
        // The low byte of the 32-bit data length; 36 fits in it and the other three bytes stay 0.
        // The data buffer goes to the call as a separate argument, and no pointer is put into the
        // block.
        srb[12] = sizeof data;
        // Length of the sense data, followed by the length of the command itself: a SCSI inquiry
        // is six bytes long and starts at byte 48.
        srb[20] = 14;
        srb[21] = 6;
        srb[48] = 0x12;  // INQUIRY
        // Byte 4 of the inquiry command, the most data the device may return. It should agree with
        // the buffer length at byte 12.
        srb[52] = sizeof data;
        t.Say("exec", a.SendASPI32Command(kProc, srb, data));
        // The call reports in byte 1 of the request block; 1 means completed without error, the
        // line kAreas looks for.
        t.Say("status", srb[1]);
        t.Say("data", Hex(data, sizeof data));
    }
}

void ProbeMail(platform::Machine& m, Transcript& t) {
    platform::MapiMessage message;
    message.lpszSubject = "report";
    // Gives 2, the general MAPI failure, while capturing.
    t.Say("mail", m.mapi->MAPISendMail(kProc, 0, 0, message, 0, 0));
}

// The lines were chosen to come from values the builder set, where there is one, so that a probe
// which got nothing but defaults would not pass.
const AreaCase kAreas[] = {
    {"Storage", BuildStorage, ProbeStorage,
     {"label = \"SYSTEM NTFS 305441741\"", "bytes = \"000300\"", "file = \"OTHER.DLL 4096\"", "short name = \"C:\\PROGRA~1\""}},
    {"SetupApi", BuildSetupApi, ProbeSetupApi, {"class = 1295444328", "status = 25174026", "path = \"\\\\?\\ide#cdromqemu#1\""}},
    {"FileVersion", BuildFileVersion, ProbeFileVersion, {"FileVersion = \"4.10.2222\"", "language = 1031"}},
    {"Graphics", BuildGraphics, ProbeGraphics, {"caps = 1280", "bottom = 994", "memory dc = 1"}},
    {"Multimedia", BuildMultimedia, ProbeMultimedia, {"wave = 2", "mci answer = \"true\"", "value = 49152"}},
    {"ProcessesAndWindows", BuildProcesses, ProbeProcesses,
     {"name = \"C:\\WINDOWS\\EXPLORER.EXE\"", "window = \"Untitled - Notepad\""}},
    {"Network", BuildNetwork, ProbeNetwork, {"address = \"0f02000a\"", "internet = 1"}},
    {"EnvironmentLinksResources", BuildApps, ProbeApps,
     {"text = \"C:\\WINDOWS\\SYSTEM\"", "target = \"C:\\TOOLS\\TOOL.EXE\"", "string text = \"Testing the disk\""}},
    {"CountersTimeAndCodePage", BuildCounters, ProbeCounters, {"long = 42", "resources = 77", "hz = 1193182"}},
    {"Aspi", BuildAspi, ProbeAspi, {"status = 1"}},
    {"Mail", [](fake::FakeMachine&) {}, ProbeMail, {"mail = 2"}},
};

// Sends the capture through its written form, so that the tests replay what a file would hold and
// not the recorder's objects in memory. It uses EXPECT because ASSERT cannot be used in a function
// that returns a value; after a failure the caller goes on with whatever was read.
capture::Capture ThroughBytes(const capture::Capture& c) {
    std::string bytes, error;
    EXPECT_TRUE(capture::Serialize(c, &bytes, &error)) << error;
    capture::Capture read;
    EXPECT_TRUE(capture::Parse(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &read, &error)) << error;
    return read;
}

// Serves the TEST_P case only. The plain tests of the same name below do not use this fixture, and
// the parameterized ones are listed under the prefix "Cases/".
class CaptureArea : public ::testing::TestWithParam<AreaCase> {};

TEST_P(CaptureArea, ReplaysWithTheSameAnswers) {
    fake::FakeMachine original;
    GetParam().build(original);
    sim::Recorder recorder(original);
    Transcript live;
    GetParam().probe(recorder.machine(), live);
    // Checked on the live run, before any replay: two transcripts full of failures would be equal
    // as well, and the comparison below would then prove nothing.
    for (const char* line : GetParam().shows) EXPECT_NE(live.text.find(line), std::string::npos) << line << "\n" << live.text;
    // Taken only after the probe has run, because the tables hold just the questions that were
    // asked by then.
    const capture::Capture read = ThroughBytes(recorder.Capture());

    sim::Replay replay;
    std::string error;
    ASSERT_TRUE(replay.Load(read, &error)) << error;
    Transcript replayed;
    GetParam().probe(replay.machine(), replayed);
    EXPECT_EQ(replayed.text, live.text);
    // The message is built only when the check fails, that is when the list has an entry; front()
    // is not evaluated on an empty list.
    EXPECT_TRUE(replay.missing().empty()) << replay.missing().front();
    for (const std::string& area : read.notCaptured) {
        // Whichever area the case probes, none of these may be reported as not captured, since
        // each is held as a table. A new area with a table belongs in this list.
        for (const char* held : {"storage", "setup-api", "file-version-info", "graphics", "multimedia", "process-list",
                                 "top-windows", "network", "icmp", "environment", "shell-links", "resources", "pdh",
                                 "sys-res", "timing", "text", "aspi", "diagnostics", "mapi", "process-threads"}) {
            EXPECT_NE(area, held);
        }
    }
}

// The names become part of the test names, so they must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CaptureArea, ::testing::ValuesIn(kAreas),
                         [](const auto& info) { return std::string(info.param.name); });

// Nothing leaves the machine while capturing: no name server is asked for another machine's
// name, no connection is made, no echo request and no mail is sent.
TEST(CaptureArea, NothingIsSentWhileCapturing) {
    fake::FakeMachine original;
    BuildNetwork(original);
    sim::Recorder recorder(original);
    Transcript t;
    ProbeNetwork(recorder.machine(), t);
    ProbeMail(recorder.machine(), t);
    // Compares the whole list, so a second lookup of the machine's own name would fail this too,
    // not only one of example.org.
    EXPECT_EQ(original.fakeNetwork.lookups, std::vector<std::string>{"capturepc"});
    EXPECT_TRUE(original.fakeNetwork.connects.empty());
    EXPECT_TRUE(original.fakeIcmp.requests.empty());
    EXPECT_TRUE(original.fakeMapi.sent.empty());
    EXPECT_NE(t.text.find("error = 11001"), std::string::npos) << t.text;
    EXPECT_NE(t.text.find("connect = 0"), std::string::npos) << t.text;
    EXPECT_NE(t.text.find("mail = 2"), std::string::npos) << t.text;
}

// What the tables do not answer is missing and answers as a machine without it.
TEST(CaptureArea, WhatTheTablesLackIsMissingAndAbsent) {
    fake::FakeMachine original;
    BuildStorage(original);
    BuildSetupApi(original);
    sim::Recorder recorder(original);
    Transcript t;
    // Only storage is probed. The devices built above exist on the original machine but were never
    // asked about, which is just what makes the setup-api question below go unanswered.
    ProbeStorage(recorder.machine(), t);
    sim::Replay replay;
    std::string error;
    ASSERT_TRUE(replay.Load(ThroughBytes(recorder.Capture()), &error)) << error;
    platform::Machine& m = replay.machine();
    EXPECT_EQ(m.storage->GetDriveTypeA("R:\\"), platform::kDriveNoRootDir);
    EXPECT_EQ(m.storage->CreateFileA("C:\\WINDOWS\\WIN.INI", platform::kFileGenericRead, 0, platform::kFileOpenExisting, 0), 0u);
    long e = 0;
    EXPECT_EQ(m.setupApi->SetupDiGetClassDevsA(kProc, nullptr, nullptr, 0, platform::kDigcfAllClasses, &e),
              platform::kInvalidDeviceList);
    // Fetched after the three questions above, as each one adds itself to the list when it finds
    // no answer.
    const std::vector<std::string> missing = replay.missing();
    // Matches part of an entry, so the checks can name the area, the call and the first argument
    // without repeating the rest of the arguments.
    auto listed = [&](const std::string& what) {
        for (const auto& m : missing) {
            if (m.find(what) != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_TRUE(listed("storage GetDriveTypeA R:\\"));
    EXPECT_TRUE(listed("storage CreateFileA C:\\WINDOWS\\WIN.INI"));
    EXPECT_TRUE(listed("setup-api SetupDiGetClassDevsA"));
}

// A capture of format 1 (before the tables of answers) still reads, and its areas answer as
// the plain simulated machine.
TEST(CaptureArea, FormatOneStillReads) {
    capture::Capture c;
    c.info = {{"made-by", "an older program"}};
    c.Add("computer-name.txt", "computer-name", "OLDPC");
    c.notCaptured = {"storage"};
    std::string bytes, error;
    ASSERT_TRUE(capture::Serialize(c, &bytes, &error)) << error;
    // The format is written in two places, as a number in the container's header and as a digit in
    // the text after "fennodyne-capture ", which is 18 characters long. Both are changed in place,
    // so no length or offset in the file moves.
    bytes[8] = 1;  // the container's format
    const std::size_t at = bytes.find("fennodyne-capture ") + 18;
    bytes[at] = '1';
    capture::Capture read;
    ASSERT_TRUE(capture::Parse(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &read, &error)) << error;
    sim::Replay replay;
    ASSERT_TRUE(replay.Load(read, &error)) << error;
    // The same pointer, not just equal answers: without a table for the area the replay hands out
    // the simulated machine's own storage, with nothing in between.
    EXPECT_EQ(replay.machine().storage, replay.simulated().storage);
    char name[32] = {};
    std::uint32_t size = sizeof name;
    EXPECT_TRUE(replay.machine().computerName->GetComputerNameA(name, &size));
    EXPECT_STREQ(name, "OLDPC");
}

struct BadTable {
    const char* name;
    const char* entry;
    const char* text;
    // Only a part of the error has to match, so the wording around it may change.
    const char* message;
};
void PrintTo(const BadTable& c, std::ostream* os) { *os << c.name; }

// A table has one call a line, its fields separated by tabs: the call, its arguments, a lone "=",
// then the answers. A byte may be written as a percent sign and two hex digits, while a backslash
// stands for itself. Each row breaks one of these rules, except the last, whose text is empty and
// whose entry name has no area.
const BadTable kBadTables[] = {
    {"NoAnswerMark", "answers/storage.txt", "GetDriveTypeA\tC:\\\t3\n", "is not a call"},
    {"BadEscape", "answers/storage.txt", "GetDriveTypeA\tC:%G\t=\t3\n", "not escaped text"},
    {"CutEscape", "answers/storage.txt", "GetDriveTypeA\tC:%4\t=\t3\n", "not escaped text"},
    {"RawControlByte", "answers/storage.txt", "GetDriveTypeA\tC:\x01\t=\t3\n", "not escaped text"},
    {"AnsweredTwice", "answers/storage.txt", "GetDriveTypeA\tC:\\\t=\t3\nGetDriveTypeA\tC:\\\t=\t5\n", "second time"},
    {"NoCall", "answers/storage.txt", "=\t3\n", "is not a call"},
    {"BadName", "answers/.txt", "", "named answers/AREA.txt"},
};

class CaptureBadTable : public ::testing::TestWithParam<BadTable> {};

// The container itself is sound, so ThroughBytes must succeed; the table inside is looked at only
// when the replay loads it, and the refusal has to come from there.
TEST_P(CaptureBadTable, IsRefusedWhenReplayed) {
    capture::Capture c;
    c.Add(GetParam().entry, "answers", GetParam().text);
    sim::Replay replay;
    std::string error;
    EXPECT_FALSE(replay.Load(ThroughBytes(c), &error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptureBadTable, ::testing::ValuesIn(kBadTables),
                         [](const auto& info) { return std::string(info.param.name); });

// A number that is not one answers as nothing rather than as garbage.
TEST(CaptureArea, ANumberThatIsNotOneAnswersZero) {
    capture::Capture c;
    // Well formed as a table, so loading succeeds, but the number is too large for 64 bits. The
    // answer is turned into a number only when the call is made, and then gives 0.
    c.Add("answers/storage.txt", "answers", "GetDriveTypeA\tC:\\\t=\t99999999999999999999999\n");
    sim::Replay replay;
    std::string error;
    ASSERT_TRUE(replay.Load(ThroughBytes(c), &error)) << error;
    EXPECT_EQ(replay.machine().storage->GetDriveTypeA("C:\\"), 0u);
}

}  // namespace
}  // namespace fnd

namespace fnd {
namespace {

// An answer never writes past what the caller handed in: a hostile SRB that claims a longer
// buffer, and texts and blocks longer than the caller's room.
TEST(CaptureArea, HostileAnswersStayInsideTheCallersBuffers) {
    std::uint8_t srb[platform::kSrbExecScsiCmdSize] = {};
    srb[0] = 2;
    srb[8] = 1;
    srb[12] = 4;  // four bytes of data
    // The recorded question is the whole request block as it was before the call, so the block
    // passed below must match it byte for byte to be answered.
    std::string key(reinterpret_cast<const char*>(srb), sizeof srb);
    std::string answered = key;
    // The block as the table returns it: completed, but with a length of 255 where the caller said
    // 4.
    answered[1] = 1;
    answered[12] = static_cast<char>(0xFF);  // says 255 bytes
    // Escapes each byte, printable or not, so tabs and control bytes cannot break the table's
    // line. The loop goes over unsigned char because a negative char would print as more than two
    // digits; "%FF" and its NUL fill the four bytes of b exactly.
    auto escaped = [](const std::string& bytes) {
        std::string out;
        char b[4];
        for (unsigned char c : bytes) {
            std::snprintf(b, sizeof b, "%%%02X", c);
            out += b;
        }
        return out;
    };
    capture::Capture c;
    // Carries 300 bytes of data, more than the 4 the caller offers and also more than the 255 the
    // returned block claims.
    c.Add("answers/aspi.txt", "answers",
          "SendASPI32Command\t" + escaped(key) + "\t1\t=\t1\t" + escaped(answered) + "\t" + std::string(300, 'D') + "\n");
    // The question is %WINDIR% with room for 4 characters; the answer says 3 but brings a text of
    // 100.
    c.Add("answers/environment.txt", "answers", "ExpandEnvironmentStringsA\t%25WINDIR%25\t4\t=\t3\t" + std::string(100, 'W') + "\n");
    sim::Replay replay;
    std::string error;
    ASSERT_TRUE(replay.Load(ThroughBytes(c), &error)) << error;
    // Larger than the 4 bytes the request claims and filled with a marker, so that a write past
    // the claimed length lands inside the vector and shows as a changed byte.
    std::vector<std::uint8_t> data(16, 0xAA);
    EXPECT_TRUE(replay.machine().aspi->SendASPI32Command(kProc, srb, data.data()));
    EXPECT_EQ(srb[1], 1);
    // The status is taken over from the answer but the length is not, so the caller still sees its
    // own 4.
    EXPECT_EQ(srb[12], 4);
    EXPECT_EQ(std::string(data.begin(), data.begin() + 4), "DDDD");
    // The first byte after the caller's four still holds the marker.
    EXPECT_EQ(data[4], 0xAA);
    char text[8];
    std::memset(text, 'x', sizeof text);
    // The room is given as 4 although the array has 8, so three letters and the NUL fit and the
    // byte after them must still be 'x'.
    EXPECT_EQ(replay.machine().environment->ExpandEnvironmentStringsA("%WINDIR%", text, 4), 3u);
    EXPECT_STREQ(text, "WWW");
    EXPECT_EQ(text[4], 'x');
}

}  // namespace
}  // namespace fnd
