/*
 * Loads a file's version block into a vector and looks up named strings in it. ReadVersionBlock
 * fills the block and GetVersionString then searches it, building a path such as
 * \StringFileInfo\040904E4\FileVersion for each language and code page listed there. The values
 * found point into the block, so it has to stay alive and unchanged in size until the text is
 * copied out.
 */
#include "sys/version_info.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/file_version.h"

namespace fnd {

namespace {

constexpr const char* kTranslationBlock = "\\VarFileInfo\\Translation";
constexpr const char* kUsEnglish1252 = "040904E4";

std::string StringBlock(const char* table, const char* name) {
    return std::string("\\StringFileInfo\\") + table + "\\" + name;
}

// Four hexadecimal digits each, language first: 0x0409 with code page 1252 (0x04E4) gives
// "040904E4", eight characters and a terminator.
std::string TableKey(std::uint16_t language, std::uint16_t codePage) {
    char key[9];
    std::snprintf(key, sizeof key, "%04X%04X", static_cast<unsigned>(language), static_cast<unsigned>(codePage));
    return key;
}

}  // namespace

bool GetVersionString(platform::Machine& machine, void* block, const char* name, char* out, std::uint32_t size) {
    if (!out || size == 0) return false;
    out[0] = 0;
    if (!block || !name) return false;
    platform::FileVersionInfo& info = *machine.fileVersionInfo;

    void* table = nullptr;
    std::uint32_t tableBytes = 0;
    if (!info.VerQueryValueA(block, kTranslationBlock, &table, &tableBytes) || !table) return false;

    const char* value = nullptr;
    std::uint32_t length = 0;
    // Sets value and length only on success, so a null value after the loop means that no listed
    // table had the string.
    auto query = [&](const std::string& subBlock) {
        void* found = nullptr;
        std::uint32_t foundLength = 0;
        if (!info.VerQueryValueA(block, subBlock.c_str(), &found, &foundLength) || !found || foundLength == 0)
            return false;
        value = static_cast<const char*>(found);
        length = foundLength;
        return true;
    };

    auto* entries = static_cast<std::uint8_t*>(table);
    // An entry is two 16-bit words. The test leaves out an incomplete last entry: 10 bytes give
    // two entries.
    for (std::uint32_t i = 0; i + 4 <= tableBytes; i += 4) {
        std::uint16_t language = 0, codePage = 0;
        std::memcpy(&language, entries + i, 2);
        std::memcpy(&codePage, entries + i + 2, 2);
        if (query(StringBlock(TableKey(language, codePage).c_str(), name))) break;
        if (language == 0) {
            language = info.GetUserDefaultLangID();
            // The block must be writable for this. A later lookup in the same block meets the
            // user's language here at once.
            std::memcpy(entries + i, &language, 2);
            if (query(StringBlock(TableKey(language, codePage).c_str(), name))) break;
        }
    }
    if (!value && !query(StringBlock(kUsEnglish1252, name))) return false;

    // One byte is kept for the terminator: a size of 256 copies at most 255 bytes, a size of 1
    // copies none.
    std::uint32_t n = length < size - 1 ? length : size - 1;
    // The copy ends at the value's own terminator when the reported length counts past it.
    n = static_cast<std::uint32_t>(strnlen(value, n));
    std::memcpy(out, value, n);
    out[n] = 0;
    return true;
}

VersionBlockRead ReadVersionBlock(platform::Machine& machine, const char* fileName, std::vector<std::uint8_t>* block) {
    block->clear();
    platform::FileVersionInfo& info = *machine.fileVersionInfo;
    const std::uint32_t size = info.GetFileVersionInfoSizeA(fileName);
    if (size == 0) return VersionBlockRead::kNone;
    block->assign(size, 0);
    if (!info.GetFileVersionInfoA(fileName, size, block->data())) {
        // Emptied so that the caller does not get a block of zeros or a partly filled one.
        block->clear();
        return VersionBlockRead::kFailed;
    }
    return VersionBlockRead::kRead;
}

}  // namespace fnd
