#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/Geometry.h"
#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace th {

// A perspective camera looking along its object's +Z (left-handed frame,
// +Y up). The renderer draws through the main camera: the first enabled one
// in the scene. Screen points are th::Screen pixels, origin bottom left.
class Camera : public Component {
public:
    // Extra textures the camera renders for shaders; a plain set of flags.
    enum DepthTextureMode : std::uint32_t {
        None = 0,
        Depth = 1,         // the scene's depth after the opaque pass (water reads it for shallows and foam)
        DepthNormals = 2,  // accepted; drawn as Depth for now
        MotionVectors = 4, // accepted; not drawn
    };
    enum class ClearMode : std::uint8_t { SolidColor, Gradient };

    float fieldOfView = 60.0f; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 400.0f;
    ClearMode clearMode = ClearMode::SolidColor;
    Color backgroundColor = Color::FromHex(0x8FD3F4); // the sky; the bottom of a gradient
    Color backgroundTopColor = Color::FromHex(0x4AAEE8);
    // The 3D scene renders at this fraction of the screen and is scaled up;
    // the UI always draws at full size.
    float renderScale = 1.0f;
    std::uint32_t depthTextureMode = None;
    // Distance fog towards the background colour; fogEnd <= fogStart: none.
    float fogStart = 0.0f;
    float fogEnd = 0.0f;

    static void Reflect(Fields<Camera>& f);

    // The first enabled camera of `scene` (or of the current scene).
    static Camera* main();
    static Camera* MainOf(const Scene& scene);

    // Pixels of th::Screen.
    int pixelWidth() const;
    int pixelHeight() const;
    // What the 3D scene is rendered at after renderScale.
    int scaledPixelWidth() const;
    int scaledPixelHeight() const;
    float aspect() const;

    glm::mat4 worldToCameraMatrix() const; // view: camera space has +Z forward
    glm::mat4 projectionMatrix() const;    // OpenGL clip space
    glm::mat4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

    // Through a screen pixel: from the near plane, away from the camera.
    Ray ScreenPointToRay(glm::vec2 pixel) const;
    // (pixel x, pixel y, distance in front of the camera along its forward).
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    // `screen.z` is the distance in front of the camera.
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace th
