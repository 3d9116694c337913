// The bus-step rounding of a measured clock and the reading of numbers in firmware texts.
#include <climits>
#include <cmath>

#include "cpu/clock.h"

namespace fnd::cpu {

namespace {

// Truncation toward zero; a value outside the int range (or not a number) gives 0.
int TruncateToInt(double value) {
    if (!(value > INT_MIN - 1.0 && value < INT_MAX + 1.0)) return 0;
    return static_cast<int>(value);
}

}  // namespace

int RoundMhz(double x) {
    if (!std::isfinite(x)) return 0;
    int first = 0, last = 2;
    if (x > 1900.0) {
        first = 5;
        last = 6;
    } else if (x > 385.0) {
        first = 3;
        last = 4;
    }
    double result = x;
    double bestDeviation = 99999.0;
    for (int i = first; i <= last; ++i) {
        const double step = kBusSteps[i];
        const double n = std::trunc(x / step + 0.5);
        const double r = n * step;
        const double deviation = std::fabs(r - x) / x;
        if (deviation < 0.01 && deviation < bestDeviation) {
            bestDeviation = deviation;
            result = r;
        }
    }
    return TruncateToInt(result + 0.4);
}

int LeadingNumber(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace fnd::cpu
