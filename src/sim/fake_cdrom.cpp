/*
 * Plays an ASPI layer with a set number of adapters and a list of devices, answering request
 * blocks byte by byte in the caller's own memory. Each command is recorded as it was sent, then
 * handled by its type: adapter inquiries are answered directly, while device commands are matched
 * to a device whose behaviour decides whether they finish. The outcome goes into byte 1 of the
 * block, apart from the boolean result of the call.
 */
#include "sim/fake_cdrom.h"

#include <algorithm>
#include <cstring>

namespace fnd::fake {

namespace {

// Puts the number together byte by byte, lowest first, so neither the alignment of the block nor
// the host's byte order matters.
std::uint32_t Read32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

}  // namespace

std::vector<std::string> AspiExports() { return {"GetASPI32SupportInfo", "SendASPI32Command"}; }

// --- ASPI ---------------------------------------------------------------------------------

FakeAspi::Device& FakeAspi::AddDevice(std::uint8_t adapter, std::uint8_t target, std::uint8_t lun,
                                      const std::vector<std::uint8_t>& inquiry) {
    Device d;
    d.adapter = adapter;
    d.target = target;
    d.lun = lun;
    d.inquiry = inquiry;
    // The list keeps a copy, so later settings must be made through the returned reference to
    // reach the stored device.
    devices.push_back(d);
    return devices.back();
}

// Compares the whole name, library included, so the same entry reached through another module
// raises the flag.
void FakeAspi::Check(platform::ProcAddress proc, const char* name) {
    if (libraries_.EntryName(proc) != std::string("wnaspi32.dll!") + name) wrongAddress = true;
}

std::uint32_t FakeAspi::GetASPI32SupportInfo(platform::ProcAddress proc) {
    Check(proc, "GetASPI32SupportInfo");
    ++supportInfoCalls;
    // The status sits above the adapter count in the low byte: status 1 with 2 adapters gives
    // 0x0102.
    return static_cast<std::uint32_t>(supportStatus) << 8 | static_cast<std::uint32_t>(adapters & 0xFF);
}

bool FakeAspi::SendASPI32Command(platform::ProcAddress proc, std::uint8_t* block, std::uint8_t* data) {
    Check(proc, "SendASPI32Command");
    const std::size_t size = block[0] == 0 ? platform::kSrbHaInquirySize : platform::kSrbExecScsiCmdSize;
    // Copied before any status is written, so the record shows the block as the caller sent it.
    // The block must be readable for the full size of its type.
    commands.push_back({std::vector<std::uint8_t>(block, block + size), data != nullptr});
    const std::uint8_t adapter = block[2];

    if (block[0] == 0) {  // SC_HA_INQUIRY
        if (adapter >= adapters) {
            block[1] = 0x81;
            return true;
        }
        block[8] = static_cast<std::uint8_t>(adapters);
        block[9] = 7;
        std::memcpy(block + 10, "ASPI for WIN32  ", 16);
        const std::string id = "FAKEHA" + std::to_string(adapter) + "          ";
        // The padding makes the text at least 16 characters for any adapter number, so the fixed
        // copy stays inside it.
        std::memcpy(block + 26, id.data(), 16);
        block[42] = 0x11;
        block[43] = 0x22;
        block[44] = static_cast<std::uint8_t>(0x30 + adapter);
        block[45] = 0x44;
        block[1] = 1;
        return true;
    }
    if (block[0] != 2) {
        block[1] = 0x80;
        return true;
    }
    // Raised when a command's data pointer differs from the last one. A null pointer clears the
    // memory, so the command after it is not compared.
    if (lastData_ && data != lastData_) dataAliased = true;
    lastData_ = data;
    const std::uint32_t bufLen = Read32(block + 12);
    if (adapter >= adapters) {
        block[1] = 0x81;
        return true;
    }
    const Device* device = nullptr;
    // The loop does not stop at a match, so of two devices at one address the later one answers.
    for (const Device& d : devices)
        if (d.adapter == adapter && d.target == block[8] && d.lun == block[9]) device = &d;
    if (!device) {
        block[1] = 0x82;
        return true;
    }
    switch (device->behaviour) {
        // The status byte stays as the caller left it, so a caller waiting on it sees no change.
        case Behaviour::NeverCompletes:
            return true;
        case Behaviour::StaysPending:
            // This is the caller's own block, not a copy, so it must stay alive as long as the
            // pointer is used.
            pendingBlock = block;
            return true;
        case Behaviour::Raises:
            return false;
        case Behaviour::Answers:
            break;
    }
    if (!data || bufLen > 128) {
        block[1] = 0xE0;
        return true;
    }
    const std::uint8_t* cdb = block + 48;
    const std::vector<std::uint8_t>* answer = nullptr;
    std::uint32_t allocation = 0;
    std::uint8_t status = 1;
    if (cdb[0] == 0x12) {
        answer = &device->inquiry;
        allocation = cdb[4];
        status = device->inquiryStatus;
    } else if (cdb[0] == 0x5A) {
        if (device->modeSense10) answer = &*device->modeSense10;
        // The length is two bytes here, high byte first: 0x01 and 0x20 give 288. The other two
        // commands carry theirs in one byte.
        allocation = static_cast<std::uint32_t>(cdb[7]) << 8 | cdb[8];
    } else if (cdb[0] == 0x1A) {
        if (device->modeSense6) answer = &*device->modeSense6;
        allocation = cdb[4];
    }
    if (!answer || status != 1) {
        // A device's own inquiry status takes precedence; 0x04 reports a command it has no answer
        // for.
        block[1] = status != 1 ? status : 0x04;
        return true;
    }
    // The shortest of the three lengths wins: a 36-byte answer with an allocation of 5 and a
    // 128-byte buffer copies 5 bytes. The cut is not reported, and the status is still 1.
    const std::size_t n = std::min<std::size_t>({answer->size(), allocation, bufLen});
    std::copy(answer->begin(), answer->begin() + static_cast<std::ptrdiff_t>(n), data);
    block[1] = 1;
    return true;
}

std::vector<FakeAspi::Command> FakeAspi::CommandsTo(std::uint8_t adapter, std::uint8_t target,
                                                    std::uint8_t lun) const {
    std::vector<Command> out;
    // The type is tested first because bytes 8 and 9 are an address only in blocks of type 2.
    // Matches keep the order they were sent in.
    for (const Command& c : commands)
        if (c.block[0] == 2 && c.block[2] == adapter && c.block[8] == target && c.block[9] == lun) out.push_back(c);
    return out;
}

}  // namespace fnd::fake
