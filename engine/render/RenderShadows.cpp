// The sun's part of the frame: its light for the mesh programs, and the
// shadow map drawn from it around what the camera looks at.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Light.h"
#include "engine/render/RendererInternal.h"

namespace th::rendering {

// Fills the light's share of fu and, when shadows apply, draws the depth map and sets
// shadowMatrix, shadowTexel and shadowOn. Without shadows shadowOn keeps the caller's value. It
// reads the batches and anyCaster, so the draw list has to be built first.
void DrawShadows(Renderer::Impl& m, RenderStats& stats, const Light* light, const SceneView& view, FrameUniforms& fu) {
    const glm::vec3 camPos = view.cameraPos;
    const glm::vec3 camFwd = view.cameraForward;
    fu.shadowMatrix = glm::mat4(1.0f);
    if (light) {
        fu.lightDir = light->direction();
        fu.lightColor = ToVec3(light->color) * light->intensity;
        fu.ambientSky = ToVec3(light->ambientSkyColor) * light->ambientIntensity;
        fu.ambientGround = ToVec3(light->ambientGroundColor) * light->ambientIntensity;
        fu.shadowStrength = std::clamp(light->shadowStrength, 0.0f, 1.0f);
        fu.shadowBias = light->shadowBias;
    } else {
        // With no light in the scene the directional part is black and the ambient part full
        // white.
        fu.lightDir = {0, -1, 0};
        fu.lightColor = glm::vec3(0);
        fu.ambientSky = fu.ambientGround = glm::vec3(1);
    }

    // Shadow map around what the camera looks at.
    const bool shadows = light && light->shadows && fu.shadowStrength > 0 && m.anyCaster;
    // Without shadows a 16 x 16 map is kept, so that the mesh programs' shadow sampler still has a
    // depth texture to bind. A requested 8192 becomes 4096.
    const int shadowRes = shadows ? std::clamp(light->shadowResolution, 256, 4096) : 16;
    if (m.shadowMap.width != shadowRes) {
        m.shadowMap.Ensure(shadowRes, shadowRes, 0, false, 2);
        // Ensure sets nearest filtering, so this follows each rebuild. With the comparison mode
        // on, linear filtering blends the results of neighbouring depth tests, which softens the
        // edge.
        glBindTexture(GL_TEXTURE_2D, m.shadowMap.depth);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    if (shadows) {
        const float span = std::max(light->shadowDistance, 1.0f);
        glm::vec3 focus = camPos + camFwd * (span * 0.5f);
        // Looking downwards, the map is centred where the view ray meets the plane y = 0, but no
        // farther than span. From height 10 with camFwd.y at -0.5 that is 20 units along the ray.
        // The -0.05 threshold keeps near-level views from dividing by almost nothing.
        if (camFwd.y < -0.05f) focus = camPos + camFwd * std::min(-camPos.y / camFwd.y, span);
        const glm::vec3 L = fu.lightDir;
        // lookAt needs an up vector that is not parallel to the view direction, so a nearly
        // vertical light uses z.
        const glm::vec3 up = std::abs(L.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        const float back = 100.0f;
        const glm::mat4 lightView = glm::lookAtLH(focus - L * back, focus, up);
        const float half = span * 0.5f;
        glm::mat4 lightProj = glm::orthoLH_NO(-half, half, -half, half, 0.5f, back * 2.0f);
        // Snap to whole texels so edges do not crawl as the camera moves.
        glm::vec4 origin = lightProj * lightView * glm::vec4(0, 0, 0, 1);
        // Clip space is 2 wide, so half the resolution converts it to texels. At 2048, an origin.x
        // of 0.30005 lies at texel 307.2512; it snaps to 307, and the projection moves by -0.2512
        // / 1024.
        const float texels = shadowRes * 0.5f;
        const glm::vec2 o{origin.x * texels, origin.y * texels};
        const glm::vec2 snapped = glm::round(o);
        lightProj[3][0] += (snapped.x - o.x) / texels;
        lightProj[3][1] += (snapped.y - o.y) / texels;
        const glm::mat4 lightViewProj = lightProj * lightView;
        // Maps clip coordinates from -1..1 to the 0..1 range used for texture lookups and stored
        // depth.
        const glm::mat4 bias =
            glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
        fu.shadowMatrix = bias * lightViewProj;
        fu.shadowOn = true;
        fu.shadowTexel = glm::vec2(std::max(light->shadowSoftness, 0.0f) / shadowRes);

        glBindFramebuffer(GL_FRAMEBUFFER, m.shadowMap.fbo);
        glViewport(0, 0, shadowRes, shadowRes);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Both sides cast, which also spares this loop from switching the winding for mirrored
        // batches.
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depth away from the light, more on steep slopes, so that lit surfaces
        // don't shadow themselves. It has to be turned off after the loop, or the camera's passes
        // would be shifted too.
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(m.shadow.id);
        glUniformMatrix4fv(m.shadowLightViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
        glUniform3fv(m.shadowCameraPos, 1, glm::value_ptr(camPos));
        glUniform2fv(m.shadowBend, 1, glm::value_ptr(view.bend));
        for (std::size_t i = 0; i < m.firstBlended; ++i) {
            const Batch& b = m.batches[i];
            if (!b.castShadows) continue;
            DrawInstanced(b, m.instanceVbo);
            ++stats.shadowDrawCalls;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
}

} // namespace th::rendering
