/*
 * Checks the JSON text writers and the reader of API replies through tables of inputs and expected
 * results. Strings are written, then parsed back with nlohmann::json, so escaping is judged by
 * what a parser recovers; numbers are compared as exact text. Replies must give either their data
 * or one particular error message.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/net/JsonText.h"

namespace th {
namespace {

// What a strict reader makes of the written string.
std::string ReadBack(std::string_view raw) {
    std::string out;
    AppendJsonString(out, raw);
    // With exceptions turned off, a parse failure gives a discarded value, which is not a string,
    // so bad output shows up in the failed comparison instead of throwing.
    const nlohmann::json j = nlohmann::json::parse(out, nullptr, false);
    return j.is_string() ? j.get<std::string>() : "<unreadable: " + out + ">";
}

TEST(JsonText, StringsAlwaysReadBackAsTheirTextOrItsReplacement) {
    // The explicit length 8 keeps the text after the embedded NUL. Malformed UTF-8 gives one
    // U+FFFD per bad byte: the cut sequence E6 BC gives two, the encoded surrogate ED A0 80 three.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"quote \" and \\ back", "quote \" and \\ back"},
        {"new\nline\ttab\r\b\f", "new\nline\ttab\r\b\f"},
        {std::string("nul\0and\x1f", 8), std::string("nul\0and\x1f", 8)},
        {"UTF-8 é 漢 😀", "UTF-8 é 漢 😀"},
        {"bad \xff byte", "bad \xEF\xBF\xBD byte"},
        {"cut \xE6\xBC", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& [raw, read] : cases)
        EXPECT_EQ(ReadBack(raw), read) << raw;
}

TEST(JsonText, NumbersAreShortestAndAlwaysJson) {
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0"},
        {1.5f, "1.5"},
        {0.1f, "0.1"},
        {-3.0f, "-3"},
        {std::numeric_limits<float>::quiet_NaN(), "0"},
        {std::numeric_limits<float>::infinity(), "0"},
    };
    // JSON has no NaN or infinity, so both must come out as 0.
    for (const auto& [v, text] : cases) {
        std::string out;
        AppendJsonNumber(out, v);
        EXPECT_EQ(out, text) << v;
    }
    std::string out;
    // Written as a subtraction because 2147483648 does not fit a 32-bit int; this keeps the
    // argument an int at its lowest value.
    AppendJsonNumber(out, -2147483647 - 1);
    EXPECT_EQ(out, "-2147483648");
}

TEST(JsonText, AnApiAnswerGivesItsDataOrSaysWhatIsWrong) {
    struct Case {
        std::string body;
        bool ok;
        const char* errorOrData;
    };
    const Case cases[] = {
        {R"({"data":{"name":"x"}})", true, R"({"name":"x"})"},
        {R"({"data":null,"more":1})", true, "null"},
        {"", false, "the answer is not JSON"},
        {"<html>", false, "the answer is not JSON"},
        {R"({"data": [1,)", false, "the answer is not JSON"},
        {"[1,2]", false, "the answer is not a JSON object"},
        {R"({"dat":1})", false, "the answer has no \"data\" member"},
        {std::string(100000, '['), false, "the answer nests deeper than 64 levels"},
        {"{\"data\":\"\xff\"}", false, "the answer is not JSON"},
    };
    for (const Case& c : cases) {
        nlohmann::ordered_json data;
        std::string error;
        // The body is cut to 40 characters so that a failure does not print 100000 brackets.
        EXPECT_EQ(ReadDataReply(c.body, data, error), c.ok) << c.body.substr(0, 40);
        EXPECT_EQ(c.ok ? data.dump() : error, c.errorOrData) << c.body.substr(0, 40);
    }
}

} // namespace
} // namespace th
