#pragma once
#include <string>

namespace th {

struct QlFloatExtensions {
    // Minutes and seconds, "mm:ss": the seconds truncated toward zero, each
    // part at least two digits. 125.7 gives "02:05", 6000 gives "100:00".
    // Negative times give each part its own sign ("-02:-05"); NaN counts as 0
    // and values beyond the int range are clamped to it.
    static std::string ToStringTime(float seconds);
};

} // namespace th
