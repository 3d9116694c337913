// A stand-in ASPI for Win32 layer (built as wnaspi32.dll) for the Wine tests: a SCSI bus whose
// host adapters and devices a test file describes, answering INQUIRY and MODE SENSE for the
// devices, 0x82 for every other address, and writing one line per request it receives.
//
// FND_ASPI_CONFIG names the description (Windows path), read at the first call; FND_ASPI_LOG
// the file the lines are appended to. Description lines ('#' starts a comment):
//
//   adapters=2
//   status=01                          the ASPI status GetASPI32SupportInfo reports (hex)
//   a|t|l|type|vendor|product|revision|mask|read|write|mode|behaviour
//
// type and mask in hex, speeds in kB/s. mode: 10 (MODE SENSE(10) answers the page), 10bd (the
// page after one 8-byte block descriptor), none (both MODE SENSE refused). behaviour: answer,
// late (completed 50 ms later from another thread), never (stays pending), raise (raises an
// exception inside SendASPI32Command), fault (an access violation inside it).
#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Device {
    int adapter = 0, target = 0, lun = 0;
    unsigned type = 5;
    std::string vendor, product, revision;
    unsigned mask = 0, read = 0, write = 0;
    std::string mode = "10", behaviour = "answer";
};

struct Bus {
    bool loaded = false;
    int adapters = 0;
    unsigned status = 1;
    std::vector<Device> devices;
};

Bus& TheBus() {
    static Bus bus;
    return bus;
}

std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(separator, start);
        parts.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

void Log(const char* format, ...) {
    char path[MAX_PATH];
    if (!GetEnvironmentVariableA("FND_ASPI_LOG", path, sizeof path)) return;
    FILE* f = std::fopen(path, "ab");
    if (!f) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(f, format, arguments);
    va_end(arguments);
    std::fclose(f);
}

void Load() {
    Bus& bus = TheBus();
    if (bus.loaded) return;
    bus.loaded = true;
    char path[MAX_PATH];
    if (!GetEnvironmentVariableA("FND_ASPI_CONFIG", path, sizeof path)) return;
    FILE* f = std::fopen(path, "r");
    if (!f) return;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, f)) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("adapters=", 0) == 0) {
            bus.adapters = std::atoi(line.c_str() + 9);
            continue;
        }
        if (line.rfind("status=", 0) == 0) {
            bus.status = std::strtoul(line.c_str() + 7, nullptr, 16);
            continue;
        }
        const std::vector<std::string> p = Split(line, '|');
        if (p.size() < 12) continue;
        Device d;
        d.adapter = std::atoi(p[0].c_str());
        d.target = std::atoi(p[1].c_str());
        d.lun = std::atoi(p[2].c_str());
        d.type = std::strtoul(p[3].c_str(), nullptr, 16);
        d.vendor = p[4];
        d.product = p[5];
        d.revision = p[6];
        d.mask = std::strtoul(p[7].c_str(), nullptr, 16);
        d.read = std::strtoul(p[8].c_str(), nullptr, 10);
        d.write = std::strtoul(p[9].c_str(), nullptr, 10);
        d.mode = p[10];
        d.behaviour = p[11];
        bus.devices.push_back(d);
    }
    std::fclose(f);
}

void Pad(unsigned char* at, std::size_t width, const std::string& text) {
    for (std::size_t i = 0; i < width; ++i) at[i] = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
}

// Mode page 0x2A, 24 bytes.
void PutPage(unsigned char* at, const Device& d) {
    std::memset(at, 0, 24);
    at[0] = 0x2A;
    at[1] = 0x16;
    at[2] = static_cast<unsigned char>(d.mask);
    at[3] = static_cast<unsigned char>(d.mask >> 8);
    at[8] = static_cast<unsigned char>(d.read >> 8);
    at[9] = static_cast<unsigned char>(d.read);
    at[18] = static_cast<unsigned char>(d.write >> 8);
    at[19] = static_cast<unsigned char>(d.write);
}

std::string Hex(const unsigned char* bytes, int n) {
    std::string out;
    char two[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, i ? " %02X" : "%02X", bytes[i]);
        out += two;
    }
    return out;
}

