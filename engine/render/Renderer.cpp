/*
 * Sets up the GL programs, buffers and vertex arrays once, then draws frames and reads them back.
 * A frame draws the main camera's view into a scene target, resolves or scales that into a
 * screen-sized frame target, paints the interface over it and, for a visible window, copies it to
 * the window. The passes share one Impl, which holds the GL names, batches and scratch arrays.
 * Setup, drawing and teardown need a current GL context, and ok_ stays false unless setup got to
 * its end.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/ScreenshotProvider.h"
#include "engine/render/Camera.h"
#include "engine/render/CurvedWorldController.h"
#include "engine/render/GlPlatform.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/RendererInternal.h"
#include "engine/render/Shaders.h"
#include "engine/render/Window.h"

// The renderer's setup, its frame and the read-backs. Each pass has its own
// file: RenderDrawList (culling, batching, instance matrices), RenderShadows,
// RenderOpaque (background and opaque), RenderBlended (transparent and water),
// RenderParticles, RenderInterface (UI); RenderGpu holds the GL plumbing.

namespace th {

using rendering::DriverAllocations;
using rendering::Gpu;
using rendering::Program;

namespace {
// The renderer that installed the screenshot callback last. The destructor compares against it, so
// that an older renderer going away doesn't remove a newer one's callback.
Renderer* g_screenshotRenderer = nullptr;
} // namespace

// Makes everything that doesn't depend on the screen size or the scene; the render targets follow
// in the first frame. A missing context or a failed program returns early with ok_ unset, and
// DrawFrame and ReadPixels then refuse to work.
Renderer::Renderer(Scene& scene, Window* window) : scene_(&scene), window_(window), impl_(std::make_unique<Impl>()) {
    if (!SDL_GL_GetCurrentContext()) {
        Log::Error("Renderer: no OpenGL context is current; nothing will be drawn");
        return;
    }
    Impl& m = *impl_;
    const DriverAllocations driver;
    // The chain stops at the first program that fails, so the log names that one and not those
    // after it.
    bool ok = m.lit.Make("", "lit") && m.unlit.Make("#define UNLIT\n", "unlit") &&
              m.transparent.Make("#define TRANSPARENT\n", "transparent") && m.water.Make("#define WATER\n", "water");
    ok = ok && m.shadow.Build(shaders::kShadowVertex, shaders::kShadowFragment, "", "shadow");
    ok = ok && m.sky.Build(shaders::kSkyVertex, shaders::kSkyFragment, "", "sky");
    ok = ok && m.particle.Build(shaders::kParticleVertex, shaders::kParticleFragment, "", "particle");
    ok = ok && m.ui.Build(shaders::kUiVertex, shaders::kUiFragment, "", "ui");
    // The resolve programs read multisampled textures, which ES 3.0 has not:
    // there the samples live in renderbuffers, resolved by blits.
    m.msaaStore = rendering::MultisampleStoreFor(rendering::CurrentGlVersion().flavor);
    const bool resolveByDraw = m.msaaStore == rendering::MultisampleStore::Textures;
    if (resolveByDraw) {
        ok = ok && m.resolveProgram.Build(shaders::kFullScreenVertex, shaders::kResolveFragment, "", "resolve");
        ok = ok &&
             m.depthResolveProgram.Build(shaders::kFullScreenVertex, shaders::kDepthResolveFragment, "", "depth copy");
    }
    if (!ok) return;
    if (resolveByDraw) {
        // The sampler unit is stored in each program, so both are bound once here and
        // DrawFromSamples only has to fill the unit.
        for (const Program* p : {&m.resolveProgram, &m.depthResolveProgram}) {
            glUseProgram(p->id);
            glUniform1i(p->U("uSource"), rendering::kResolveUnit);
        }
        m.resolveSamples = m.resolveProgram.U("uSamples");
    }
    m.maxSamples = rendering::MaxMultisampleSamples(m.msaaStore);
    if (!resolveByDraw && m.maxSamples > 1) {
        // A browser may refuse a blit the standard allows (a depth resolve
        // above all); then the scene goes without MSAA rather than without depth.
        std::string why;
        if (!rendering::ResolvesMultisampleRenderbuffers(m.maxSamples, why)) {
            Log::Warning("Renderer: " + why + "; the scene is drawn single-sampled");
            m.maxSamples = 1;
        }
    }
    m.shadowLightViewProj = m.shadow.U("uLightViewProj");
    m.shadowCameraPos = m.shadow.U("uCameraPos");
    m.shadowBend = m.shadow.U("uBend");
    m.skyBottom = m.sky.U("uBottom");
    m.skyTop = m.sky.U("uTop");
    m.particleView = m.particle.U("uView");
    m.particleProj = m.particle.U("uProj");
    m.particleCameraPos = m.particle.U("uCameraPos");
    m.particleBend = m.particle.U("uBend");
    m.particleColor = m.particle.U("uColor");
    m.particleHasTexture = m.particle.U("uHasTexture");
    glUseProgram(m.particle.id);
    glUniform1i(m.particle.U("uTexture"), 0);
    m.uiModel = m.ui.U("uModel");
    m.uiViewProj = m.ui.U("uViewProj");
    m.uiWorld = m.ui.U("uWorld");
    m.uiAlphaOnly = m.ui.U("uAlphaOnly");
    m.uiCameraPos = m.ui.U("uCameraPos");
    m.uiBend = m.ui.U("uBend");
    glUseProgram(m.ui.id);
    glUniform1i(m.ui.U("uTexture"), 0);
    glUseProgram(0);

    glGenVertexArrays(1, &m.emptyVao);
    glGenTextures(1, &m.whiteTexture);
    glBindTexture(GL_TEXTURE_2D, m.whiteTexture);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The texture has one level, and the default minifying filter would ask for mipmaps and leave
    // it incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenBuffers(1, &m.instanceVbo);

    glGenVertexArrays(1, &m.particleVao);
    glGenBuffers(1, &m.particleVbo);
    glBindVertexArray(m.particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.particleVbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    // Both attributes advance per particle instead of per vertex. Their pointers are missing here
    // because DrawParticles sets them for each system's range.
    glVertexAttribDivisor(0, 1);
    glVertexAttribDivisor(1, 1);

    glGenVertexArrays(1, &m.uiVao);
    glGenBuffers(1, &m.uiVbo);
    glGenBuffers(1, &m.uiIbo);
    glBindVertexArray(m.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.uiVbo);
    // Recorded in the interface's vertex array, which is bound at this point; DrawUi relies on
    // that when it uploads indices without binding the buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.uiIbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    // These pointers are set for good: the interface reads its buffer from the start, and growing
    // the buffer keeps its name.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glBindVertexArray(0);

    // The runner's `screenshot` reads this renderer's frames.
    g_screenshotRenderer = this;
    // The callback captures this renderer by pointer, so it has to be taken back before the
    // renderer is destroyed.
    ScreenshotProvider::Set([this](const std::string& file, std::string& error) {
        if (SaveScreenshot(file)) return true;
        error = "cannot write " + file;
        return false;
    });

    // Room for a typical scene up front, so that the early frames don't spend time growing these
    // arrays. They still grow past it if needed.
    m.slots.reserve(1024);
    m.previousSlots.reserve(1024);
    m.slotMaterials.reserve(1024);
    m.entries.reserve(1024);
    m.blendedOrder.reserve(64);
    m.opaqueBatches.reserve(256);
    m.batches.reserve(256);
    // Set last, so that it vouches for every object created above.
    ok_ = true;
}

// Takes back the screenshot callback first, which needs no GL, then deletes the GL objects while
// their context is current.
Renderer::~Renderer() {
    if (g_screenshotRenderer == this) {
        g_screenshotRenderer = nullptr;
        ScreenshotProvider::Set({});
    }
    if (!ok_ || !SDL_GL_GetCurrentContext()) return;
    Impl& m = *impl_;
    for (auto& e : m.meshes) {
        glDeleteVertexArrays(1, &e.vao);
        glDeleteBuffers(1, &e.vbo);
        glDeleteBuffers(1, &e.ibo);
        // Meshes and textures can outlive the renderer. Clearing their names and revisions makes a
        // later renderer upload them afresh instead of drawing with names that no longer exist.
        if (Mesh* mesh = e.mesh.Get()) {
            mesh->glVao = mesh->glVbo = mesh->glIbo = 0;
            mesh->uploadedRevision = 0;
        }
    }
    for (auto& e : m.textures) {
        glDeleteTextures(1, &e.name);
        if (Texture* t = e.texture.Get()) {
            t->glName = 0;
            t->uploadedRevision = 0;
        }
    }
    for (rendering::Target* t : {&m.frame, &m.scene, &m.resolve, &m.depthCopy, &m.shadowMap})
        t->Release();
    for (Program* p : std::initializer_list<Program*>{&m.lit, &m.unlit, &m.transparent, &m.water, &m.shadow, &m.sky,
                                                      &m.particle, &m.ui, &m.resolveProgram, &m.depthResolveProgram}) {
        // The two resolve programs are not built where blits do the resolving, so their ids may be
        // 0.
        if (p->id) glDeleteProgram(p->id);
    }
    glDeleteVertexArrays(1, &m.emptyVao);
    glDeleteVertexArrays(1, &m.particleVao);
    glDeleteVertexArrays(1, &m.uiVao);
    glDeleteTextures(1, &m.whiteTexture);
    GLuint buffers[] = {m.instanceVbo, m.particleVbo, m.uiVbo, m.uiIbo};
    glDeleteBuffers(4, buffers);
}

// Takes effect in the next frame, when DrawScene also limits it to what the context supports. 1
// means no multisampling.
void Renderer::SetMsaaSamples(int samples) {
    impl_->msaa = std::clamp(samples, 1, 8);
}

// Gives 0 unless this frame's depth copy was made, because DrawFrame clears depthValid at its
// start.
unsigned Renderer::depthTexture() const {
    return impl_->depthValid ? impl_->depthCopy.depth : 0;
}

// Null and repeated registrations are ignored. The pointer is kept without ownership, so a source
// has to be unregistered before it is destroyed. The order of registration is the order of
// painting.
void Renderer::RegisterUiSource(UiDrawSource* source) {
    if (source && std::find(uiSources_.begin(), uiSources_.end(), source) == uiSources_.end())
        uiSources_.push_back(source);
}

void Renderer::UnregisterUiSource(UiDrawSource* source) {
    std::erase(uiSources_, source);
}

// In on-demand mode this does nothing, and frames are drawn when ReadPixels asks for one.
void Renderer::Render() {
    if (!drawOnDemand_) DrawFrame();
}

// Draws one complete frame: the scene if there is a main camera, black otherwise, then the
// interface, then the copy to the window. The result stays in m.frame for ReadPixels.
void Renderer::DrawFrame() {
    if (!ok_) return;
    const DriverAllocations driver;
    Impl& m = *impl_;
    // These counters describe a single frame and start from zero; frames runs on. DrawUi adds
    // uiDrawCalls to drawCalls, which would count earlier frames again without the reset.
    stats_.drawCalls = stats_.sceneDrawCalls = stats_.shadowDrawCalls = stats_.uiDrawCalls = 0;
    stats_.particleDrawCalls = stats_.renderersDrawn = 0;
    stats_.meshUploads = stats_.textureUploads = stats_.instanceUploads = stats_.instancesSent = 0;
    stats_.drawListSorts = stats_.blendedReorders = 0;
    stats_.particleUploads = stats_.uiUploads = 0;
    ++stats_.frames;
    m.depthValid = false;

    Gpu::Sweep(m);

    const int W = Screen::width(), H = Screen::height();

    // Clears and blits obey the scissor and the write masks, so state left behind by other GL code
    // could cut parts out of the picture.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);

    Camera* cam = Camera::MainOf(*scene_);
    glm::mat4 view(1.0f), proj(1.0f), viewProj(1.0f);
    glm::vec3 camPos(0), camFwd(0, 0, 1);
    glm::vec2 bend(0);
    if (cam) {
        view = cam->worldToCameraMatrix();
        proj = cam->projectionMatrix();
        viewProj = proj * view;
        camPos = cam->transform().position();
        camFwd = cam->transform().forward();
        if (const CurvedWorldController* cw = CurvedWorldController::MainOf(*scene_)) {
            bend = {cw->curvatureSize * CurvedWorldController::kCurvatureScale, cw->curvatureOffset};
        }
        DrawScene(*cam, view, proj, camPos, camFwd, bend);
        // The driver draws the blended batches on its own threads from here;
        // the frame target is made alongside.
        glFlush();
    } else {
        // With a camera DrawScene gathers the interface midway, so the lists are built once per
        // frame on either path.
        GatherUi();
    }
    m.frame.Ensure(W, H, 0, true, 0);
    if (cam) {
        ResolveScene(*cam);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, m.frame.fbo);
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    DrawUi(viewProj, camPos, bend);

    // An offscreen window shows nothing: the frame target is the picture.
    if (present_ && window_ && !window_->offscreen()) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m.frame.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // A blit is limited by the scissor as well. The copy uses linear filtering only if the
        // window's size in pixels differs from the frame's.
        glDisable(GL_SCISSOR_TEST);
        const int dw = window_->drawableWidth(), dh = window_->drawableHeight();
        glViewport(0, 0, dw, dh);
        glBlitFramebuffer(0, 0, W, H, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, (dw == W && dh == H) ? GL_NEAREST : GL_LINEAR);
        window_->Present();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    // Runs with the default framebuffer bound and the frame finished from the CPU's side. The
    // optional glFinish makes it wait until the GPU is done too.
    if (frameDrawn_) {
        if (finishBeforeHook_) glFinish();
        frameDrawn_();
    }
}

// Runs the camera's passes in a fixed order: draw list, shadows, background, opaque, sky, blended,
// particles. The later ones blend over or test against what the earlier ones left in the scene
// target.
void Renderer::DrawScene(Camera& cam, const glm::mat4& view, const glm::mat4& proj, glm::vec3 camPos, glm::vec3 camFwd,
                         glm::vec2 bend) {
    Impl& m = *impl_;
    const int sw = cam.scaledPixelWidth(), sh = cam.scaledPixelHeight();
    // The smaller of the wish and the limit, with 0 for single-sampled: a wish of 8 with a limit
    // of 4 gives 4, and a wish of 1 gives 0.
    const int samples = std::min(m.msaa, m.maxSamples) > 1 ? std::min(m.msaa, m.maxSamples) : 0;
    const bool wantDepth = (cam.depthTextureMode & (Camera::Depth | Camera::DepthNormals)) != 0;
    const rendering::SceneView sv{&cam, view, proj, proj * view, camPos, camFwd, bend, sw, sh};

    // Comes first because the shadow and opaque passes both read the batches it leaves in m.
    rendering::BuildDrawList(m, stats_, *scene_, sv);

    // Frame uniforms (the light's are set by the shadow pass).
    rendering::FrameUniforms fu{};
    fu.viewProj = sv.viewProj;
    fu.cameraPos = camPos;
    fu.bend = bend;
    fu.time = Time::time();
    fu.fogColor = rendering::ToVec3(cam.backgroundColor);
    fu.fog = {cam.fogStart, cam.fogEnd};
    fu.viewport = {static_cast<float>(sw), static_cast<float>(sh)};
    // Keeps near above zero and far at least 0.01 beyond the camera's near plane, so that depth
    // conversions in the shaders don't divide by zero.
    fu.nearFar = {std::max(cam.nearClipPlane, 0.001f), std::max(cam.farClipPlane, cam.nearClipPlane + 0.01f)};
    fu.skyColor =
        rendering::ToVec3(cam.clearMode == Camera::ClearMode::Gradient ? cam.backgroundTopColor : cam.backgroundColor);
    // Has to come before the opaque pass, which sends the light values in fu and samples the
    // finished map.
    rendering::DrawShadows(m, stats_, Light::MainOf(*scene_), sv, fu);

    // Made (the first time) once the shadow map is being drawn; the depth
    // texture once the opaque batches are (RenderBlended.cpp).
    m.scene.Ensure(sw, sh, samples, true, 1, m.msaaStore);
    rendering::DrawBackground(m, cam, sw, sh);
    rendering::MeshPass pass{m, stats_, fu};
    rendering::DrawOpaque(pass);
    rendering::DrawSky(m, stats_, cam);
    // The driver draws the opaque batches on its own threads from here, and
    // the interface's lists (text layout, glyphs) are built alongside; the
    // depth copy waits for them.
    glFlush();
    // Must stay after the flush, as that is what gives the driver work to do while the lists are
    // built on this thread.
    GatherUi();
    rendering::DrawBlended(pass, wantDepth, sw, sh);
    rendering::DrawParticles(m, stats_, *scene_, sv);
    glDisable(GL_BLEND);
    // MeshPass::Draw leaves the winding of its last batch, which may have been mirrored.
    glFrontFace(GL_CW);
    stats_.drawCalls += stats_.sceneDrawCalls + stats_.shadowDrawCalls + stats_.particleDrawCalls;
}

// Brings the scene target into the frame target in one or two steps. At the screen's size,
// multisampled scenes resolve straight into the frame. At another size, say 4 samples at 1600 x
// 900 for a 1920 x 1080 screen, they resolve into m.resolve first and a scaling blit follows.
// Single-sampled scenes need just the blit.
void Renderer::ResolveScene(const Camera& cam) {
    Impl& m = *impl_;
    const int W = Screen::width(), H = Screen::height();
    const int sw = cam.scaledPixelWidth(), sh = cam.scaledPixelHeight();
    const int samples = m.scene.samples;
    const bool needResolve = samples > 1 && (sw != W || sh != H);
    if (needResolve) m.resolve.Ensure(sw, sh, 0, true, 0);

    // Into the frame target (resolving and scaling as needed). From textures
    // the resolve is a draw of our own: the same average of the samples a
    // resolving blit gives, from a program the driver keeps compiled between
    // runs. From renderbuffers (ES) it is that blit, which ES allows only
    // between rectangles of one size.
    GLuint source = m.scene.fbo;
    if (samples > 1 && m.msaaStore == rendering::MultisampleStore::Renderbuffers) {
        const rendering::Target& into = needResolve ? m.resolve : m.frame;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m.scene.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, into.fbo);
        glBlitFramebuffer(0, 0, sw, sh, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = into.fbo;
    } else if (samples > 1) {
        const rendering::Target& into = needResolve ? m.resolve : m.frame;
        glBindFramebuffer(GL_FRAMEBUFFER, into.fbo);
        glViewport(0, 0, sw, sh);
        // The scene passes leave depth testing and culling on, and either could reject the
        // full-screen triangle.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glUseProgram(m.resolveProgram.id);
        glUniform1i(m.resolveSamples, samples);
        rendering::DrawFromSamples(m, m.resolveProgram, m.scene.color);
        source = into.fbo;
    }
    // Skipped when the resolve already wrote into the frame target, since a blit from a
    // framebuffer onto itself is undefined.
    if (source != m.frame.fbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.frame.fbo);
        glBlitFramebuffer(0, 0, sw, sh, 0, 0, W, H, GL_COLOR_BUFFER_BIT, (sw == W && sh == H) ? GL_NEAREST : GL_LINEAR);
    }
}

// Copies the frame target into out, drawing a frame first if there is none to reuse. Returns false
// only when setup had failed.
bool Renderer::ReadPixels(Texture& out) {
    if (!ok_) {
        Log::Error("Renderer: cannot read the frame: the renderer has no GL context");
        return false;
    }
    Impl& m = *impl_;
    // A finished frame is reused as long as it matches the screen's size. In on-demand mode
    // nothing else draws, so each read makes a new one.
    if (drawOnDemand_ || !m.frame.fbo || m.frame.width != Screen::width() || m.frame.height != Screen::height()) {
        DrawFrame();
    }
    const int W = m.frame.width, H = m.frame.height;
    out.Resize(W, H);
    const DriverAllocations driver;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.frame.fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels32().data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The window shows no alpha; neither does a screenshot.
    for (Color32& p : out.pixels32())
        p.a = 255;
    out.SetReadable(true);
    out.Apply();
    return true;
}

// Reads back what the GPU holds for a texture, which can differ from its CPU pixels if those
// changed after the last upload. It fails with a log message if there is no context, no upload or
// no way to attach the texture.
bool Renderer::ReadTexture(const Texture& texture, Texture& out) {
    const std::string what = texture.name().empty() ? std::string("a texture") : "the texture " + texture.name();
    if (!SDL_GL_GetCurrentContext()) {
        Log::Error("Renderer: cannot read " + what + ": no GL context is current");
        return false;
    }
    const DriverAllocations driver;
    // The name alone is not proof: glIsTexture also rejects one that has been deleted or that the
    // current context doesn't know.
    if (!texture.glName || !glIsTexture(texture.glName)) {
        Log::Error("Renderer: cannot read " + what + ": it was never sent to the GPU");
        return false;
    }
    // The GPU copy keeps the size of its last upload, whatever the CPU side says now.
    const int w = texture.uploadedWidth, h = texture.uploadedHeight;
    out.Resize(w, h);
    // An empty texture skips the read and succeeds with an empty result.
    if (w > 0 && h > 0 && !rendering::ReadTexturePixels(texture.glName, w, h, out.pixels32().data())) {
        Log::Error("Renderer: cannot read " + what + ": it cannot be attached to a framebuffer");
        return false;
    }
    out.SetReadable(true);
    out.Apply();
    return true;
}

// Goes through ReadPixels, so it may draw a frame. False means that either the read or the PNG
// write failed.
bool Renderer::SaveScreenshot(const std::string& file) {
    Texture shot;
    if (!ReadPixels(shot)) return false;
    return shot.SavePng(file);
}

} // namespace th
