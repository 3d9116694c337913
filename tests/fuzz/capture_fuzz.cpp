// A capture file of any bytes, read the way fndreplay and `fndreport --replay` read it: the
// container and its index, then every entry loaded into the simulated machine, then the calls
// of each area that answers from a table of answers made with the buffers the gathering hands
// in, so that hostile answers meet the code that copies them out. A capture is refused with a
// message or replayed; it never makes the reader step outside its bytes or the caller's buffers.
// fuzz-sources: src/capture/*.cpp src/sim/*.cpp src/frame/*.cpp src/smbios/*.cpp
// fuzz-seeds: tests/data/captures
// fuzz-options: -max_len=262144
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "capture/archive.h"
#include "platform/aspi.h"
#include "platform/diagnostics.h"
#include "platform/environment.h"
#include "platform/file_version.h"
#include "platform/graphics.h"
#include "platform/icmp.h"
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
#include "sim/replay.h"

namespace {

using fnd::platform::Handle;
// The entry-point argument of the calls that take one. It is a fixed nonzero value, because
// nothing here looks up an address first.
constexpr fnd::platform::ProcAddress kProc = 0x1000;

// The calls of the tables' areas, with the names and sizes a capture of the test machines holds
// (so that the seeds' answers are found), small buffers exactly as large as they say.
void Exercise(fnd::platform::Machine& m) {
    namespace p = fnd::platform;
    // One 16-byte buffer shared by most of the text calls below. Each call passes its full size,
    // so a longer recorded answer has to be cut or refused by the callee. It starts zeroed, so it
    // reads as an empty string until something writes to it.
    char text[16] = {};
    std::uint32_t a = 0, b = 0, c = 0, d = 0;
    std::uint64_t x = 0, y = 0, z = 0;
    for (const char* root : {"C:\\", "D:\\"}) {
        m.storage->GetDriveTypeA(root);
        m.storage->GetDiskFreeSpaceA(root, &a, &b, &c, &d);
        m.storage->GetDiskFreeSpaceExA(kProc, root, &x, &y, &z);
        char fs[8];
        m.storage->GetVolumeInformationA(root, text, sizeof text, &a, &b, &c, fs, sizeof fs);
    }
    // The handle is used below without a check, so the read, size, time and control calls also run
    // on the result of a failed open.
    const Handle file = m.storage->CreateFileA("C:\\WINDOWS\\SYSTEM\\TOOL.DLL", p::kFileGenericRead,
                                               p::kFileShareReadMode, p::kFileOpenExisting, 0);
    std::uint8_t bytes[3] = {};
    m.storage->ReadFile(file, bytes, sizeof bytes, &a);
    m.storage->GetFileSize(file, &a);
    p::FileTime t1, t2, t3;
    m.storage->GetFileTime(file, &t1, &t2, &t3);
    // Eight bytes cannot hold even one disk extent: the Win32 structure takes 32 with its count.
    // Any real answer therefore meets a buffer that is too small.
    std::uint8_t out[8];
    m.storage->DeviceIoControl(file, p::kIoctlVolumeGetVolumeDiskExtents, nullptr, 0, out, sizeof out, &a);
    m.storage->CloseHandle(file);
    p::FindData found;
    const Handle find = m.storage->FindFirstFileA("C:\\WINDOWS\\SYSTEM\\*", &found);
    // The body is empty because only the copying into found matters. At most four further names
    // are taken, and a zero handle skips both this walk and the close.
    for (int i = 0; find && i < 4 && m.storage->FindNextFileA(find, &found); ++i) {
    }
    if (find) m.storage->FindClose(find);
    m.storage->QueryDosDeviceA("C:", text, sizeof text);
    m.storage->GetShortPathNameA("C:\\Program Files", text, sizeof text);

    long error = 0;
    const Handle set = m.setupApi->SetupDiGetClassDevsA(kProc, nullptr, nullptr, 0, p::kDigcfPresent | p::kDigcfAllClasses, &error);
    p::SpDevinfoData device;
    // Stops at the first index that is refused, or after four devices, so a capture listing
    // thousands costs no more than one listing four.
    for (std::uint32_t i = 0; i < 4 && m.setupApi->SetupDiEnumDeviceInfo(kProc, set, i, &device, &error); ++i) {
        std::uint8_t property[8];
        // Asks for the size first, with no buffer, then reads into eight bytes whatever size came
        // back in b. A longer description thus reaches the path for a short buffer.
        m.setupApi->SetupDiGetDeviceRegistryPropertyA(kProc, set, device, p::kSpdrpDeviceDesc, &a, nullptr, 0, &b, &error);
        m.setupApi->SetupDiGetDeviceRegistryPropertyA(kProc, set, device, p::kSpdrpDeviceDesc, &a, property, sizeof property, &b, &error);
        m.setupApi->CM_Get_DevNode_Status(kProc, &a, &b, device.DevInst, 0);
    }
    p::DeviceInterfaceData iface;
    if (m.setupApi->SetupDiEnumDeviceInterfaces(kProc, set, p::kGuidDevinterfaceCdrom, 0, &iface, &error)) {
        char detail[12];
        m.setupApi->SetupDiGetDeviceInterfaceDetailA(kProc, set, &iface, detail, sizeof detail, &a, &error);
    }
    m.setupApi->SetupDiDestroyDeviceInfoList(kProc, set);

    // The remainder keeps the block between 1 and 4096 bytes whatever size the capture claims: 0
    // gives 1 byte, 5000 gives 905. It is never empty and never huge, but it can be smaller than
    // the claimed size, and the next call is told the block's real size.
    std::vector<std::uint8_t> block(m.fileVersionInfo->GetFileVersionInfoSizeA("C:\\WINDOWS\\SYSTEM\\TOOL.DLL") % 4096 + 1);
    if (m.fileVersionInfo->GetFileVersionInfoA("C:\\WINDOWS\\SYSTEM\\TOOL.DLL", static_cast<std::uint32_t>(block.size()), block.data())) {
        void* value = nullptr;
        m.fileVersionInfo->VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\FileVersion", &value, &a);
    }

    const Handle dc = m.graphics->GetDC(0);
    m.graphics->GetDeviceCaps(dc, p::kHorzRes);
    m.graphics->ReleaseDC(0, dc);
    p::Rect work;
    m.graphics->GetWorkArea(&work);

    m.multimedia->waveOutGetNumDevs();
    m.multimedia->mciSendStringA("status cdaudio media present", text, sizeof text, 0);
    Handle mixer = 0;
    m.multimedia->mixerOpen(&mixer, 0, 0, 0, 0);
    // The mixer calls feed each other: the line's id selects the controls, and the first control's
    // id selects the details. Ids taken from a hostile answer therefore come back as lookups. Each
    // structure needs its cbStruct set before the call.
    p::MixerLine line;
    line.cbStruct = p::kMixerLineSize;
    m.multimedia->mixerGetLineInfoA(mixer, &line, 0);
    p::MixerControl controls[2];
    p::MixerLineControls lc;
    lc.cbStruct = p::kMixerLineControlsSize;
    lc.dwLineID = line.dwLineID;
    // Says how many elements controls has room for. It must match the array, since the answer is
    // written through pamxctrl.
    lc.cControls = 2;
    lc.cbmxctrl = sizeof(p::MixerControl);
    lc.pamxctrl = controls;
    m.multimedia->mixerGetLineControlsA(mixer, &lc, 0);
    std::uint32_t values[2];
    p::MixerControlDetails details;
    details.cbStruct = p::kMixerControlDetailsSize;
    details.dwControlID = controls[0].dwControlID;
    // Two channels of 4 bytes make 8, exactly the size of values. Raising either number without
    // enlarging the array would allow a write past its end.
    details.cChannels = 2;
    details.cbDetails = 4;
    details.paDetails = values;
    m.multimedia->mixerGetControlDetailsA(mixer, &details, 0);
    m.multimedia->mixerClose(mixer);

    // The size is passed in bytes, 16 for four ids. The zeroes matter: if nothing is filled in,
    // ids[0] is 0 and OpenProcess still gets a defined value.
    std::uint32_t ids[4] = {};
    m.processList->EnumProcesses(kProc, ids, sizeof ids, &a);
    const Handle process = m.processList->OpenProcess(p::kProcessQueryInformation | p::kProcessVmRead, ids[0]);
    Handle modules[2] = {};
    m.processList->EnumProcessModules(kProc, process, modules, sizeof modules, &a);
    m.processList->GetModuleFileNameExA(kProc, process, modules[0], text, sizeof text);
    const Handle snapshot = m.processList->CreateToolhelp32Snapshot(kProc, p::kTh32csSnapProcess, 0);
    p::ProcessEntry entry;
    for (int i = 0; i < 4 && m.processList->Process32Next(kProc, snapshot, &entry); ++i) {
    }
    // The callback has to be a plain function, so its lambda captures nothing. What it needs, the
    // interface and the running count, travels through the context argument as a pointer to this
    // local.
    struct Seen {
        p::TopWindows* windows;
        int count;
    } seen{m.topWindows, 0};
    m.topWindows->EnumWindows(
        [](Handle w, std::intptr_t context) -> int {
            auto* s = reinterpret_cast<Seen*>(context);
            char title[8];
            s->windows->GetWindowTextA(w, title, sizeof title);
            // Nonzero continues the enumeration. The first seven windows return 1 and the eighth
            // returns 0, which ends it.
            return ++s->count < 8;
        },
        reinterpret_cast<std::intptr_t>(&seen));

    m.network->WSAStartup(p::kWinsockVersion11);
    m.network->gethostname(text, sizeof text);
    p::HostEntry host;
    // gethostbyname reads text as a C string, so the last byte is forced to zero in case the host
    // name filled all 16. This must stay between the two calls.
    text[sizeof text - 1] = 0;
    m.network->gethostbyname(text, &host);
    m.network->WSAGetLastError();
    // With a directory such as C:\WINDOWS the expansion is 17 characters plus the terminator,
    // already too long for the 16 bytes offered.
    m.environment->ExpandEnvironmentStringsA("%WINDIR%\\SYSTEM", text, sizeof text);
    m.resources->LoadStringA(100, text, sizeof text);
    // Both handles start at zero, so a failed creation passes 0 on instead of an indeterminate
    // value. The file is loaded through persist and the path then read through link, so the order
    // matters.
    Handle link = 0, persist = 0;
    m.shellLinks->CreateShellLink(&link);
    m.shellLinks->QueryPersistFile(link, &persist);
    m.shellLinks->Load(persist, u"C:\\WINDOWS\\Start Menu\\Tool.lnk", p::kStgmRead);
    m.shellLinks->GetPath(link, text, sizeof text, p::kSlgpRawPath);
    Handle query = 0, counter = 0;
    m.pdh->PdhOpenQueryA(kProc, nullptr, 0, &query);
    m.pdh->PdhAddCounterA(kProc, query, "\\Processor(_Total)\\% Processor Time", 0, &counter);
    p::PdhFmtCounterValue value;
    m.pdh->PdhGetFormattedCounterValue(kProc, counter, p::kPdhFmtLong, &a, &value);
    std::uint16_t resources = 0;
    m.sysRes->GetFreeSystemResources32(kProc, 0, &resources);
    m.timing->FileTimeToLocalFileTime({0x4CE5E000u, 0x01C12C94u}, &t1);
    m.text->IsDBCSLeadByte(0x81);
    m.processThreads->GetCurrentProcessId();
    m.diagnostics->GetLastError();
    // The machine may have no ASPI layer, in which case the pointer is null and this part is
    // skipped.
    if (m.aspi) {
        m.aspi->GetASPI32SupportInfo(kProc);
        std::uint8_t srb[p::kSrbExecScsiCmdSize] = {};
        std::uint8_t data[36];
        srb[0] = 2;
        srb[8] = 1;
        // The size announced in the request block is that of data itself, so an answer that
        // respects it stays inside the array.
        srb[12] = sizeof data;
        m.aspi->SendASPI32Command(kProc, srb, data);
    }
}

}  // namespace

// Capture and replay are built anew for each input, so no answers carry over. Being refused is a
// normal outcome and returns 0; a trap stops the process, which the fuzzer reports as a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fnd::capture::Capture capture;
    std::string error;
    if (!fnd::capture::Parse(data, size, &capture, &error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    fnd::sim::Replay replay;
    if (!replay.Load(capture, &error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    Exercise(replay.machine());
    return 0;
}
