#pragma once
#include <cstdint>
#include <random>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace th {

// A seedable generator. Integer ranges exclude the upper bound, float ranges
// include both bounds.
class Random {
public:
    explicit Random(std::uint32_t seed = 5489u) : engine_(seed) {}

    void Seed(std::uint32_t seed) { engine_.seed(seed); }
    // [min, max); min when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // [min, max]
    float Range(float minInclusive, float maxInclusive);
    // [0, 1]
    float Value();
    glm::vec3 InsideUnitSphere();
    glm::vec2 InsideUnitCircle();
    glm::vec3 OnUnitSphere();
    glm::quat RotationUniform();

    // The engine-wide generator; the runner seeds it with --seed.
    static Random& Global();

    // 64 bits for what must differ from one launch and one install to the
    // next (identifiers, a sample drawn once per install), which the
    // engine-wide generator, seeded alike at every launch, cannot give: the
    // machine's entropy. A run that must repeat itself (a fixed --seed, a
    // recorded session and its replay) seeds them once per process, and they
    // follow that seed instead. Thread-safe.
    static std::uint64_t Entropy();
    static void SeedEntropy(std::uint64_t seed);

private:
    std::mt19937 engine_;
};

} // namespace th
