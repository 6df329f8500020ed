/*
 * Tests the JSON helpers. formatJsNumber prints doubles the way JavaScript turns numbers into
 * text. toJsonText, toPrettyJsonText and canonicalJson write compact, two-space indented and
 * key-sorted text. parseJson reads text, with a nesting limit and an optional error message.
 * Integers too large for a double are expected to read as the nearest double, so writing and
 * reading again give the same value.
 */
#include "model/json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

namespace vb {

// The cases fix where exponent form begins, 1e21 up and below 1e-6 down. They also fix that -0
// prints as 0 and that infinity, which JSON cannot hold, prints as null.
TEST(Json, NumbersPrintAsJavaScriptPrintsThem) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {10.0, "10"},
        {0.15, "0.15"},
        {-0.05, "-0.05"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {0.000001, "0.000001"},
        {123.456, "123.456"},
        {-0.0, "0"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatJsNumber(c.value), c.text) << c.text;
}

TEST(Json, CompactPrettyAndCanonicalForms) {
    // Compact output keeps the source member order, prints 1.0 as 1 and writes the quote, newline
    // and control-character escapes back the same way.
    auto v = *parseJson(R"({"b":1.0,"a":[],"ë":{"z":null,"y":"−"},"c":[1,{}],"s":"q\"\n\u0001"})");
    EXPECT_EQ(toJsonText(v), R"({"b":1,"a":[],"ë":{"z":null,"y":"−"},"c":[1,{}],"s":"q\"\n\u0001"})");
    // Canonical form sorts keys at every nesting level, while array order stays as it was.
    EXPECT_EQ(canonicalJson(v), R"({"a":[],"b":1,"c":[1,{}],"s":"q\"\n\u0001","ë":{"y":"−","z":null}})");
    // -(2^53 + 1) becomes the nearest double, -9007199254740992, and 2^64 - 1 prints in JavaScript
    // form as 18446744073709552000.
    EXPECT_EQ(toJsonText(*parseJson("[9007199254740991,-9007199254740993,18446744073709551615]")),
              "[9007199254740991,-9007199254740992,18446744073709552000]");
    EXPECT_EQ(toPrettyJsonText(*parseJson(R"({"a":[1,2],"b":{},"c":{"d":[]}})")),
              "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": {},\n  \"c\": {\n    \"d\": []\n  }\n}");
}

// An integer from outside reads as JSON.parse reads it: the nearest double when a double
// cannot hold it, so that it prints and reads back as the same number.
TEST(Json, IntegersADoubleCannotHoldReadAsTheNearestDouble) {
    struct Case {
        const char* text;
        bool integer;
        const char* printed;
    } cases[] = {
        {"9007199254740992", true, "9007199254740992"},  // 2^53
        {"-9007199254740992", true, "-9007199254740992"},
        {"9007199254740993", false, "9007199254740992"},  // 2^53 + 1
        {"-9007199254740993", false, "-9007199254740992"},
        {"9007199254740994", true, "9007199254740994"},  // 2^53 + 2 is a double
        {"66666666666666667", false, "66666666666666664"},
        {"9223372036854775807", false, "9223372036854776000"},  // 2^63 - 1
        {"9223372036854775808", true, "9223372036854776000"},   // 2^63
        {"-9223372036854775808", true, "-9223372036854776000"},
        {"-9223372036854775809", false, "-9223372036854776000"},  // -2^63 - 1
        {"18446744073709551615", false, "18446744073709552000"},  // 2^64 - 1
        {"18446744073709551616", false, "18446744073709552000"},  // 2^64
        {"1000000000000000000000", false, "1e+21"},
        {"-123456789012345678901234567890", false, "-1.2345678901234568e+29"},
        {"0", true, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = parseJson(std::string("{\"n\":[") + c.text + "]}");
        ASSERT_TRUE(read);
        const Json& n = (*read)["n"][0];
        // Per the cases, a value stays an integer only when it fits 64-bit integer storage and is
        // exactly a double. So 2^53 + 2, 2^63 and -2^63 stay integers, while 2^53 + 1, 2^63 - 1
        // and 2^64 do not.
        EXPECT_EQ(n.is_number_integer(), c.integer);
        // strtod gives the correctly rounded nearest double, which is the value the parsed number
        // must hold.
        EXPECT_EQ(n.get<double>(), std::strtod(c.text, nullptr));
        EXPECT_EQ(toJsonText(n), c.printed);
        // Writing and reading again must give an equal value and the same canonical text, so
        // numbers do not drift over repeated saves.
        const auto again = parseJson(toJsonText(*read));
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *read);
        EXPECT_EQ(canonicalJson(*again), canonicalJson(*read));
    }
}

TEST(Json, CanonicalOrderComparesUtf16CodeUnits) {
    // U+1F600 is a surrogate pair (0xD83D…) and sorts before U+FF01 in UTF-16,
    // although its UTF-8 bytes sort after.
    Json v = Json::object();
    v["\xEF\xBC\x81"] = 1;
    v["\xF0\x9F\x98\x80"] = 2;
    EXPECT_EQ(canonicalJson(v), "{\"\xF0\x9F\x98\x80\":2,\"\xEF\xBC\x81\":1}");
}

// Input nested 100000 deep is refused, while 50 deep is read, so the depth limit lies between the
// two.
TEST(Json, RefusesBrokenAndTooDeepInput) {
    std::string error;
    // A failed parse fills the error text when a string is passed.
    EXPECT_FALSE(parseJson("{", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(parseJson(std::string(100000, '[') + std::string(100000, ']'), &error));
    EXPECT_TRUE(parseJson(std::string(50, '[') + std::string(50, ']')));
    EXPECT_TRUE(parseJson(R"("[[[[")"));  // brackets inside a string do not count
}

// A double with no fraction counts as whole just like an integer; text and NaN never do.
TEST(Json, WholeNumbersFollowNumberIsInteger) {
    EXPECT_TRUE(isWholeNumber(Json(3)));
    EXPECT_TRUE(isWholeNumber(Json(3.0)));
    EXPECT_FALSE(isWholeNumber(Json(3.5)));
    EXPECT_FALSE(isWholeNumber(Json("3")));
    EXPECT_FALSE(isWholeNumber(Json(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace vb
