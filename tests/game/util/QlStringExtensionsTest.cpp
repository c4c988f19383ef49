/*
 * Checks the text helpers and the colour parser of QlStringExtensions against known results. Four
 * tests walk tables of input and expected text in a plain loop with EXPECT_EQ, so one failing row
 * does not stop the rows after it, and the message prints the input. The last two tests cover the
 * accepted argument types and the colour that unreadable text gives.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/util/QlStringExtensions.h"

namespace th {
namespace {

using S = QlStringExtensions;

struct Case {
    const char* in; // nullptr: a null text
    const char* out;
};

TEST(QlStringExtensions, AddSpacesToSentence) {
    // The expected spaces fall only where a capital follows a lower-case letter: aBcD splits
    // before B and D, while a run of capitals such as HTTPS stays whole.
    const Case cases[] = {{"HelloWorldAgain", "Hello World Again"},
                          {"ABCdef", "ABCdef"},
                          {"aBcD", "a Bc D"},
                          {"myHTTPServer", "my HTTPServer"},
                          {"already spaced", "already spaced"},
                          {"", ""},
                          {nullptr, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(S::AddSpacesToSentence(c.in), c.out) << (c.in ? c.in : "null");
}

TEST(QlStringExtensions, ToCapitalize) {
    const Case cases[] = {
        {"a", "A"}, {"hello world", "Hello world"}, {"Already", "Already"}, {"1st", "1st"}, {"", ""}, {nullptr, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(S::ToCapitalize(c.in), c.out) << (c.in ? c.in : "null");
}

TEST(QlStringExtensions, ToCamelCase) {
    const Case cases[] = {
        {"Hello World", "helloWorld"},
        {"myVar name", "myVarName"},
        {"InProgress", "inProgress"},
        {"x", "x"},
        // Odd spaces make empty parts, which add nothing.
        {" leading", "leading"},
        {"trailing ", "trailing"},
        {"double  space", "doubleSpace"},
        {" ", ""},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S::ToCamelCase(c.in), c.out) << (c.in ? c.in : "null");
}

TEST(QlStringExtensions, EnumToString) {
    // Only the first letter stays a capital: InProgress splits into two words and the P is
    // lowered. ABC has no lower-to-upper step, so it stays one word.
    const Case cases[] = {{"InProgress", "In progress"},
                          {"ABC", "Abc"},
                          {"None", "None"},
                          {"waitingForInput", "Waiting for input"},
                          {"", ""},
                          {nullptr, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(S::EnumToString(c.in), c.out) << (c.in ? c.in : "null");
}

TEST(QlStringExtensions, AcceptsStdStringAndStringView) {
    const std::string text = "HelloWorld";
    EXPECT_EQ(S::AddSpacesToSentence(text), "Hello World");
    EXPECT_EQ(S::ToCamelCase(std::string_view(text).substr(5)), "world");
}

TEST(QlStringExtensions, ToColorParsesHtmlAndFallsBackToWhite) {
    // Eight digits end with the alpha: 0x80 is 128, hence 128 / 255.
    EXPECT_EQ(S::ToColor("#FF000080"), Color(1, 0, 0, 128 / 255.0f));
    // Short form: each digit is doubled, so 0F0 means 00FF00, and a missing alpha means opaque.
    EXPECT_EQ(S::ToColor("#0F0"), Color(0, 1, 0, 1));
    EXPECT_EQ(S::ToColor("navy"), Color(0, 0, 0.502f, 1));
    EXPECT_EQ(S::ToColor("#12345"), Color::White());
    EXPECT_EQ(S::ToColor("not a colour"), Color::White());
    EXPECT_EQ(S::ToColor(""), Color::White());
    EXPECT_EQ(S::ToColor(nullptr), Color::White());
}

} // namespace
} // namespace th
