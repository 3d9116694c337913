// A simulated machine for the CDDrive class: the simulated machine with an OS profile, the ASPI
// layer and the setup API present or not, and storage that also opens CD-ROM interface paths
// and answers the storage property query and SCSI pass-through for the drives behind them.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cdrom/cd_drives.h"
#include "sim/fake_machine.h"
#include "frame/probe_kit.h"

namespace fnd::cdrom::testing {

// 96 bytes of standard INQUIRY data; the texts are padded with blanks to their fields.
inline std::vector<std::uint8_t> Inquiry(std::uint8_t type, const std::string& vendor, const std::string& product,
                                         const std::string& revision) {
    std::vector<std::uint8_t> d(96, 0);
    d[0] = type;
    d[2] = 0x02;
    d[4] = 91;
    auto put = [&](std::size_t at, std::size_t width, const std::string& text) {
        for (std::size_t i = 0; i < width; ++i) d[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
    };
    put(8, 8, vendor);
    put(16, 16, product);
    put(32, 4, revision);
    return d;
}

// Mode page 0x2A (24 bytes, page length 0x16) with the capability bytes and speeds.
inline std::vector<std::uint8_t> Page(std::uint16_t mask, std::uint16_t readSpeed, std::uint16_t writeSpeed) {
    std::vector<std::uint8_t> p(24, 0);
    p[0] = 0x2A;
    p[1] = 0x16;
    p[2] = static_cast<std::uint8_t>(mask);
    p[3] = static_cast<std::uint8_t>(mask >> 8);
    p[8] = static_cast<std::uint8_t>(readSpeed >> 8);
    p[9] = static_cast<std::uint8_t>(readSpeed);
    p[18] = static_cast<std::uint8_t>(writeSpeed >> 8);
    p[19] = static_cast<std::uint8_t>(writeSpeed);
    return p;
}

// A MODE SENSE answer: the header (8 bytes for the 10-byte command, 4 for the 6-byte one),
// `descriptors` 8-byte block descriptors, then the page.
inline std::vector<std::uint8_t> ModeAnswer(const std::vector<std::uint8_t>& page, std::size_t header,
                                            int descriptors = 0) {
    std::vector<std::uint8_t> a(header, 0);
    const std::size_t total = header + 8 * descriptors + page.size();
    if (header == 8) {
        a[0] = static_cast<std::uint8_t>((total - 2) >> 8);
        a[1] = static_cast<std::uint8_t>(total - 2);
        a[7] = static_cast<std::uint8_t>(8 * descriptors);
    } else {
        a[0] = static_cast<std::uint8_t>(total - 1);
        a[3] = static_cast<std::uint8_t>(8 * descriptors);
    }
    for (int i = 0; i < descriptors; ++i) {
        const std::uint8_t descriptor[8] = {0, 0, 0, 0, 0, 0, 0x08, 0x00};  // 2048-byte blocks
        a.insert(a.end(), descriptor, descriptor + 8);
    }
    a.insert(a.end(), page.begin(), page.end());
    return a;
}

// A STORAGE_DEVICE_DESCRIPTOR with its texts after the fixed part (null: offset 0).
inline std::vector<std::uint8_t> Descriptor(std::uint8_t type, const char* vendor, const char* product,
                                            const char* revision) {
    std::vector<std::uint8_t> d(40, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32(0, 40);
    d[8] = type;
    d[10] = 1;  // removable media
    auto text = [&](std::size_t field, const char* value) {
        if (!value) return;
        put32(field, static_cast<std::uint32_t>(d.size()));
        d.insert(d.end(), value, value + std::strlen(value) + 1);
    };
    text(12, vendor);
    text(16, product);
    text(20, revision);
    put32(4, static_cast<std::uint32_t>(d.size()));
    return d;
}

// Storage that opens the CD-ROM interface paths of `drives` and answers for them.
class CdStorage : public fake::FakeStorage {
public:
    struct Drive {
        long openError = 0;                               // CreateFileA fails with this error
        std::optional<std::vector<std::uint8_t>> descriptor;  // none: the property query fails
        long descriptorError = 1;
        std::vector<std::uint8_t> modeSense6;             // what MODE SENSE(6) answers
    };
    std::map<std::string, Drive> drives;

    struct PassThrough {
        std::vector<std::uint8_t> input;  // the block as handed in
        std::uint32_t inSize = 0, outSize = 0;
    };
    std::vector<PassThrough> passThroughs;
    std::vector<std::uint32_t> queries;  // input sizes of the property queries
    std::vector<std::vector<std::uint8_t>> queryInputs;
    std::vector<std::uint32_t> openAccess, openShare, openDisposition;
    int OpenDrives() const { return static_cast<int>(open_.size()); }

    platform::Handle CreateFileA(const char* name, std::uint32_t access, std::uint32_t share,
                                 std::uint32_t disposition, std::uint32_t flags) override {
        auto it = drives.find(name ? name : "");
        if (it == drives.end()) return FakeStorage::CreateFileA(name, access, share, disposition, flags);
        openAccess.push_back(access);
        openShare.push_back(share);
        openDisposition.push_back(disposition);
        if (it->second.openError) {
            lastError = it->second.openError;
            return 0;
        }
        const platform::Handle h = next_++;
        open_[h] = it->first;
        return h;
    }

    bool CloseHandle(platform::Handle handle) override {
        if (open_.erase(handle)) return true;
        return FakeStorage::CloseHandle(handle);
    }

    bool DeviceIoControl(platform::Handle device, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                         std::uint32_t outSize, std::uint32_t* returned) override {
        auto it = open_.find(device);
        if (it == open_.end()) return FakeStorage::DeviceIoControl(device, code, in, inSize, out, outSize, returned);
        const Drive& drive = drives[it->second];
        auto* bytes = static_cast<std::uint8_t*>(out);
        const auto* input = static_cast<const std::uint8_t*>(in);
        if (code == kIoctlStorageQueryProperty) {
            queries.push_back(inSize);
            queryInputs.emplace_back(input, input + inSize);
            if (!drive.descriptor) {
                lastError = drive.descriptorError;
                return false;
            }
            const std::size_t n = std::min<std::size_t>(drive.descriptor->size(), outSize);
            std::memcpy(bytes, drive.descriptor->data(), n);
            if (returned) *returned = static_cast<std::uint32_t>(n);
            return true;
        }
        if (code == kIoctlScsiPassThrough) {
            passThroughs.push_back({std::vector<std::uint8_t>(input, input + inSize), inSize, outSize});
            auto read32 = [&](std::size_t at) {
                return static_cast<std::uint32_t>(input[at]) | static_cast<std::uint32_t>(input[at + 1]) << 8 |
                       static_cast<std::uint32_t>(input[at + 2]) << 16 | static_cast<std::uint32_t>(input[at + 3]) << 24;
            };
            const std::uint32_t length = read32(12), offset = read32(20);
            if (inSize < 44 || offset + length > outSize) {
                lastError = platform::kErrorInvalidParameter;
                return false;
            }
            const std::size_t n = std::min<std::size_t>({drive.modeSense6.size(), length, input[32]});
            std::memcpy(bytes + offset, drive.modeSense6.data(), n);
            bytes[2] = 0;  // ScsiStatus GOOD
            if (returned) *returned = static_cast<std::uint32_t>(offset + n);
            return true;
        }
        lastError = platform::kErrorInvalidFunction;
        return false;
    }

private:
    std::map<platform::Handle, std::string> open_;
    platform::Handle next_ = 0x9000;
};

struct CdMachine : fake::FakeMachine {
    explicit CdMachine(fake::OsProfile profile = fake::OsProfile::Win98, bool aspi = true, bool setupApi = true) {
        fakeVersion.Use(profile);
        if (aspi) fakeLibraries.AddModule("wnaspi32.dll", fake::AspiExports());
        if (setupApi) fakeLibraries.AddModule("setupapi.dll", fake::SetupApiExports());
        storage = &cdStorage;
        fakeDiagnostics.ReadErrorsOf(cdStorage);
    }
    CdStorage cdStorage;

    // A pass-through drive behind interface path number `n` (the interface list grows to n + 1).
    CdStorage::Drive& AddInterfaceDrive(std::size_t n, const std::vector<std::uint8_t>& page,
                                        const char* vendor = "VENDOR  ", const char* product = "PRODUCT",
                                        const char* revision = "1.0") {
        std::string path = "\\\\?\\ide#cdromfake" + std::to_string(n) + "#{53f56308-b6bf-11d0-94f2-00a0c91efb8b}";
        auto& interfaces = fakeSetupApi.interfaces;
        if (interfaces.size() <= n) interfaces.resize(n + 1, {platform::kGuidDevinterfaceCdrom, ""});
        interfaces[n].path = path;
        CdStorage::Drive& d = cdStorage.drives[path];
        d.descriptor = Descriptor(kDeviceTypeCdrom, vendor, product, revision);
        d.modeSense6 = ModeAnswer(page, 4);
        return d;
    }

    bool Traced(const std::string& line) const {
        for (const std::string& l : fakeDiagnostics.lines)
            if (l == line) return true;
        return false;
    }
};

// One CDDrive object: its ProbeKit and state.
struct CdObject {
    explicit CdObject(platform::Machine& machine) : kit(machine) {}
    std::int16_t Enum(std::int16_t index) { return EnumCD(kit, state, index); }
    const CdDriveRecord* Selected() { return SelectedDrive(kit.machine(), state); }
    ProbeKit kit;
    CdDriveState state;
};

}  // namespace fnd::cdrom::testing
