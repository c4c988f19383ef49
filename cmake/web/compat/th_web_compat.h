// Included before every source of the web build (cmake/Web.cmake).
//
// Emscripten's libc++ 13 has std::to_chars / std::from_chars for integers
// only. Until the code goes through its own float-text helper, these
// overloads give the floating-point forms the code uses: the shortest text
// that reads back to the same value, and a strict reader (no leading space
// or '+', as std::from_chars). Fixed and scientific choices may differ
// from a full library's text; the values do not.
#pragma once
#ifdef __cplusplus
#include "th_web_float_text.h"

namespace std {
inline to_chars_result to_chars(char* first, char* last, float value) {
    return th_web_compat::ToChars(first, last, value, 9);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return th_web_compat::ToChars(first, last, value, 17);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    return th_web_compat::FromChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    return th_web_compat::FromChars(first, last, value);
}
} // namespace std
#endif
