#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace th {

// Where the game is heard from: the main camera, placed once per frame by
// the sources; the scene origin looking along +Z when there is no camera.
class AudioListener {
public:
    static glm::vec3 position();
    static glm::quat rotation();
    // Moves the listener to the current scene's main camera (once a frame is
    // enough; later calls in the same frame do nothing).
    static void FollowMainCamera();
    // Places it by hand (tests, tools); the next frame follows the camera again.
    static void Set(const glm::vec3& position, const glm::quat& rotation);
};

} // namespace th
