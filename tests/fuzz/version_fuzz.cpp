// One named string of an arbitrary version block, read the way the sys class's file members,
// the application inventory and the browser settings read it: through the simulated
// version.dll, whose VerQueryValueA walks the block's own lengths. Every answer is terminated
// within the room given, and a block never makes the reader step outside it.
// fuzz-sources: src/sys/version_info.cpp src/sim/fake_file_version.cpp src/sim/fake_ui.cpp src/sim/fake_critical_section.cpp
// fuzz-seeds: tests/data/versioninfo
// fuzz-options: -max_len=4096
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sim/fake_file_version.h"
#include "sim/fake_ui.h"
#include "platform/machine.h"
#include "sys/version_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fnd::fake::FakeText text;
    fnd::fake::FakeFileVersionInfo files(text);
    fnd::platform::Machine machine;
    machine.text = &text;
    machine.fileVersionInfo = &files;
    files.userLanguage = size ? static_cast<std::uint16_t>(0x0400 | data[0]) : 0x0409;
    // version.dll sizes the block by its own first length word (GetFileVersionInfoSizeA), so
    // the block is never shorter than that word says.
    if (size < 2) return 0;
    std::vector<std::uint8_t> bytes(data, data + size);
    bytes.resize(std::max<std::size_t>(size, static_cast<std::size_t>(data[0] | (data[1] << 8))), 0);
    files.SetBlock("C:\\FUZZ.DLL", bytes);

    std::vector<std::uint8_t> block;
    if (fnd::ReadVersionBlock(machine, "C:\\FUZZ.DLL", &block) != fnd::VersionBlockRead::kRead) return 0;
    static const char* const kNames[] = {"FileVersion", "CompanyName", "", "Comments\\..\\FileVersion"};
    // Each room is a heap block of its exact size, so a write past it is caught; the rooms and
    // the block's copy are made once per input and filled again before each call.
    const std::uint32_t kRooms[] = {1u, 8u, fnd::kVersionStringSize};
    std::vector<char> rooms[3] = {std::vector<char>(kRooms[0]), std::vector<char>(kRooms[1]), std::vector<char>(kRooms[2])};
    std::vector<std::uint8_t> copy(block.size());
    for (const char* name : kNames) {
        for (std::vector<char>& out : rooms) {
            const std::uint32_t room = static_cast<std::uint32_t>(out.size());
            std::fill(out.begin(), out.end(), '\x7F');
            std::copy(block.begin(), block.end(), copy.begin());
            const bool found = fnd::GetVersionString(machine, copy.data(), name, out.data(), room);
            const void* end = std::memchr(out.data(), 0, room);
            if (!end) __builtin_trap();
            if (!found && out[0] != 0) __builtin_trap();
        }
    }
    return 0;
}
