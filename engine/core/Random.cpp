/*
 * Keeps two unrelated streams: a process-wide 64-bit one behind a mutex for Entropy, and one
 * engine per Random object for everything else. The shapes and rotations are built from Value,
 * directly or through the float Range, so a seed and the order of calls fix their results.
 */
#include "engine/core/Random.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace th {
namespace {

struct EntropySource {
    std::mutex mutex;
    bool seeded = false;
    std::mt19937_64 engine;
};

EntropySource& Source() {
    static EntropySource s;
    return s;
}

} // namespace

std::uint64_t Random::Entropy() {
    EntropySource& s = Source();
    const std::lock_guard<std::mutex> lock(s.mutex);
    // Seeded on first use, unless SeedEntropy came first; then random_device is never consulted.
    if (!s.seeded) {
        std::random_device device;
        std::seed_seq seq{device(), device(), device(), device()};
        s.engine.seed(seq);
        s.seeded = true;
    }
    return s.engine();
}

void Random::SeedEntropy(std::uint64_t seed) {
    EntropySource& s = Source();
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.engine.seed(seed);
    s.seeded = true;
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // The distribution includes both ends, hence the -1: Range(0, 3) gives 0, 1 or 2.
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(engine_);
}

float Random::Value() {
    // Both ends reachable: divide by the largest draw, not past it.
    return static_cast<float>(static_cast<double>(engine_() - std::mt19937::min()) /
                              static_cast<double>(std::mt19937::max() - std::mt19937::min()));
}

float Random::Range(float minInclusive, float maxInclusive) {
    const float v = minInclusive + (maxInclusive - minInclusive) * Value();
    // Rounding may step just past a bound; the range includes both, no more.
    return std::clamp(v, std::min(minInclusive, maxInclusive), std::max(minInclusive, maxInclusive));
}

glm::vec3 Random::InsideUnitSphere() {
    for (;;) {
        // Braces fix the draw order as x, y, z. Points outside the sphere are redrawn, which keeps
        // the density even; about 52% pass, so the number of draws varies per call.
        const glm::vec3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

glm::vec2 Random::InsideUnitCircle() {
    for (;;) {
        const glm::vec2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

glm::vec3 Random::OnUnitSphere() {
    for (;;) {
        const glm::vec3 p = InsideUnitSphere();
        const float len = glm::length(p);
        // Rejects points too close to the centre, where the division would magnify rounding or
        // divide by zero.
        if (len > 1e-4f) return p / len;
    }
}

glm::quat Random::RotationUniform() {
    // Shoemake's method: uniform over the rotation group.
    const float u1 = Value(), u2 = Value() * 6.2831853f, u3 = Value() * 6.2831853f;
    // The squares of a and b sum to 1, so the quaternion is unit length up to rounding.
    const float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
    return glm::normalize(glm::quat(a * std::cos(u2), a * std::sin(u2), b * std::sin(u3), b * std::cos(u3)));
}

Random& Random::Global() {
    static Random r;
    return r;
}

} // namespace th
