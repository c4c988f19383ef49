// Float text the same everywhere: writes the shortest text of many floats and
// doubles (every power of two with its neighbours, and pseudo-random bit
// patterns from a fixed seed), reads each back, and prints one line:
//
//   float text: N texts, hash H, M not read back to the same value
//
// The desktop build (the library's own to_chars) and the web build (the
// fallback, run by node) must print the same line: tests/web compares them.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/core/FloatText.h"

namespace {

std::uint64_t g_state = 0x5eed'f10a'7e57'0001ULL;

std::uint64_t Next() { // splitmix64
    std::uint64_t z = (g_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

struct Tally {
    std::uint64_t hash = 0xcbf29ce484222325ULL; // FNV-1a over every text and a separator
    long texts = 0;
    long mismatches = 0;

    void Add(const char* first, const char* last) {
        for (const char* p = first; p != last; ++p)
            hash = (hash ^ static_cast<unsigned char>(*p)) * 0x100000001b3ULL;
        hash = (hash ^ '\n') * 0x100000001b3ULL;
        ++texts;
    }
};

template <typename T, typename Bits>
void Check(Tally& t, Bits bits) {
    T v;
    std::memcpy(&v, &bits, sizeof v);
    char text[64];
    const auto w = th::ShortestText(text, text + sizeof text, v);
    t.Add(text, w.ptr);
    if (std::isnan(v)) return;
    T back = 0;
    const auto r = th::ReadFloat(text, w.ptr, back);
    if (r.ptr != w.ptr || std::memcmp(&back, &v, sizeof v) != 0) ++t.mismatches;
}

} // namespace

int main(int argc, char** argv) {
    const long randoms = argc > 1 ? std::atol(argv[1]) : 200000;
    Tally t;
    for (int e = -149; e <= 127; ++e) {
        const float p = std::ldexp(1.0f, e);
        for (float v : {p, std::nextafter(p, 0.0f), std::nextafter(p, INFINITY)}) {
            std::uint32_t b;
            std::memcpy(&b, &v, sizeof b);
            Check<float>(t, b);
            Check<float>(t, b | 0x80000000u);
        }
    }
    for (int e = -1074; e <= 1023; ++e) {
        const double p = std::ldexp(1.0, e);
        for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, INFINITY)}) {
            std::uint64_t b;
            std::memcpy(&b, &v, sizeof b);
            Check<double>(t, b);
        }
    }
    for (long i = 0; i < randoms; ++i) {
        const std::uint64_t r = Next();
        Check<float>(t, static_cast<std::uint32_t>(r));
        Check<double>(t, r);
    }
    std::printf("float text: %ld texts, hash %016" PRIx64 ", %ld not read back to the same value\n", t.texts, t.hash,
                t.mismatches);
    return t.mismatches == 0 ? 0 : 1;
}
