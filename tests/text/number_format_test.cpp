/*
 * Pins formatNumber, which rounds to at most the given decimals and drops trailing zeros. It also
 * pins formatWeight, which always keeps the given decimals. Both are checked for half rounding,
 * signed zero and non-finite values.
 */
#include "text/number_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace vb {
namespace {

struct Case {
    double value;
    int decimals;
    const char* text;
};

// -0.09 * 100 is not exactly -9 as a double, yet rounds to "-9". The double nearest 1.005 lies
// below it, so it rounds to 1.00 and trims to "1". -0.001 rounds to zero and prints unsigned.
TEST(FormatNumber, WholePlainOtherwiseRoundedWithoutTrailingZeros) {
    const Case cases[] = {
        {7, 2, "7"},
        {7.5, 2, "7.5"},
        {7.333, 2, "7.33"},
        {0.001, 2, "0"},
        {7.333, 3, "7.333"},
        {12.5, 2, "12.5"},
        {2.999, 2, "3"},
        {-0.09 * 100, 1, "-9"},
        {-2.5, 2, "-2.5"},
        {-0.001, 2, "0"},  // never "-0"
        {-0.0, 2, "0"},
        {1e21, 2, "1e+21"},
        {123456789.25, 2, "123456789.25"},
        // Exact halves round away from zero; 1.005 is just below its half.
        {0.125, 2, "0.13"},
        {-0.125, 2, "-0.13"},
        {2.5, 0, "3"},
        {1.005, 2, "1"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatNumber(c.value, c.decimals), c.text) << c.value;
    // Calling without decimals gives two places, so 1/3 reads "0.33".
    EXPECT_EQ(formatNumber(1.0 / 3), "0.33");
}

// 3.0625 is exact in binary, so its third-decimal half rounds away from zero to 3.063. -0.0001 to
// three places drops its sign.
TEST(FormatWeight, AlwaysTheGivenNumberOfDecimals) {
    const Case cases[] =
        {
            {12, 3, "12.000"}, {3.5, 3, "3.500"}, {1.23456, 4, "1.2346"}, {3.0625, 3, "3.063"},
            {2.5, 0, "3"},     {0, 0, "0"},       {-0.0001, 3, "0.000"},  {-1.5, 1, "-1.5"},
            {3.5, -1, "4"},  // out-of-range decimals are clamped, never fail
        };
    for (const auto& c : cases) EXPECT_EQ(formatWeight(c.value, c.decimals), c.text) << c.value;
}

TEST(FormatNumber, NonFiniteValuesReadAsJavaScriptWritesThem) {
    EXPECT_EQ(formatNumber(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(formatWeight(std::numeric_limits<double>::infinity(), 3), "Infinity");
    EXPECT_EQ(formatWeight(-std::numeric_limits<double>::infinity(), 3), "-Infinity");
}

}  // namespace
}  // namespace vb
