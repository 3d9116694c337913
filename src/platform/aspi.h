// ASPI for Win32 ("wnaspi32.dll"), present only when other software installed it. Its two
// entry points, found with Libraries::GetProcAddress, are called here through their addresses;
// ASPI managers export them with the C calling convention.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/libraries.h"

namespace fnd::platform {

constexpr const char* kAspiLibrary = "wnaspi32.dll";
constexpr const char* kGetAspi32SupportInfoName = "GetASPI32SupportInfo";
constexpr const char* kSendAspi32CommandName = "SendASPI32Command";

// Request block sizes, and where the execute block carries its data buffer's address.
constexpr std::size_t kSrbHaInquirySize = 60;
constexpr std::size_t kSrbExecScsiCmdSize = 80;
constexpr std::size_t kSrbBufPointerOffset = 16;

class Aspi {
public:
    virtual ~Aspi() = default;

    // GetASPI32SupportInfo() through `proc`: bits 8-15 the ASPI status (1 = ready), bits 0-7
    // the number of host adapters.
    virtual std::uint32_t GetASPI32SupportInfo(ProcAddress proc) = 0;

    // SendASPI32Command(block) through `proc`, inside a structured-exception guard. `block` is
    // the request block itself: the layer may go on writing to it after the call returns, until
    // its status byte (offset 1) leaves 0 (pending). For an execute block (command 2) `data` is
    // its data buffer, whose address the real layer writes into SRB_BufPointer (offset 16, four
    // bytes) before the call; other blocks pass null. The entry point's own return value is not
    // used. False when the layer raised an exception, which is swallowed.
    virtual bool SendASPI32Command(ProcAddress proc, std::uint8_t* block, std::uint8_t* data) = 0;
};

}  // namespace fnd::platform
