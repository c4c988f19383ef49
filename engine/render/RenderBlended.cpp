// The camera pass's blended part: the camera's depth texture when it is
// asked for (water reads it for its shallows and foam), then the transparent
// and water batches far to near.
#include "engine/render/RendererInternal.h"

namespace th::rendering {

void DrawBlended(MeshPass& pass, bool wantDepth, int sw, int sh) {
    Renderer::Impl& m = pass.m;
    FrameUniforms& fu = pass.fu;
    // The camera's depth texture, for the blended passes' shaders.
    if (wantDepth) {
        // Made here (the first time) while the driver draws the opaque batches.
        m.depthCopy.Ensure(sw, sh, 0, false, 2);
        if (m.scene.samples > 1 && m.msaaStore == MultisampleStore::Textures) {
            // The first sample of each pixel, as a depth-resolving blit takes it.
            glBindFramebuffer(GL_FRAMEBUFFER, m.depthCopy.fbo);
            glDepthFunc(GL_ALWAYS);
            glDisable(GL_CULL_FACE);
            DrawFromSamples(m, m.depthResolveProgram, m.scene.depth);
            glDepthFunc(GL_LEQUAL);
            glEnable(GL_CULL_FACE);
        } else {
            // A copy, or from multisampled renderbuffers (ES) the driver's own
            // depth resolve: a depth of the pixel's samples.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, m.scene.fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.depthCopy.fbo);
            glBlitFramebuffer(0, 0, sw, sh, 0, 0, sw, sh, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, m.scene.fbo);
        m.depthValid = true;
        fu.hasDepth = true;
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, m.depthCopy.depth);
        glActiveTexture(GL_TEXTURE0);
        pass.current = nullptr; // frame uniforms again, now with the depth texture
    }

    // Blended, far to near.
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    for (std::size_t i = m.firstBlended; i < m.batches.size(); ++i) {
        const Batch& b = m.batches[i];
        if (b.material->kind == Material::Kind::Additive)
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        pass.Draw(b);
    }
}

} // namespace th::rendering