// The answer of `d` to the command of `srb`, written to its buffer; the final status.
BYTE Answer(const Device& d, BYTE* srb, BYTE* data, DWORD length) {
    const BYTE* cdb = srb + 48;
    unsigned char reply[128] = {};
    DWORD size = 0, allocation = 0;
    switch (cdb[0]) {
        case 0x12:  // INQUIRY
            reply[0] = static_cast<unsigned char>(d.type);
            reply[2] = 2;
            reply[4] = 91;
            Pad(reply + 8, 8, d.vendor);
            Pad(reply + 16, 16, d.product);
            Pad(reply + 32, 4, d.revision);
            size = 96;
            allocation = cdb[4];
            break;
        case 0x5A:  // MODE SENSE(10)
            if (d.mode == "none") return 0x04;
            if (d.mode == "10bd") {
                reply[1] = 6 + 8 + 24;
                reply[7] = 8;
                reply[14] = 0x08;
                PutPage(reply + 16, d);
                size = 40;
            } else {
                reply[1] = 6 + 24;
                PutPage(reply + 8, d);
                size = 32;
            }
            allocation = static_cast<DWORD>(cdb[7]) << 8 | cdb[8];
            break;
        case 0x1A:  // MODE SENSE(6)
            if (d.mode == "none") return 0x04;
            reply[0] = 3 + 24;
            PutPage(reply + 4, d);
            size = 28;
            allocation = cdb[4];
            break;
        default:
            return 0x04;
    }
    DWORD n = size < allocation ? size : allocation;
    if (n > length) n = length;
    if (n && data) std::memcpy(data, reply, n);
    return 0x01;
}

struct Late {
    BYTE* srb;
    BYTE status;
};

DWORD WINAPI CompleteLater(void* parameter) {
    Late* late = static_cast<Late*>(parameter);
    Sleep(50);
    late->srb[1] = late->status;
    delete late;
    return 0;
}

}  // namespace

extern "C" __declspec(dllexport) DWORD __cdecl GetASPI32SupportInfo(void) {
    Load();
    const Bus& bus = TheBus();
    Log("support status=%02X adapters=%d\n", bus.status, bus.adapters);
    return (bus.status & 0xFF) << 8 | (bus.adapters & 0xFF);
}

extern "C" __declspec(dllexport) DWORD __cdecl SendASPI32Command(void* request) {
    Load();
    const Bus& bus = TheBus();
    BYTE* srb = static_cast<BYTE*>(request);
    const int adapter = srb[2];
    if (srb[0] == 0) {  // SC_HA_INQUIRY
        Log("hainquiry adapter=%d\n", adapter);
        if (adapter >= bus.adapters) {
            srb[1] = 0x81;
            return srb[1];
        }
        srb[8] = static_cast<BYTE>(bus.adapters);
        srb[9] = 7;
        std::memcpy(srb + 10, "ASPI for WIN32  ", 16);
        char id[17];
        std::snprintf(id, sizeof id, "FNDASPI%-9d", adapter);
        std::memcpy(srb + 26, id, 16);
        srb[42] = 0xF0;
        srb[43] = 0x0D;
        srb[44] = static_cast<BYTE>(adapter);
        srb[45] = 0x01;
        srb[1] = 1;
        return srb[1];
    }
    if (srb[0] != 2) {
        srb[1] = 0x80;
        return srb[1];
    }
    DWORD length = 0, pointer = 0;
    std::memcpy(&length, srb + 12, 4);
    std::memcpy(&pointer, srb + 16, 4);
    Log("exec %d %d %d flags=%02X buflen=%lu sense=%d cdblen=%d buffer=%s cdb=%s\n", adapter, srb[8], srb[9], srb[3],
        static_cast<unsigned long>(length), srb[20], srb[21], pointer ? "set" : "null", Hex(srb + 48, srb[21]).c_str());
    if (adapter >= bus.adapters) {
        srb[1] = 0x81;
        return srb[1];
    }
    const Device* device = nullptr;
    for (const Device& d : bus.devices)
        if (d.adapter == adapter && d.target == srb[8] && d.lun == srb[9]) device = &d;
    if (!device) {
        srb[1] = 0x82;
        return srb[1];
    }
    if (device->behaviour == "never") return 0;
    if (device->behaviour == "raise") RaiseException(0xE0415350u, 0, 0, nullptr);
    if (device->behaviour == "fault") *static_cast<volatile int*>(nullptr) = 1;
    const BYTE status = Answer(*device, srb, reinterpret_cast<BYTE*>(static_cast<std::uintptr_t>(pointer)), length);
    if (device->behaviour == "late") {
        HANDLE thread = CreateThread(nullptr, 0, CompleteLater, new Late{srb, status}, 0, nullptr);
        if (thread) {
            CloseHandle(thread);
            return 0;
        }
    }
    srb[1] = status;
    return srb[1];
}
