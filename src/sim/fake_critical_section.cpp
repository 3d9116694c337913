// The simulated machine's critical sections: recursive mutexes, so that the threaded tests
// (and ThreadSanitizer) see the same locking as the Win32 build.
#include <mutex>

#include "platform/critical_section.h"

namespace fnd::platform {

CriticalSection::CriticalSection() : section_(new std::recursive_mutex) {}
CriticalSection::~CriticalSection() { delete static_cast<std::recursive_mutex*>(section_); }
void CriticalSection::Enter() { static_cast<std::recursive_mutex*>(section_)->lock(); }
void CriticalSection::Leave() { static_cast<std::recursive_mutex*>(section_)->unlock(); }

}  // namespace fnd::platform
