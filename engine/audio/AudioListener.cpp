#include "engine/audio/AudioListener.h"

#include <AL/al.h>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"

namespace th {
namespace {

struct ListenerState {
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    std::uint64_t frame = ~std::uint64_t(0);
    std::uint64_t generation = 0; // the device last told where we are
};

ListenerState& S() {
    static ListenerState s;
    return s;
}

// The engine's frame is left-handed (+Z forward); OpenAL's is right-handed
// (-Z forward): mirroring z for the listener and every source keeps what is
// left and right.
void Upload() {
    ListenerState& s = S();
    if (!AudioDevice::IsOpen()) return;
    s.generation = AudioDevice::Generation();
    const glm::vec3 fwd = s.rotation * glm::vec3(0, 0, 1);
    const glm::vec3 up = s.rotation * glm::vec3(0, 1, 0);
    const ALfloat orientation[6] = {fwd.x, fwd.y, -fwd.z, up.x, up.y, -up.z};
    alListener3f(AL_POSITION, s.position.x, s.position.y, -s.position.z);
    alListenerfv(AL_ORIENTATION, orientation);
}

} // namespace

glm::vec3 AudioListener::position() {
    return S().position;
}

glm::quat AudioListener::rotation() {
    return S().rotation;
}

void AudioListener::FollowMainCamera() {
    ListenerState& s = S();
    const std::uint64_t frame = Time::frameCount();
    if (s.frame == frame && s.generation == AudioDevice::Generation()) return;
    s.frame = frame;
    const Scene* scene = Scene::Current();
    if (const Camera* cam = scene ? Camera::MainOf(*scene) : nullptr) {
        s.position = cam->transform().position();
        s.rotation = cam->transform().rotation();
    }
    Upload();
}

void AudioListener::Set(const glm::vec3& position, const glm::quat& rotation) {
    ListenerState& s = S();
    s.position = position;
    s.rotation = rotation;
    s.frame = Time::frameCount();
    Upload();
}

} // namespace th
