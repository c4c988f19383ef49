/*
 * Rewrites names and labels by ASCII letter case. AddSpacesToSentence finds the word borders, and
 * ToCamelCase and EnumToString both start from its result, so a change to where it splits changes
 * them too. ToColor stands apart and leaves the parsing to Color.
 */
#include "game/util/QlStringExtensions.h"

namespace th {

namespace {
bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
char Upper(char c) {
    return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}
char Lower(char c) {
    return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

std::string QlStringExtensions::AddSpacesToSentence(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 4);
    for (std::size_t i = 0; i < s.size(); ++i) {
        out += s[i];
        // The bound is tested first, so the last character is not compared with one past the end
        // of the view.
        if (i + 1 < s.size() && IsLower(s[i]) && IsUpper(s[i + 1])) out += ' ';
    }
    return out;
}

std::string QlStringExtensions::ToCapitalize(std::string_view s) {
    std::string out(s);
    if (!out.empty()) out[0] = Upper(out[0]);
    return out;
}

std::string QlStringExtensions::ToCamelCase(std::string_view s) {
    const std::string spaced = AddSpacesToSentence(s);
    std::string out;
    out.reserve(spaced.size());
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = spaced.find(' ', start);
        // With no space left the length is npos, which substr clips to the rest of the text.
        const std::string_view part =
            std::string_view(spaced).substr(start, space == std::string::npos ? std::string::npos : space - start);
        // "myVar name" arrives as "my Var name", adds "My", "Var" and "Name", and the last step
        // lowers the first letter.
        if (!part.empty()) {
            out += Upper(part[0]);
            out += part.substr(1);
        }
        if (space == std::string::npos) break;
        start = space + 1;
    }
    if (!out.empty()) out[0] = Lower(out[0]);
    return out;
}

std::string QlStringExtensions::EnumToString(std::string_view s) {
    std::string out = AddSpacesToSentence(s);
    for (char& c : out)
        c = Lower(c);
    if (!out.empty()) out[0] = Upper(out[0]);
    return out;
}

Color QlStringExtensions::ToColor(std::string_view s) {
    return Color::ParseHtml(s).value_or(Color());
}

} // namespace th
