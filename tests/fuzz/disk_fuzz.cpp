// The disk decoders over arbitrary bytes: ATA IDENTIFY data (the first 512 bytes, padded with
// zeros) for both commands, the text cleaning over every length, and the PurgeInfo record for
// every drive letter. The cleaned texts stay within their field sizes, hold no NUL and never
// start with a blank or a byte outside 0x21-0x7F.
// fuzz-sources: src/disk/ata_identity.cpp src/disk/maintenance.cpp src/frame/probe_kit.cpp src/frame/registry.cpp
// fuzz-seeds: tests/data/ata
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "disk/ata_identity.h"
#include "disk/maintenance.h"

namespace {

void CheckText(const std::string& text, std::size_t limit) {
    if (text.size() > limit) std::abort();
    if (text.empty()) return;
    // The text is cut at its first NUL after the ends are trimmed, so only its start is sure
    // to be a printable byte.
    const auto first = static_cast<unsigned char>(text.front());
    if (first <= 0x20 || first >= 0x80) std::abort();
    if (text.find('\0') != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t identify[fnd::disk::kIdentifySize] = {};
    std::memcpy(identify, data, size < sizeof identify ? size : sizeof identify);
    for (std::uint8_t command : {fnd::disk::kAtaIdentifyDevice, fnd::disk::kAtaIdentifyPacketDevice}) {
        const fnd::disk::AtaIdentity id = fnd::disk::DecodeIdentify(identify, command);
        CheckText(id.model, 40);
        CheckText(id.serial, 20);
        CheckText(id.firmware, 8);
        if (command == fnd::disk::kAtaIdentifyPacketDevice && (id.kind != 2 || id.capacityMB != 0)) std::abort();
    }
    CheckText(fnd::disk::CleanAtaText(data, size), size);
    for (int letter = 0; letter < 256; ++letter) {
        const std::int16_t percent =
            fnd::disk::PurgeInfoPercent(data, static_cast<std::uint32_t>(size), static_cast<char>(letter));
        if (size < 72 && percent != -1) std::abort();
    }
    return 0;
}
