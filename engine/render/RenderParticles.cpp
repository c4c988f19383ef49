// Particles: every system's live particles in one buffer, each system one
// instanced draw of camera-facing quads, far to near.
#include <algorithm>
#include <cstddef>

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/ParticleSystem.h"
#include "engine/render/RendererInternal.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace th::rendering {

// Gathers the live particles of this scene's systems into one array, uploads it once and draws a
// range of it per system. Only the blend factors are set here: whether blending and depth testing
// are on is inherited from the passes before.
void DrawParticles(Renderer::Impl& m, RenderStats& stats, const Scene& scene, const SceneView& v) {
    const glm::vec3 camPos = v.cameraPos;
    const glm::vec3 camFwd = v.cameraForward;
    // Particles.
    m.particleData.clear();
    m.particleRanges.clear();
    for (ParticleSystem* ps : ParticleSystem::Enabled()) {
        // The list of enabled systems is not limited to one scene, so those of other scenes are
        // dropped here along with inactive and empty ones.
        if (&ps->scene() != &scene || !ps->isActiveAndEnabled() || ps->particleCount() == 0) continue;
        const int first = static_cast<int>(m.particleData.size());
        // Room is made for the full particle count and then trimmed to what was written: from 100
        // entries, a system of 50 that writes 40 goes to 150 and back to 140. The pointer is taken
        // after the resize, which may move the array.
        m.particleData.resize(first + ps->particleCount());
        const int n = ps->BuildInstances(m.particleData.data() + first);
        m.particleData.resize(first + n);
        // The distance is measured along the view direction from the system's origin, not per
        // particle. For a camera at the origin looking along +z, a system at (3, 0, 10) has
        // distance 10.
        m.particleRanges.push_back({ps, first, n, glm::dot(ps->transform().position() - camPos, camFwd)});
    }
    if (!m.particleRanges.empty()) {
        // Blending depends on order, so the farthest system goes first. Sorting moves only the
        // ranges; each keeps its offset into the uploaded array.
        std::sort(m.particleRanges.begin(), m.particleRanges.end(),
                  [](const Renderer::Impl::ParticleRange& a, const Renderer::Impl::ParticleRange& b) {
                      return a.distance > b.distance;
                  });
        glBindBuffer(GL_ARRAY_BUFFER, m.particleVbo);
        const std::size_t bytes = m.particleData.size() * sizeof(ParticleSystem::Instance);
        if (m.particleData.size() > m.particleCapacity) {
            // Capacity counts instances: 100 reserve 512, and 300 reserve 600. The upload below
            // rewrites everything in use, so losing the old contents doesn't matter.
            m.particleCapacity = std::max<std::size_t>(m.particleData.size() * 2, 512);
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(m.particleCapacity * sizeof(ParticleSystem::Instance)), nullptr,
                         GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), m.particleData.data());
        ++stats.particleUploads;
        glUseProgram(m.particle.id);
        glUniformMatrix4fv(m.particleView, 1, GL_FALSE, glm::value_ptr(v.view));
        glUniformMatrix4fv(m.particleProj, 1, GL_FALSE, glm::value_ptr(v.proj));
        glUniform3fv(m.particleCameraPos, 1, glm::value_ptr(camPos));
        glUniform2fv(m.particleBend, 1, glm::value_ptr(v.bend));
        glDisable(GL_CULL_FACE);
        glBindVertexArray(m.particleVao);
        for (const auto& r : m.particleRanges) {
            const Material* mat = r.system->material.Get();
            // A system without a material is drawn white, alpha blended and untextured.
            const Color c = mat ? mat->color : Color::White();
            const bool additive = mat && mat->kind == Material::Kind::Additive;
            // Additive particles add their colour scaled by alpha and leave the target's alpha as
            // it was; the others blend over it and build up coverage.
            if (additive)
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            else
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glUniform4f(m.particleColor, c.r, c.g, c.b, c.a);
            const Texture* tex = mat ? mat->texture.Get() : nullptr;
            glUniform1f(m.particleHasTexture, tex ? 1.0f : 0.0f);
            glBindTexture(GL_TEXTURE_2D, Gpu::Texture(m, tex, stats));
            // The range's start goes into the attribute pointers as a byte offset, since the draw
            // call can't take a first instance. The pointers refer to the buffer bound to
            // GL_ARRAY_BUFFER, which is still particleVbo because the texture lookup binds no
            // buffers.
            const std::size_t base = static_cast<std::size_t>(r.first) * sizeof(ParticleSystem::Instance);
            glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleSystem::Instance),
                                  reinterpret_cast<void*>(base + offsetof(ParticleSystem::Instance, position)));
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ParticleSystem::Instance),
                                  reinterpret_cast<void*>(base + offsetof(ParticleSystem::Instance, color)));
            // Four vertices per instance, with both attributes advancing per instance, so the
            // quad's corners come from no buffer.
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, r.count);
            ++stats.particleDrawCalls;
        }
    }
    // Outside the condition on purpose: depth writes come back on even in a frame without
    // particles.
    glDepthMask(GL_TRUE);
}

} // namespace th::rendering
