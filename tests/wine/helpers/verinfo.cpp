// verinfo.exe <file>
//
// Prints a file's version resource as the system's version API reads it, one item a line:
//   fixed-file <a.b.c.d>, fixed-product <a.b.c.d>, translation <lang> <codepage> (hex, 4 digits),
//   then "<Name>=<value>" for the usual string names found under the first translation.
// Exit 1 when the file has no version resource.
#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

constexpr const char* kStringNames[] = {
    "CompanyName",     "FileDescription", "FileVersion",      "InternalName",
    "LegalCopyright",  "LegalTrademarks", "OriginalFilename", "ProductName",
    "ProductVersion",  "Comments",        "PrivateBuild",     "SpecialBuild",
};

void PrintVersion(const char* label, DWORD ms, DWORD ls) {
    std::printf("%s %lu.%lu.%lu.%lu\n", label, static_cast<unsigned long>(HIWORD(ms)),
                static_cast<unsigned long>(LOWORD(ms)), static_cast<unsigned long>(HIWORD(ls)),
                static_cast<unsigned long>(LOWORD(ls)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: verinfo.exe <file>\n");
        return 2;
    }
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(argv[1], &handle);
    if (size == 0) {
        std::fprintf(stderr, "verinfo: no version resource in %s (error %lu)\n", argv[1],
                     static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    std::vector<char> block(size);
    if (!GetFileVersionInfoA(argv[1], 0, size, block.data())) {
        std::fprintf(stderr, "verinfo: GetFileVersionInfoA failed (error %lu)\n",
                     static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    void* p = nullptr;
    UINT len = 0;
    if (VerQueryValueA(block.data(), "\\", &p, &len) && len >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(p);
        PrintVersion("fixed-file", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
        PrintVersion("fixed-product", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    }
    WORD lang = 0x0409, codepage = 1200;
    if (VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &p, &len) && len >= 4) {
        const WORD* t = static_cast<const WORD*>(p);
        lang = t[0];
        codepage = t[1];
        std::printf("translation %04X %04X\n", lang, codepage);
    }
    for (const char* name : kStringNames) {
        char query[128];
        wsprintfA(query, "\\StringFileInfo\\%04X%04X\\%s", lang, codepage, name);
        if (VerQueryValueA(block.data(), query, &p, &len) && p) {
            std::printf("%s=%s\n", name, static_cast<const char*>(p));
        }
    }
    return 0;
}
