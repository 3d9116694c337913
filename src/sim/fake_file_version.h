// Simulated version information: files carrying a version block (the 32-bit VS_VERSIONINFO
// layout of a PE resource), read and queried the way version.dll does, with the strings turned
// into the machine's ANSI code page; the user's default language; and a builder of blocks.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_version.h"
#include "platform/text.h"

namespace fnd::fake {

class FakeFileVersionInfo : public platform::FileVersionInfo {
public:
    explicit FakeFileVersionInfo(platform::Text& text) : text_(text) {}

    // The version block of a file (names compare without regard to case).
    void SetBlock(const std::string& fileName, std::vector<std::uint8_t> block);
    void RemoveBlock(const std::string& fileName);

    std::uint16_t userLanguage = 0x0409;
    bool infoFails = false;  // GetFileVersionInfoA fails although the size was given

    // What was asked.
    std::vector<std::string> sizeQueries;  // file names of GetFileVersionInfoSizeA
    std::vector<std::string> queries;      // sub-blocks of VerQueryValueA, in order
    int languageCalls = 0;

    std::uint32_t GetFileVersionInfoSizeA(const char* fileName) override;
    bool GetFileVersionInfoA(const char* fileName, std::uint32_t size, void* block) override;
    bool VerQueryValueA(void* block, const char* subBlock, void** value, std::uint32_t* length) override;
    std::uint16_t GetUserDefaultLangID() override;

private:
    static std::string Key(const std::string& name);

    platform::Text& text_;
    std::map<std::string, std::vector<std::uint8_t>> blocks_;
    std::deque<std::string> converted_;  // the ANSI strings handed out (stable addresses)
};

// One string table of a block: its key ("040904B0") and its strings, in UTF-8.
struct VersionTable {
    std::string key;
    std::vector<std::pair<std::string, std::string>> strings;
};

// A version block with a fixed part, the string tables and a translation table of
// (language, code page) entries; `withTranslation` false leaves VarFileInfo out.
std::vector<std::uint8_t> BuildVersionBlock(const std::vector<VersionTable>& tables,
                                            const std::vector<std::pair<std::uint16_t, std::uint16_t>>& translations,
                                            bool withTranslation = true);

// UTF-8 to UTF-16 (a malformed sequence gives U+FFFD).
std::u16string Utf8ToUtf16(const std::string& text);

}  // namespace fnd::fake
