// A capture: what the Windows operations of one machine answered during one gathering, kept in
// one portable file that replays anywhere.
//
// The file (format 2; format 1 is read too) is a container of named entries, all numbers little-endian:
//
//   8 bytes   magic "FNDCAP\r\n" (a text-mode copy that mangles line ends is caught here)
//   u32       format version (2; 1 for a capture of the program before the tables of answers)
//   u32       number of entries (1 to kMaxEntries)
//   entries   u16 name length (1 to kMaxNameLength), the name, u32 data length (at most
//             kMaxEntryBytes), the data
//
// and nothing after the last entry. Names are relative paths of letters, digits, '.', '-', '_'
// and '/', without empty, "." or ".." parts, each used once. The first entry is "index.txt",
// the index: UTF-8 text lines "KEY VALUE", the first one "fennodyne-capture" and the format:
//
//   fennodyne-capture 2
//   made-by fndreport 1.0.0.121          what made it (free text)
//   made-at 2027-01-02 10:30:00          when (free text)
//   entry registry.reg registry          every other entry once: name, kind
//   not-captured timing                  an area of operations the capture does not hold
//
// Unknown keys are kept and otherwise ignored, so a later program may add some; a later
// format changes the version number. The kinds of entries, each in the form the simulated
// machine reads:
//
//   registry        REGEDIT4 text of every key opened or walked and every value read
//   registry-facts  lines "absent-key PATH", "absent-value PATH<TAB>NAME", "denied PATH",
//                   "walked-subkeys PATH", "walked-values PATH"
//   cpuid           the CPUID leaves and sub-leaves asked for, as a register dump in the test
//                   data's layout
//   version         lines "KEY VALUE": what GetVersion, GetVersionExA, RtlGetVersion and
//                   IsWow64Process2 answered
//   system          lines "KEY VALUE": the SYSTEM_INFO of GetSystemInfo, the architecture of
//                   GetNativeSystemInfo, and "logical-processor MASK RELATIONSHIP" lines of
//                   GetLogicalProcessorInformation
//   computer-name   the computer's name, as GetComputerNameA gave it
//   libraries       lines "module NAME", "absent-module NAME", "export MODULE<TAB>ENTRY",
//                   "absent-export MODULE<TAB>ENTRY": the libraries and entry points looked for
//   memory          lines "KEY VALUE": what GlobalMemoryStatus and GlobalMemoryStatusEx answered
//   paths           lines "windows-directory PATH", "system-directory PATH", "temp-path PATH"
//   profile         lines "value FILE<TAB>SECTION<TAB>KEY<TAB>VALUE", "absent FILE<TAB>SECTION<TAB>KEY":
//                   the profile (INI) values read (absent: the caller's default was answered)
//   fonts           lines "screen-dc yes|no", "enumerated yes|no", "family TYPE<TAB>FACE"
//   firmware-reader "firmware/WORD.out": what the firmware reader program wrote when run with
//                   the command word WORD (its exit code in the index, "firmware-reader-exit-WORD";
//                   a word it did not start for: "firmware-reader-not-started WORD")
//   low-memory      "low-memory/AAAAAAAA.bin": the bytes read from the first megabyte at the
//                   hexadecimal address AAAAAAAA (95/98/Me)
//   low-memory-unreadable  the hexadecimal addresses of pages of it that could not be read
//   report          a report made when the capture was (report.json), kept for comparison
//   answers         (format 2) "answers/AREA.txt", AREA an area of operations as the index
//                   names it ("setup-api"): a table of the calls the gathering made in that
//                   area and what each answered, one line a call:
//                     OPERATION<TAB>ARGUMENT...<TAB>=<TAB>ANSWER...
//                   a byte of a field that is '%', '=', a TAB, a line end or not printable
//                   written "%XX"; numbers decimal; texts and blocks of bytes (a version block,
//                   a device's property, the output of a device control) as they were; a null
//                   text "%null". Handles are named "#1", "#2", ... in the order they were first
//                   answered ("0" none, "-1" INVALID_HANDLE_VALUE, "?" one handed in that the
//                   table never answered). A call made again on the same thing (the n-th read of
//                   a file, the n-th FindNextFileA, the n-th mciSendStringA of one command) has
//                   its count among its arguments. The first answer of each call is kept.
//                   The areas and the calls they hold (the rest of each area acts rather than
//                   tells, and passes on to the machine of the replay):
//                     storage          GetDiskFreeSpaceA, GetDiskFreeSpaceExA, GetVolumeInformationA,
//                                      GetDriveTypeA, QueryDosDeviceA, GetShortPathNameA,
//                                      FindFirstFileA/FindNextFileA, and for each file or device
//                                      opened to be read (not one the run made or wrote, nor
//                                      the 95/98 system device) CreateFileA, ReadFile,
//                                      SetFilePointer, GetFileTime, GetFileSize, DeviceIoControl
//                                      (its input among the arguments). Free space is as it was
//                                      at that moment.
//                     setup-api        SetupDiGetClassDevsA, SetupDiEnumDeviceInfo,
//                                      SetupDiGetDeviceRegistryPropertyA (the property's bytes),
//                                      SetupDiEnumDeviceInterfaces, SetupDiGetDeviceInterfaceDetailA
//                                      (the device path), CM_Get_DevNode_Status
//                     file-version-info  GetFileVersionInfoSizeA, GetFileVersionInfoA (the file's
//                                      version block, VS_VERSIONINFO as the file holds it; its
//                                      values are found in it again), GetUserDefaultLangID
//                     graphics         GetDeviceCaps of the screen, the work area. (Monitors'
//                                      EDID blocks are registry values: they are in "registry".)
//                     multimedia       waveOutGetNumDevs, midiOutGetNumDevs, mixerGetNumDevs,
//                                      mciSendStringA (the command and its answer), mixerOpen,
//                                      mixerGetLineInfoA (the line's fields), mixerGetLineControlsA
//                                      (the MIXERCONTROLA blocks), mixerGetControlDetailsA
//                     process-list     EnumProcesses, EnumProcessModules, GetModuleFileNameExA,
//                                      CreateToolhelp32Snapshot, Process32First/Next, OpenProcess
//                     top-windows      EnumWindows (the windows in order), GetWindowTextA
//                     process-threads  GetCurrentProcessId
//                     network          WSAStartup, gethostname, gethostbyname, WSAGetLastError
//                                      (after the call it follows), InternetOpenA
//                     icmp             IcmpCreateFile
//                     environment      ExpandEnvironmentStringsA
//                     shell-links      CoInitialize, CreateShellLink, QueryPersistFile, Load (the
//                                      link's name in UTF-16LE), GetPath
//                     resources        LoadStringA
//                     mapi, sys-res, pdh, aspi, diagnostics, text, timing
//                                      MAPISendMail; GetFreeSystemResources32; the PDH query, its
//                                      counters and each value formatted; GetASPI32SupportInfo and
//                                      each SRB sent (without its buffer's address) with the SRB and
//                                      the data answered; GetLastError; IsDBCSLeadByte; the
//                                      performance counter's frequency and FileTimeToLocalFileTime
//                   Nothing is sent while capturing: InternetConnectA answers 0, IcmpSendEcho no
//                   reply, MAPISendMail MAPI_E_FAILURE (2), and gethostbyname of any name but the
//                   computer's own and "localhost" is not looked up (not found, WSAHOST_NOT_FOUND),
//                   and so the table holds them. A call the table does not answer is missing and
//                   answers as a machine without the thing asked for (no such drive, file, device,
//                   property or window). An area without a table answers as the plain simulated
//                   machine (a capture of format 1).
//
// Reading never trusts the file: every length is checked against what is left and against the
// limits below before it is used, and any fault gives a message naming it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fnd::capture {

