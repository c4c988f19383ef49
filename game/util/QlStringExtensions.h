#pragma once
#include <string>
#include <string_view>

#include "engine/core/Color.h"

namespace th {

// Every operation takes the text as a string_view, or as a C string that may
// be null; a null or empty text gives the empty text (white for ToColor).
// Letters are ASCII: other bytes pass through unchanged.
struct QlStringExtensions {
    // A space between each lower-case letter and a following upper-case one:
    // "HelloWorldAgain" -> "Hello World Again"; "ABCdef" is unchanged.
    static std::string AddSpacesToSentence(std::string_view s);
    static std::string AddSpacesToSentence(const char* s) { return AddSpacesToSentence(Safe(s)); }

    // The first character upper-cased, the rest as it is.
    static std::string ToCapitalize(std::string_view s);
    static std::string ToCapitalize(const char* s) { return ToCapitalize(Safe(s)); }

    // AddSpacesToSentence, then each space-separated part capitalised and the
    // parts joined, the very first character lower-cased: "Hello World" ->
    // "helloWorld", "myVar name" -> "myVarName". Leading, trailing or doubled
    // spaces make empty parts, which add nothing.
    static std::string ToCamelCase(std::string_view s);
    static std::string ToCamelCase(const char* s) { return ToCamelCase(Safe(s)); }

    // AddSpacesToSentence, all lower case, first character upper-cased:
    // "InProgress" -> "In progress", "ABC" -> "Abc".
    static std::string EnumToString(std::string_view s);
    static std::string EnumToString(const char* s) { return EnumToString(Safe(s)); }

    // An HTML colour ("#RGB", "#RRGGBB", "#RRGGBBAA" or a colour name).
    // Unparsable text is not reported: it gives the default colour, opaque
    // white.
    static Color ToColor(std::string_view s);
    static Color ToColor(const char* s) { return ToColor(Safe(s)); }

private:
    static std::string_view Safe(const char* s) { return s ? std::string_view(s) : std::string_view(); }
};

} // namespace th
