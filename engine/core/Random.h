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

private:
    std::mt19937 engine_;
};

} // namespace th
