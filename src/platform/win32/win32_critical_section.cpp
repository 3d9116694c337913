// Critical sections of kernel32 for the process-wide state.
#include <windows.h>

#include <new>

#include "platform/critical_section.h"

namespace fnd::platform {

CriticalSection::CriticalSection() : section_(new CRITICAL_SECTION) {
    InitializeCriticalSection(static_cast<CRITICAL_SECTION*>(section_));
}

CriticalSection::~CriticalSection() {
    DeleteCriticalSection(static_cast<CRITICAL_SECTION*>(section_));
    delete static_cast<CRITICAL_SECTION*>(section_);
}

void CriticalSection::Enter() { EnterCriticalSection(static_cast<CRITICAL_SECTION*>(section_)); }
void CriticalSection::Leave() { LeaveCriticalSection(static_cast<CRITICAL_SECTION*>(section_)); }

}  // namespace fnd::platform
