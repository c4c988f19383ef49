/*
 * Formats ints as English ordinals or as digits in groups, working on the decimal text rather than
 * on the number.
 */
#include "game/util/QlIntegerExtensions.h"

#include <cstdlib>
#include <string_view>

namespace th {

std::unique_ptr<QlIntegerExtensions::Culture> QlIntegerExtensions::ci;

namespace {
bool EndsWith(const std::string& s, const char* suffix) {
    const std::string_view end(suffix);
    // The size test comes first, so the subtraction cannot wrap on a text shorter than the suffix.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}
} // namespace

std::string QlIntegerExtensions::ToStringWithSuffix(int num) {
    const std::string text = std::to_string(num);
    // Tested before the single digits, or 112 would match "2" and become "112nd".
    if (EndsWith(text, "11") || EndsWith(text, "12") || EndsWith(text, "13")) return text + "th";
    if (EndsWith(text, "1")) return text + "st";
    if (EndsWith(text, "2")) return text + "nd";
    if (EndsWith(text, "3")) return text + "rd";
    return text + "th";
}

std::string QlIntegerExtensions::ToDisplay(int num) {
    if (!ci) ci = std::make_unique<Culture>(Culture{"en-us", ",", 3, "-"});
    // Through long long, so INT_MIN has a magnitude.
    const std::string digits = std::to_string(std::llabs(static_cast<long long>(num)));
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (num < 0) out += ci->negativeSign;
    const std::size_t group = static_cast<std::size_t>(ci->groupSize);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where a multiple of three digits remains: 1234567 gets one at i = 1
        // (6 left) and i = 4 (3 left). Without i > 0, 123456 would begin with a comma.
        if (i > 0 && (digits.size() - i) % group == 0) out += ci->groupSeparator;
        out += digits[i];
    }
    return out;
}

} // namespace th
