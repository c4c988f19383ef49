/*
 * Picks the camera a scene is viewed through and converts between world space and screen pixels.
 * Enabled cameras register themselves in one list shared by all scenes, and the main camera is
 * found by searching it. Projection and picking use the full screen size; the render scale affects
 * only the scaled pixel sizes. Field of view and clip planes are limited where they are used,
 * leaving the fields as they were set.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Screen.h"
#include "engine/scene/Scene.h"

namespace th {
namespace {
std::vector<Camera*>& EnabledCameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}
} // namespace

TH_REGISTER_TYPE(Camera, void)

void Camera::Reflect(Fields<Camera>& f) {
    f.Enum<ClearMode>({{"SolidColor", ClearMode::SolidColor}, {"Gradient", ClearMode::Gradient}})
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("clearMode", &Camera::clearMode)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("backgroundTopColor", &Camera::backgroundTopColor)
        .Field("renderScale", &Camera::renderScale)
        .Field("depthTextureMode", &Camera::depthTextureMode)
        .Field("fogStart", &Camera::fogStart)
        .Field("fogEnd", &Camera::fogEnd);
}

void Camera::OnEnable() {
    // Order matters: MainOf takes the first match, so a camera disabled and enabled again goes
    // behind the others.
    EnabledCameras().push_back(this);
}
void Camera::OnDisable() {
    std::erase(EnabledCameras(), this);
}

Camera* Camera::MainOf(const Scene& scene) {
    for (Camera* c : EnabledCameras()) {
        if (&c->scene() == &scene && c->isActiveAndEnabled()) return c;
    }
    return nullptr;
}

Camera* Camera::main() {
    const Scene* s = Scene::Current();
    return s ? MainOf(*s) : nullptr;
}

int Camera::pixelWidth() const {
    return Screen::width();
}
int Camera::pixelHeight() const {
    return Screen::height();
}
int Camera::scaledPixelWidth() const {
    // A width of 1920 at scale 0.5 gives 960. The outer limit keeps a tiny screen from rounding to
    // zero: 5 pixels at 0.05 is 0.25, which becomes 1.
    return std::max(1, static_cast<int>(std::lround(Screen::width() * std::clamp(renderScale, 0.05f, 1.0f))));
}
int Camera::scaledPixelHeight() const {
    return std::max(1, static_cast<int>(std::lround(Screen::height() * std::clamp(renderScale, 0.05f, 1.0f))));
}
float Camera::aspect() const {
    return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

glm::mat4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    // Built from position and rotation alone, so the transform's scale does not stretch the view.
    const glm::mat4 world = glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
    return glm::inverse(world);
}

glm::mat4 Camera::projectionMatrix() const {
    const float nearP = std::max(nearClipPlane, 0.001f);
    // Far stays beyond near even when the fields are swapped: near 5 and far 2 give a far plane at
    // 5.01.
    const float farP = std::max(farClipPlane, nearP + 0.01f);
    return glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)), aspect(), nearP, farP);
}

Ray Camera::ScreenPointToRay(glm::vec2 pixel) const {
    const glm::mat4 inv = glm::inverse(viewProjectionMatrix());
    // Maps 0..width to -1..1: pixel 480 of 1920 gives -0.5. With y mapped the same way, pixel y
    // counts up from the bottom edge.
    const float x = 2.0f * pixel.x / static_cast<float>(pixelWidth()) - 1.0f;
    const float y = 2.0f * pixel.y / static_cast<float>(pixelHeight()) - 1.0f;
    glm::vec4 n = inv * glm::vec4(x, y, -1.0f, 1.0f);
    glm::vec4 f = inv * glm::vec4(x, y, 1.0f, 1.0f);
    // Both points need the perspective divide before they can be subtracted. The ray starts on the
    // near plane, not at the camera.
    n /= n.w;
    f /= f.w;
    return Ray{glm::vec3(n), glm::normalize(glm::vec3(f - n))};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const glm::vec4 clip = viewProjectionMatrix() * glm::vec4(world, 1.0f);
    // Distance along the view direction, not straight-line distance; negative behind the camera.
    const float depth = glm::dot(world - transform().position(), transform().forward());
    // A point level with the camera has no finite projection, so only its depth is returned.
    if (std::abs(clip.w) < 1e-7f) return {0, 0, depth};
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * pixelWidth(), (ndc.y * 0.5f + 0.5f) * pixelHeight(), depth};
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    const Ray r = ScreenPointToRay({screen.x, screen.y});
    const glm::vec3 camPos = transform().position();
    const float along = glm::dot(r.direction, transform().forward());
    if (along <= 1e-6f) return camPos;
    // `screen.z` is depth along forward, so a slanted ray must go further: depth 8 with `along`
    // 0.8 is 10 units. This matches the depth WorldToScreenPoint returns.
    return camPos + r.direction * (screen.z / along);
}

} // namespace th
