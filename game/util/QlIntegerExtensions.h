#pragma once
#include <memory>
#include <string>

namespace th {

struct QlIntegerExtensions {
    // The decimal text and its English ordinal suffix: 1st, 2nd, 3rd, 4th,
    // 11th, 12th, 13th, 21st, 111th, 112th.
    static std::string ToStringWithSuffix(int num);
    // Thousands grouped the "en-us" way, no decimals: 1234567 gives
    // "1,234,567", -1000 gives "-1,000".
    static std::string ToDisplay(int num);

private:
    // The little of a culture's number format that ToDisplay uses.
    struct Culture {
        std::string name;
        std::string groupSeparator;
        int groupSize;
        std::string negativeSign;
    };
    // Created for "en-us" by the first ToDisplay and reused afterwards (main
    // thread only, not guarded).
    static std::unique_ptr<Culture> ci;
};

} // namespace th
