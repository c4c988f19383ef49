/*
 * Pins the text produced for durations, ordinals and grouped thousands. Each test walks a table of
 * inputs and expected strings and prints the input on failure, so a new case is just another row.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "game/util/QlFloatExtensions.h"
#include "game/util/QlIntegerExtensions.h"

namespace th {
namespace {

// Fractions are cut off, not rounded, and minutes do not roll over into hours. A negative time
// carries the sign in both parts: -125 is -2 minutes and -5 seconds. The clamped case is
// 2147483647 = 35791394 * 60 + 7.
TEST(QlFloatExtensions, ToStringTime) {
    const struct {
        float seconds;
        const char* text;
    } cases[] =
        {
            {125.7f, "02:05"}, {3600, "60:00"},        {6000, "100:00"}, {59.9f, "00:59"},
            {0, "00:00"},      {60, "01:00"},          {0.99f, "00:00"}, {-125.7f, "-02:-05"},
            {NAN, "00:00"},    {1e20f, "35791394:07"}, // clamped to the int range, not undefined
        };
    for (const auto& c : cases)
        EXPECT_EQ(QlFloatExtensions::ToStringTime(c.seconds), c.text) << c.seconds;
}

// The last digit picks the suffix unless the last two are 11 to 13: 101 gives "st" but 111 gives
// "th". Negative numbers follow their absolute value.
TEST(QlIntegerExtensions, ToStringWithSuffix) {
    const struct {
        int num;
        const char* text;
    } cases[] = {
        {1, "1st"},     {2, "2nd"},       {3, "3rd"},   {4, "4th"},   {11, "11th"},   {12, "12th"},
        {13, "13th"},   {21, "21st"},     {22, "22nd"}, {23, "23rd"}, {101, "101st"}, {111, "111th"},
        {112, "112th"}, {1011, "1011th"}, {0, "0th"},   {-1, "-1st"}, {-12, "-12th"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QlIntegerExtensions::ToStringWithSuffix(c.num), c.text) << c.num;
}

// The sign must not count as a digit, or -999 would gain a comma. INT_MIN matters because its
// absolute value does not fit in an int.
TEST(QlIntegerExtensions, ToDisplayGroupsThousands) {
    const struct {
        int num;
        const char* text;
    } cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {-1000, "-1,000"},
        {-999, "-999"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {INT_MAX, "2,147,483,647"},
        {INT_MIN, "-2,147,483,648"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QlIntegerExtensions::ToDisplay(c.num), c.text) << c.num;
}

} // namespace
} // namespace th
