#pragma once

#include <charconv>

// Floating-point numbers as text: the shortest decimal that reads back to the
// same value (what std::to_chars writes with no format), and reading one back
// (std::from_chars in its general format). Every float/double that becomes text
// or comes back from it goes through here, so a C++ library without the
// floating-point <charconv> overloads (libc++ 13, the web build's) still gives
// the same text and the same values.
//
// The standard overloads are used where the library has them. The portable
// path, built on printf/strtod in the "C" locale, is always compiled (so the
// desktop tests it against the standard one) and is chosen when
// TH_FLOAT_TEXT_FALLBACK is defined to 1, or when the library does not
// announce floating-point to_chars.
#if !defined(TH_FLOAT_TEXT_FALLBACK)
#if defined(__cpp_lib_to_chars)
#define TH_FLOAT_TEXT_FALLBACK 0
#else
#define TH_FLOAT_TEXT_FALLBACK 1
#endif
#endif

namespace th {

// The shortest round-trip text of v; inf, -inf, nan and -nan for the rest.
// Fails with std::errc::value_too_large (and writes nothing useful) when the
// text does not fit; 32 characters always do.
std::to_chars_result ShortestText(char* first, char* last, float v);
std::to_chars_result ShortestText(char* first, char* last, double v);

// Reads a number at the start of [first, last) as std::from_chars does: an
// optional '-', then digits with an optional point and exponent, or inf,
// infinity, nan, nan(...) in any case; no leading space or '+'. ec is
// invalid_argument when no number starts there, result_out_of_range when it
// overflows or underflows to zero (out is left alone in both cases).
std::from_chars_result ReadFloat(const char* first, const char* last, float& out);
std::from_chars_result ReadFloat(const char* first, const char* last, double& out);

// The portable path on its own, for tests.
namespace float_text_fallback {
std::to_chars_result ShortestText(char* first, char* last, float v);
std::to_chars_result ShortestText(char* first, char* last, double v);
std::from_chars_result ReadFloat(const char* first, const char* last, float& out);
std::from_chars_result ReadFloat(const char* first, const char* last, double& out);
} // namespace float_text_fallback

} // namespace th
