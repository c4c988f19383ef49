/*
 * Compares vectors and rotations within a tolerance and returns a result that EXPECT_TRUE can
 * print. Near goes component by component, while SameRotation turns the three axes by both
 * quaternions and compares where they land. The Str overloads put the values into the failure
 * messages.
 */
#pragma once
// Tolerant comparisons of vectors and rotations that print both sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace th::test {

inline std::string Str(const glm::vec3& v) {
    std::ostringstream s;
    s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return s.str();
}
inline std::string Str(const glm::quat& q) {
    std::ostringstream s;
    // Prints w first, the order in which glm's quaternion constructor takes its arguments.
    s << "quat(w " << q.w << ", " << q.x << ", " << q.y << ", " << q.z << ")";
    return s.str();
}

inline ::testing::AssertionResult Near(const glm::vec3& actual, const glm::vec3& expected, float eps = 1e-4f) {
    const glm::vec3 d = glm::abs(actual - expected);
    // The largest of the three differences decides, and one equal to eps still passes.
    if (std::max({d.x, d.y, d.z}) <= eps) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Str(actual) << " is not " << Str(expected) << " (within " << eps << ")";
}

// Same rotation: q and -q are one rotation, so compare what they do to the axes.
inline ::testing::AssertionResult SameRotation(const glm::quat& actual, const glm::quat& expected, float eps = 1e-4f) {
    for (const glm::vec3 axis : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)}) {
        const glm::vec3 a = actual * axis, e = expected * axis;
        const glm::vec3 d = glm::abs(a - e);
        // The first axis that lands elsewhere settles it and is the one named in the message.
        if (std::max({d.x, d.y, d.z}) > eps) {
            return ::testing::AssertionFailure()
                   << Str(actual) << " is not the rotation " << Str(expected) << ": it turns " << Str(axis) << " into "
                   << Str(a) << ", expected " << Str(e);
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace th::test