constexpr std::uint32_t kFormatVersion = 2;
constexpr std::uint32_t kOldestFormatVersion = 1;
constexpr std::size_t kMaxEntries = 1024;
constexpr std::size_t kMaxNameLength = 200;
constexpr std::size_t kMaxEntryBytes = 16u << 20;  // 16 MiB
constexpr std::size_t kMaxFileBytes = 64u << 20;   // 64 MiB
constexpr const char kIndexName[] = "index.txt";

struct Entry {
    std::string name;
    std::string kind;
    std::string data;
};

struct Capture {
    // The index's own lines other than "entry" and "not-captured", in order.
    std::vector<std::pair<std::string, std::string>> info;
    std::vector<Entry> entries;             // without the index
    std::vector<std::string> notCaptured;   // areas the capture does not hold

    // The first entry of this kind, or null.
    const Entry* Find(const std::string& kind) const;
    // The index value of `key`, or "".
    std::string Info(const std::string& key) const;
    void Add(const std::string& name, const std::string& kind, std::string data);
};

// True when `name` may name an entry.
bool ValidEntryName(const std::string& name);

// Reads a capture from bytes. False with `error` set when anything about it is wrong.
bool Parse(const std::uint8_t* data, std::size_t size, Capture* out, std::string* error);
// Reads a capture file (at most kMaxFileBytes).
bool ReadCaptureFile(const std::string& path, Capture* out, std::string* error);

// The file's bytes for a capture; false when an entry's name or size cannot be written.
bool Serialize(const Capture& capture, std::string* bytes, std::string* error);
bool WriteCaptureFile(const std::string& path, const Capture& capture, std::string* error);

}  // namespace fnd::capture
