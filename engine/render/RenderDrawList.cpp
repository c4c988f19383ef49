// The frame's draw list: the scene's renderers culled against the camera,
// sorted by state (opaque) or far to near (blended), grouped into instanced
// batches, and their matrices sent when they changed.
#include <algorithm>
#include <cstring>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RendererInternal.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace th::rendering {
namespace {

// Sort keys: opaque kinds first (by order, kind, material, mesh), then the
// blended ones far to near.
std::uint64_t OpaqueKey(const Material& mat) {
    const std::uint64_t order = static_cast<std::uint64_t>(std::clamp(mat.renderOrder + 32768, 0, 65535));
    return (order << 40) | (static_cast<std::uint64_t>(mat.kind) << 32);
}

bool SameBatch(const Batch& b, const DrawItem& it) {
    return b.material == it.material && b.mesh == it.mesh && b.submesh == it.submesh &&
           b.castShadows == it.castShadows && b.receiveShadows == it.receiveShadows && b.mirrored == it.mirrored;
}

} // namespace

void BuildDrawList(Renderer::Impl& m, RenderStats& stats, const Scene& scene, const SceneView& view) {
    const glm::vec3 camPos = view.cameraPos;
    const glm::vec3 camFwd = view.cameraForward;
    const glm::mat4& viewProj = view.viewProj;
    const glm::quat camRot = view.camera->transform().rotation();

    // Frustum planes for culling (a bent object is tested where the bend puts it).
    glm::vec4 planes[6];
    {
        const glm::mat4 t = glm::transpose(viewProj);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        for (auto& p : planes)
            p /= glm::length(glm::vec3(p));
    }
    const float bendScale = view.bend.x;
    const float bendOffset = view.bend.y;

    // Gather.
    m.items.clear();
    for (MeshRenderer* r : MeshRenderer::Enabled()) {
        if (&r->scene() != &scene || !r->isActiveAndEnabled()) continue;
        const Mesh* mesh = r->mesh.Get();
        if (!mesh || mesh->indices.empty() || mesh->positions.empty()) continue;
        glm::mat4 model = r->transform().localToWorldMatrix();
        if (const Billboard* b = r->billboard(); b && b->isActiveAndEnabled()) {
            glm::quat rot = camRot;
            if (b->mode == Billboard::Mode::Vertical) {
                glm::vec3 f{camFwd.x, 0, camFwd.z};
                rot = glm::length(f) > 1e-4f ? Math::LookRotation(glm::normalize(f)) : glm::quat(1, 0, 0, 0);
            }
            model = glm::translate(glm::mat4(1.0f), r->transform().position()) * glm::mat4_cast(rot) *
                    glm::scale(glm::mat4(1.0f), r->transform().lossyScale());
        }
        // Bounding sphere, lowered by the bend at its distance.
        const Bounds& bb = mesh->bounds();
        glm::vec3 center = glm::vec3(model * glm::vec4(bb.center(), 1.0f));
        const float scale = std::max(
            {glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])), glm::length(glm::vec3(model[2]))});
        float radius = glm::length(bb.extents()) * scale;
        if (bendScale != 0) {
            const float d = std::max(0.0f, glm::length(glm::vec2(center.x - camPos.x, center.z - camPos.z)) - radius);
            const float k = std::max(0.0f, d - bendOffset);
            const float drop = bendScale * k * k;
            center.y -= drop * 0.5f;
            radius += std::abs(drop) * 0.5f;
        }
        bool visible = true;
        for (const auto& p : planes) {
            if (glm::dot(glm::vec3(p), center) + p.w < -radius) {
                visible = false;
                break;
            }
        }
        if (!visible) continue;
        Gpu::MeshBuffers(m, *mesh, stats);
        ++stats.renderersDrawn;
        const bool mirrored = glm::determinant(glm::mat3(model)) < 0;
        const float distance = glm::dot(center - camPos, camFwd);
        const int subCount = mesh->submeshCount();
        for (int s = 0; s < subCount; ++s) {
            const Material* mat = nullptr;
            if (!r->materials.empty()) mat = r->materials[std::min<std::size_t>(s, r->materials.size() - 1)].Get();
            if (!mat) mat = m.defaultMaterial.get();
            DrawItem it;
            it.sortKey = mat->transparent() ? (std::uint64_t{1} << 63) : OpaqueKey(*mat);
            it.material = mat;
            it.mesh = mesh;
            it.submesh = s;
            it.castShadows = r->castShadows && !mat->transparent();
            it.receiveShadows = r->receiveShadows;
            it.mirrored = mirrored;
            it.distance = distance;
            it.model = model;
            m.items.push_back(it);
        }
    }

    // Sort: opaque by state, blended far to near; then group runs into batches.
    m.order.resize(m.items.size());
    for (std::uint32_t i = 0; i < m.order.size(); ++i)
        m.order[i] = i;
    std::sort(m.order.begin(), m.order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const DrawItem& x = m.items[a];
        const DrawItem& y = m.items[b];
        if (x.sortKey != y.sortKey) return x.sortKey < y.sortKey;
        const bool blended = x.sortKey >> 63;
        if (blended && x.distance != y.distance) return x.distance > y.distance;
        if (x.material != y.material) return std::less<const Material*>()(x.material, y.material);
        if (x.mesh != y.mesh) return std::less<const Mesh*>()(x.mesh, y.mesh);
        if (x.submesh != y.submesh) return x.submesh < y.submesh;
        if (x.castShadows != y.castShadows) return x.castShadows < y.castShadows;
        if (x.receiveShadows != y.receiveShadows) return x.receiveShadows < y.receiveShadows;
        if (x.mirrored != y.mirrored) return x.mirrored < y.mirrored;
        return a < b;
    });
    m.batches.clear();
    m.instances.clear();
    std::size_t firstBlended = 0;
    bool anyCaster = false;
    for (std::uint32_t idx : m.order) {
        const DrawItem& it = m.items[idx];
        const bool blended = it.material->transparent();
        if (m.batches.empty() || !SameBatch(m.batches.back(), it) ||
            m.batches.back().material->transparent() != blended) {
            if (!blended) firstBlended = m.batches.size() + 1;
            m.batches.push_back({it.material, it.mesh, it.submesh, it.castShadows, it.receiveShadows, it.mirrored,
                                 static_cast<std::uint32_t>(m.instances.size()), 0});
        }
        m.batches.back().instanceCount++;
        m.instances.push_back(it.model);
        anyCaster = anyCaster || it.castShadows;
    }

    // Instance matrices go up only when they differ from what the GPU holds.
    if (!m.instances.empty() &&
        (m.instances.size() != m.uploadedInstances.size() ||
         std::memcmp(m.instances.data(), m.uploadedInstances.data(), m.instances.size() * sizeof(glm::mat4)) != 0)) {
        glBindBuffer(GL_ARRAY_BUFFER, m.instanceVbo);
        const std::size_t bytes = m.instances.size() * sizeof(glm::mat4);
        if (m.instances.size() > m.instanceCapacity) {
            m.instanceCapacity = std::max<std::size_t>(m.instances.size() * 2, 256);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.instanceCapacity * sizeof(glm::mat4)), nullptr,
                         GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), m.instances.data());
        m.uploadedInstances.assign(m.instances.begin(), m.instances.end());
        ++stats.instanceUploads;
    }

    m.firstBlended = firstBlended;
    m.anyCaster = anyCaster;
}

} // namespace th::rendering
