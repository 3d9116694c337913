// fndbios.exe: the firmware reader program.
//
//   fndbios.exe RAW >FILE      the raw SMBIOS structure table into FILE
//   fndbios.exe BIOSID >FILE   the BIOS identification text of the legacy ROM area into FILE
//
// The argument that begins with ">" names the output file (no shell is involved); it runs to the
// end of the command line, so a temporary folder with blanks in its name ("C:\Documents and
// Settings\...") still names one file. Without it the output goes to the standard output.
// Exit code 0: FILE holds the result. Any other exit code: FILE holds a short error text.
//
// The table comes from the system's firmware-table interface: provider 'RSMB' gives the raw
// table after an 8-byte header; provider 'FIRM' gives the legacy ROM area, where the BIOS id is
// looked for with the same validity rule as on the 95/98/Me family.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "smbios/smbios.h"

namespace {

constexpr DWORD kProviderRsmb = 0x52534D42;  // 'RSMB'
constexpr DWORD kProviderFirm = 0x4649524D;  // 'FIRM'
constexpr DWORD kRomAreaTable = 0xE0000;     // the 'FIRM' table holding 0xE0000-0xFFFFF

enum ExitCode { kOk = 0, kUsage = 1, kNoInterface = 2, kNotOffered = 3, kNoData = 4, kWriteFailed = 5 };

using GetFirmwareTable = UINT(WINAPI*)(DWORD provider, DWORD id, PVOID buffer, DWORD size);

// The firmware table, or false with the Windows error in `error`.
bool ReadFirmwareTable(DWORD provider, DWORD id, std::vector<unsigned char>* bytes, DWORD* error, bool* noInterface) {
    *noInterface = false;
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto get = reinterpret_cast<GetFirmwareTable>(
        reinterpret_cast<void*>(kernel ? GetProcAddress(kernel, "GetSystemFirmwareTable") : nullptr));
    if (!get) {
        *noInterface = true;
        return false;
    }
    const UINT size = get(provider, id, nullptr, 0);
    if (size == 0) {
        *error = GetLastError();
        return false;
    }
    bytes->assign(size, 0);
    const UINT got = get(provider, id, bytes->data(), size);
    if (got == 0 || got > size) {
        *error = GetLastError();
        return false;
    }
    bytes->resize(got);
    return true;
}

struct Result {
    int code = kOk;
    std::string data;
};

Result Fail(int code, const char* text) { return Result{code, text}; }

Result Raw() {
    std::vector<unsigned char> bytes;
    DWORD error = 0;
    bool noInterface = false;
    if (!ReadFirmwareTable(kProviderRsmb, 0, &bytes, &error, &noInterface)) {
        if (noInterface) return Fail(kNoInterface, "No firmware table interface on this system");
        char text[96];
        std::snprintf(text, sizeof text, "SMBIOS table not available (error %lu)", static_cast<unsigned long>(error));
        return Fail(kNotOffered, text);
    }
    // RawSMBIOSData: calling method, major, minor, DMI revision, 32-bit length, then the table.
    if (bytes.size() < 8) return Fail(kNoData, "SMBIOS table header too short");
    const DWORD length = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (static_cast<DWORD>(bytes[7]) << 24);
    const std::size_t available = bytes.size() - 8;
    const std::size_t n = length < available ? length : available;
    if (n == 0) return Fail(kNoData, "SMBIOS table is empty");
    return Result{kOk, std::string(reinterpret_cast<const char*>(bytes.data() + 8), n)};
}

Result BiosId() {
    std::vector<unsigned char> bytes;
    DWORD error = 0;
    bool noInterface = false;
    if (!ReadFirmwareTable(kProviderFirm, kRomAreaTable, &bytes, &error, &noInterface)) {
        if (noInterface) return Fail(kNoInterface, "No firmware table interface on this system");
        char text[96];
        std::snprintf(text, sizeof text, "ROM area not offered by the system (error %lu)", static_cast<unsigned long>(error));
        return Fail(kNotOffered, text);
    }
    const std::size_t offset = fnd::kBiosIdAddress - kRomAreaTable;
    std::string id;
    if (bytes.size() <= offset || !fnd::ParseBiosIdArea(bytes.data() + offset, bytes.size() - offset, &id))
        return Fail(kNoData, "No BIOS id in the ROM area");
    return Result{kOk, id};
}

// The output file named on the command line: everything after the first ">" that starts an
// argument (after a blank or an opening quote), with a closing quote and trailing blanks taken
// off. The program's own path cannot hold a ">".
std::string OutputFileOf(const char* line) {
    for (const char* p = line; *p; ++p) {
        if (*p != '>' || p == line || (p[-1] != ' ' && p[-1] != '\t' && p[-1] != '"')) continue;
        std::string name = p + 1;
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
        if (p[-1] == '"' && !name.empty() && name.back() == '"') name.pop_back();
        return name;
    }
    return std::string();
}

bool WriteAll(HANDLE out, const std::string& data) {
    DWORD written = 0;
    return data.empty() || (WriteFile(out, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
                            written == data.size());
}

}  // namespace

int main(int argc, char** argv) {
    const char* command = nullptr;
    for (int i = 1; i < argc && !command; ++i) {
        if (argv[i][0] != '>') command = argv[i];
    }
    const std::string outputFile = OutputFileOf(GetCommandLineA());
    Result result;
    if (command && lstrcmpiA(command, "RAW") == 0) {
        result = Raw();
    } else if (command && lstrcmpiA(command, "BIOSID") == 0) {
        result = BiosId();
    } else {
        result = Fail(kUsage, "Usage: fndbios RAW|BIOSID >file");
    }

    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    bool opened = false;
    if (!outputFile.empty()) {
        out = CreateFileA(outputFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE) return kWriteFailed;
        opened = true;
    }
    const bool written = WriteAll(out, result.data);
    if (opened) CloseHandle(out);
    if (!written) return kWriteFailed;
    return result.code;
}
