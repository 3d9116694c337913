// Ordering of SYSTEMTIME values.
#pragma once

#include "platform/types.h"

namespace fnd {

// -1, 0 or 1, comparing year, month, day, hour, minute, second and milliseconds in that order;
// the day of the week is not looked at.
inline int CompareSystemTimes(const platform::SystemTime& a, const platform::SystemTime& b) {
    const std::uint16_t platform::SystemTime::*fields[] = {
        &platform::SystemTime::wYear,   &platform::SystemTime::wMonth,  &platform::SystemTime::wDay,
        &platform::SystemTime::wHour,   &platform::SystemTime::wMinute, &platform::SystemTime::wSecond,
        &platform::SystemTime::wMilliseconds};
    for (auto field : fields) {
        if (a.*field < b.*field) return -1;
        if (a.*field > b.*field) return 1;
    }
    return 0;
}

}  // namespace fnd
