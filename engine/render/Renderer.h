#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Texture.h"
#include "engine/render/UiDrawList.h"
#include "engine/scene/Scene.h"

namespace th {

class Camera;
class Mesh;
class Window;

// What the last drawn frame did: its draw calls and what it had to send to
// the GPU. `frames` counts the frames drawn so far.
struct RenderStats {
    int drawCalls = 0;      // every glDraw* of the frame (sky, shadows, scene, particles, UI)
    int sceneDrawCalls = 0; // the camera pass's mesh batches
    int shadowDrawCalls = 0;
    int uiDrawCalls = 0;
    int particleDrawCalls = 0;
    int renderersDrawn = 0;
    int meshUploads = 0; // vertex/index buffers sent this frame
    int textureUploads = 0;
    int instanceUploads = 0; // buffer spans of instance matrices sent (only where something moved)
    int instancesSent = 0;   // the matrices in those spans
    int drawListSorts = 0;   // 1 when the draw list was sorted again (renderers, meshes or materials changed)
    int blendedReorders = 0; // 1 when the blended batches changed their far-to-near order
    int particleUploads = 0;
    int uiUploads = 0;
    std::uint64_t frames = 0;
    int uploads() const { return meshUploads + textureUploads + instanceUploads + particleUploads + uiUploads; }
};

// The OpenGL 3.3 core renderer, a scene system drawing in the Render hook:
//   shadow map -> opaque batches -> sky -> (depth copy) -> transparent and
//   water -> particles -> UI sources, in registration order
// into a frame target the size of th::Screen, which is then shown in the
// window (scaled to its drawable) and is what screenshots read.
//
// Add it once the GL context exists: scene.AddSystem(std::make_unique<Renderer>(scene, window)).
// `window` may be null (tests, headless runs with a context made elsewhere).
//
// Batching: renderers sharing (material, mesh, submesh) are drawn in one
// instanced call. The draw list is kept between frames and sorted again only
// when a renderer comes or goes or its mesh or materials change. Nothing
// unchanged is sent again: meshes upload once per Apply, textures once per
// revision, and of the instance matrices only the spans that changed.
//
// UI: straight (not premultiplied) alpha, blended with
// src * a + dst * (1 - a) for colour and a + dst.a * (1 - a) for alpha.
class Renderer final : public SceneSystem {
public:
    Renderer(Scene& scene, Window* window = nullptr);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // False when GL could not be set up (no context); Render then does nothing.
    bool ok() const { return ok_; }

    void Render() override;
    // Draws a frame now (what the Render hook does).
    void DrawFrame();

    void RegisterUiSource(UiDrawSource* source);
    void UnregisterUiSource(UiDrawSource* source);

    // The last drawn frame, th::Screen sized, rows bottom-up.
    bool ReadPixels(Texture& out);
    // ReadPixels then PNG; false with the error logged on failure.
    bool SaveScreenshot(const std::string& file);
    // The pixels the GPU holds for `texture` (what draws show; for an
    // unreadable texture, all there is), read into `out` at the size they
    // were uploaded with; `out` ends readable and marked for upload. Needs
    // the GL context that drew the texture to be current. False with the
    // error logged when there is no context or the texture was never sent.
    static bool ReadTexture(const Texture& texture, Texture& out);

    const RenderStats& stats() const { return stats_; }
    Scene& scene() const { return *scene_; }
    // Multisampling of the 3D pass (1 = off). Default 4. Drawn with at most
    // what the context gives (GL_MAX_SAMPLES, and on desktop GL its
    // multisampled textures' limits).
    void SetMsaaSamples(int samples);
    // Show each frame in the window (off: draw only, e.g. headless).
    void SetPresent(bool present) { present_ = present; }
    // Headless runs: the Render hook draws nothing, and ReadPixels and
    // SaveScreenshot draw the scene as it stands when they are called (the
    // same picture the hook would have drawn after that frame), so frames
    // nobody looks at cost nothing.
    void SetDrawOnDemand(bool onDemand) { drawOnDemand_ = onDemand; }
    bool drawOnDemand() const { return drawOnDemand_; }
    // Called at the end of every drawn frame; with `afterDriverFinished`
    // once the driver has finished its work on it too (the renderer waits
    // with glFinish, so that is for measuring: the game's first-frame
    // report).
    void SetFrameDrawnHook(std::function<void()> hook, bool afterDriverFinished) {
        frameDrawn_ = std::move(hook);
        finishBeforeHook_ = afterDriverFinished;
    }
    // The camera's depth texture of the last frame (GL name), 0 without the flag.
    unsigned depthTexture() const;

    struct Impl;

private:
    void DrawScene(Camera& camera, const glm::mat4& view, const glm::mat4& proj, glm::vec3 cameraPos,
                   glm::vec3 cameraForward, glm::vec2 bend);
    // The 3D pass into the frame target, resolved and scaled.
    void ResolveScene(const Camera& camera);
    // The UI sources' lists into one, then drawn over the frame.
    void GatherUi();
    void DrawUi(const glm::mat4& viewProj, glm::vec3 cameraPos, glm::vec2 bend);

    Scene* scene_;
    Window* window_;
    std::unique_ptr<Impl> impl_;
    std::vector<UiDrawSource*> uiSources_;
    RenderStats stats_;
    bool ok_ = false;
    bool present_ = true;
    bool drawOnDemand_ = false;
    std::function<void()> frameDrawn_;
    bool finishBeforeHook_ = false;
};

} // namespace th
