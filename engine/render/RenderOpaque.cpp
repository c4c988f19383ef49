// The camera pass's start: the clear, the opaque batches in state order,
// then the sky gradient behind them.
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/RendererInternal.h"

namespace th::rendering {
namespace {

// Particle and additive materials on a mesh use the unlit program, and kinds not listed here fall
// back to lit. The result refers to a program inside m, which lets MeshPass::Draw detect a change
// by comparing addresses.
const MeshProgram& ProgramFor(const Renderer::Impl& m, Material::Kind k) {
    switch (k) {
    case Material::Kind::Unlit:
    case Material::Kind::Particle:
    case Material::Kind::Additive:
        return m.unlit;
    case Material::Kind::Transparent:
        return m.transparent;
    case Material::Kind::Water:
        return m.water;
    default:
        return m.lit;
    }
}

} // namespace

// Draws one batch, switching program and resending the frame uniforms only when the batch needs
// another program than the last. Batches sorted by material kind therefore cost few switches.
// Texture unit 0 must be active, since the material's texture is bound to the active unit.
void MeshPass::Draw(const Batch& b) {
    const MeshProgram& p = ProgramFor(m, b.material->kind);
    if (&p != current) {
        current = &p;
        glUseProgram(p.id);
        SetFrameUniforms(p, fu);
    }
    const Material& mat = *b.material;
    glUniform4f(p.color, mat.color.r, mat.color.g, mat.color.b, mat.color.a);
    glUniform1f(p.emission, mat.emission);
    glUniform4f(p.deepColor, mat.deepColor.r, mat.deepColor.g, mat.deepColor.b, mat.deepColor.a);
    glUniform1f(p.foamWidth, mat.foamWidth);
    // Set for each batch, because the value stays in the program and would otherwise carry over
    // from the batch before.
    glUniform1f(p.shadowOn, fu.shadowOn && b.receiveShadows ? 1.0f : 0.0f);
    glBindTexture(GL_TEXTURE_2D, Gpu::Texture(m, mat.texture.Get(), stats));
    // Front faces are clockwise here. A mirroring transform reverses the winding, so without the
    // switch back-face culling would remove the visible side.
    glFrontFace(b.mirrored ? GL_CCW : GL_CW);
    DrawInstanced(b, m.instanceVbo);
    ++stats.sceneDrawCalls;
}

void DrawBackground(Renderer::Impl& m, const Camera& cam, int sw, int sh) {
    glBindFramebuffer(GL_FRAMEBUFFER, m.scene.fbo);
    glViewport(0, 0, sw, sh);
    const Color bg = cam.backgroundColor;
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    // glClear obeys the depth mask; with writes off the old depth would survive the clear.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void DrawSky(Renderer::Impl& m, RenderStats& stats, const Camera& cam) {
    if (cam.clearMode != Camera::ClearMode::Gradient) return;
    // At the far plane behind what the opaque pass drew: only the samples it
    // left empty are shaded, and they get the colour they would have had
    // with the sky drawn first.
    glEnable(GL_DEPTH_TEST);
    // The cleared depth is 1.0, the same as the far plane, so a strict GL_LESS would reject the
    // sky everywhere.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(m.sky.id);
    glUniform4f(m.skyBottom, cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, 1);
    glUniform4f(m.skyTop, cam.backgroundTopColor.r, cam.backgroundTopColor.g, cam.backgroundTopColor.b, 1);
    glBindVertexArray(m.emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
}

void DrawOpaque(MeshPass& pass) {
    Renderer::Impl& m = pass.m;
    // The shadow map stays on unit 1 for the pass. Unit 0 must be active again before the first
    // batch, or material textures would replace it.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m.shadowMap.depth);
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    for (std::size_t i = 0; i < m.firstBlended; ++i)
        pass.Draw(m.batches[i]);
}

} // namespace th::rendering
