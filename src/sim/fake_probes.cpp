/*
 * Hands out one fixed screen handle, counts how often it is held, and answers font and resource
 * queries from scripted tables. Font enumeration works only while a GetDC has not yet been matched
 * by ReleaseDC, because both share the count of open handles.
 */
#include "sim/fake_probes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace fnd::fake {

platform::Handle FakeFonts::GetDC(platform::Handle window) {
    if (noDc || window != 0) return 0;
    ++openDcs_;
    return kScreenDc;
}

bool FakeFonts::ReleaseDC(platform::Handle window, platform::Handle dc) {
    if (window != 0 || dc != kScreenDc || openDcs_ == 0) return false;
    --openDcs_;
    return true;
}

int FakeFonts::EnumFontFamiliesA(platform::Handle dc, const char* family, platform::FontFamilyProc proc,
                                 std::intptr_t context) {
    if (dc != kScreenDc || openDcs_ == 0 || !proc) return 0;
    // A callback that returns 0 ends the walk. The last callback's answer is the result, so no
    // matching family gives 0.
    int last = 0;
    for (const Family& f : families) {
        if (family && f.name != family) continue;
        ++callbacks;
        last = proc(f.name.c_str(), f.type, context);
        if (last == 0) break;
    }
    return last;
}

std::vector<std::string> SysResExports() { return {platform::kGetFreeSystemResources32}; }

void FakeSysRes::GetFreeSystemResources32(platform::ProcAddress proc, std::int32_t kind, std::uint16_t* result) {
    if (libraries_.EntryName(proc) != "sysres.dll!GetFreeSystemResources32") wrongAddress = true;
    kinds.push_back(kind);
    auto it = freeByKind.find(kind);
    *result = it == freeByKind.end() ? 0 : it->second;
}

}  // namespace fnd::fake
