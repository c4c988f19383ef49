#include "game/util/QlFloatExtensions.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace th {

namespace {
// At least two digits, the sign in front: 5 -> "05", -5 -> "-05", 100 -> "100".
std::string TwoDigits(int v) {
    std::string digits = std::to_string(std::llabs(static_cast<long long>(v)));
    if (digits.size() < 2) digits.insert(0, 1, '0');
    return v < 0 ? "-" + digits : digits;
}

int TruncateToInt(float v) {
    // A plain cast of NaN or of a float beyond the int range is undefined.
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return INT_MAX;
    if (v <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(v);
}
} // namespace

std::string QlFloatExtensions::ToStringTime(float seconds) {
    const int s = TruncateToInt(seconds);
    return TwoDigits(s / 60) + ":" + TwoDigits(s % 60);
}

} // namespace th
