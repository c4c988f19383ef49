// The frame's draw list: the scene's renderers, sorted by state (opaque) or
// far to near (blended) and grouped into instanced batches, culled against
// the camera, and their matrices sent where they changed.
//
// The list is kept between frames. It is sorted again only when a renderer
// is enabled or disabled, or one changes its mesh, materials, shadow flags or
// handedness; otherwise a frame walks the slots, recomputes the matrices of
// what moved, culls again what moved (or everything, when the camera moved)
// and re-sends only the buffer spans whose matrices changed.
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RendererInternal.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace th {

// The renderer's side of MeshRenderer: which slot of the draw list it has.
struct RendererSlots {
    static std::uint32_t Get(const MeshRenderer& r) { return r.drawSlot_; }
    static void Set(MeshRenderer& r, std::uint32_t slot) { r.drawSlot_ = slot; }
};

namespace rendering {
namespace {

using Impl = Renderer::Impl;

constexpr std::uint64_t kBlendedKey = std::uint64_t{1} << 63;
// Dirty positions closer than this are sent in one span with what lies between.
constexpr std::size_t kSpanGap = 16;

// Sort keys: opaque kinds first (by order, kind, material, mesh), then the
// blended ones (far to near, each frame).
std::uint64_t SortKey(const Material& mat) {
    if (mat.transparent()) return kBlendedKey;
    const std::uint64_t order = static_cast<std::uint64_t>(std::clamp(mat.renderOrder + 32768, 0, 65535));
    return (order << 40) | (static_cast<std::uint64_t>(mat.kind) << 32);
}

const Material* MaterialFor(const Impl& m, const MeshRenderer& r, int submesh) {
    const Material* mat = nullptr;
    if (!r.materials.empty()) mat = r.materials[std::min<std::size_t>(submesh, r.materials.size() - 1)].Get();
    return mat ? mat : m.defaultMaterial.get();
}

std::uint32_t DrawnSubmeshes(const Mesh* mesh) {
    if (!mesh || mesh->indices.empty() || mesh->positions.empty()) return 0;
    return static_cast<std::uint32_t>(mesh->submeshCount());
}

// The camera's view as the last frame saw it; what the matrices of
// billboards and the culling of everything depend on.
struct ViewChange {
    bool moved;   // view, projection or bend: cull everything again
    bool rotated; // billboards turn again
};

// Recomputes the slot's matrix when its transform moved (or, for a
// billboard, the camera turned). False when its handedness flipped, which
// moves it to another batch.
bool UpdateModel(Impl& m, DrawSlot& s, const SceneView& view, const ViewChange& change) {
    const MeshRenderer& r = *s.renderer;
    const Billboard* bb = r.billboard();
    const bool billboard = bb && bb->isActiveAndEnabled();
    const std::uint64_t version = r.transform().version();
    if (s.stamp != 0 && version == s.transformVersion && billboard == s.billboard && !(billboard && change.rotated))
        return true;
    glm::mat4 model = r.transform().localToWorldMatrix();
    if (billboard) {
        glm::quat rot = view.camera->transform().rotation();
        if (bb->mode == Billboard::Mode::Vertical) {
            const glm::vec3 f{view.cameraForward.x, 0, view.cameraForward.z};
            rot = glm::length(f) > 1e-4f ? Math::LookRotation(glm::normalize(f)) : glm::quat(1, 0, 0, 0);
        }
        model = glm::translate(glm::mat4(1.0f), r.transform().position()) * glm::mat4_cast(rot) *
                glm::scale(glm::mat4(1.0f), r.transform().lossyScale());
    }
    s.transformVersion = version;
    s.billboard = billboard;
    if (s.stamp == 0 || std::memcmp(&model, &s.model, sizeof model) != 0) {
        s.model = model;
        s.stamp = ++m.nextStamp;
        s.boundsChanged = true;
    }
    const bool mirrored = glm::determinant(glm::mat3(model)) < 0;
    if (mirrored == s.mirrored) return true;
    s.mirrored = mirrored;
    return false;
}

// Takes the renderer's mesh, flags and materials into the slot (a rebuild).
void TakeSignature(Impl& m, DrawSlot& s) {
    const MeshRenderer& r = *s.renderer;
    s.mesh = r.mesh.Get();
    s.meshRevision = s.mesh ? s.mesh->revision() : 0;
    s.castShadows = r.castShadows;
    s.receiveShadows = r.receiveShadows;
    s.firstMaterial = static_cast<std::uint32_t>(m.slotMaterials.size());
    s.materialCount = DrawnSubmeshes(s.mesh);
    for (std::uint32_t k = 0; k < s.materialCount; ++k) {
        const Material* mat = MaterialFor(m, r, static_cast<int>(k));
        m.slotMaterials.push_back({mat, SortKey(*mat)});
    }
    s.boundsChanged = true;
}

// True when the renderer still draws what its slot says (a new mesh revision
// with the same submeshes only needs culling again).
bool SignatureHolds(Impl& m, DrawSlot& s) {
    const MeshRenderer& r = *s.renderer;
    const Mesh* mesh = r.mesh.Get();
    if (mesh != s.mesh || r.castShadows != s.castShadows || r.receiveShadows != s.receiveShadows) return false;
    if (mesh && mesh->revision() != s.meshRevision) {
        if (DrawnSubmeshes(mesh) != s.materialCount) return false;
        s.meshRevision = mesh->revision();
        s.boundsChanged = true;
    }
    for (std::uint32_t k = 0; k < s.materialCount; ++k) {
        const Material* mat = MaterialFor(m, r, static_cast<int>(k));
        const SlotMaterial& held = m.slotMaterials[s.firstMaterial + k];
        if (mat != held.material || SortKey(*mat) != held.key) return false;
    }
    return true;
}

bool SameBatch(const Batch& b, const DrawEntry& e, const DrawSlot& s) {
    return b.material == e.material && b.mesh == e.mesh && b.submesh == e.submesh && b.castShadows == e.castShadows &&
           b.receiveShadows == s.receiveShadows && b.mirrored == s.mirrored;
}

// The slots of the scene's enabled renderers (what each knew of its matrix is
// kept), their entries sorted, and the opaque batches over them.
void Rebuild(Impl& m, const Scene& scene, const SceneView& view, const ViewChange& change) {
    m.previousSlots.swap(m.slots);
    m.slots.clear();
    m.slotMaterials.clear();
    m.entries.clear();
    for (MeshRenderer* r : MeshRenderer::Enabled()) {
        if (&r->scene() != &scene) continue;
        const auto index = static_cast<std::uint32_t>(m.slots.size());
        const std::uint32_t before = RendererSlots::Get(*r);
        if (before < m.previousSlots.size() && m.previousSlots[before].renderer == r) {
            m.slots.push_back(m.previousSlots[before]);
        } else {
            DrawSlot fresh{};
            fresh.renderer = r;
            m.slots.push_back(fresh);
        }
        RendererSlots::Set(*r, index);
        DrawSlot& s = m.slots.back();
        TakeSignature(m, s);
        UpdateModel(m, s, view, change);
        for (std::uint32_t k = 0; k < s.materialCount; ++k) {
            const SlotMaterial& sm = m.slotMaterials[s.firstMaterial + k];
            m.entries.push_back({sm.key, sm.material, s.mesh, index, static_cast<int>(k),
                                 r->castShadows && !sm.material->transparent()});
        }
    }
    std::sort(m.entries.begin(), m.entries.end(), [&](const DrawEntry& x, const DrawEntry& y) {
        if (x.sortKey != y.sortKey) return x.sortKey < y.sortKey;
        if (x.material != y.material) return std::less<const Material*>()(x.material, y.material);
        if (x.mesh != y.mesh) return std::less<const Mesh*>()(x.mesh, y.mesh);
        if (x.submesh != y.submesh) return x.submesh < y.submesh;
        if (x.castShadows != y.castShadows) return x.castShadows < y.castShadows;
        const DrawSlot& a = m.slots[x.slot];
        const DrawSlot& b = m.slots[y.slot];
        if (a.receiveShadows != b.receiveShadows) return a.receiveShadows < b.receiveShadows;
        if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
        return x.slot < y.slot;
    });

    m.opaqueBatches.clear();
    m.firstBlendedEntry = m.entries.size();
    for (std::uint32_t i = 0; i < m.entries.size(); ++i) {
        const DrawEntry& e = m.entries[i];
        if (e.sortKey & kBlendedKey) {
            m.firstBlendedEntry = i;
            break;
        }
        const DrawSlot& s = m.slots[e.slot];
        if (m.opaqueBatches.empty() || !SameBatch(m.opaqueBatches.back().batch, e, s)) {
            m.opaqueBatches.push_back(
                {{e.material, e.mesh, e.submesh, e.castShadows, s.receiveShadows, s.mirrored, i, 0}, i, 0});
        }
        ++m.opaqueBatches.back().entryCount;
    }
    m.blendedOrder.clear();
    for (auto i = static_cast<std::uint32_t>(m.firstBlendedEntry); i < m.entries.size(); ++i)
        m.blendedOrder.push_back(i);

    // Positions keep what the buffer holds; a larger buffer starts empty.
    const std::size_t n = m.entries.size();
    if (n > m.instanceCapacity) {
        m.instanceCapacity = std::max<std::size_t>(n * 2, 256);
        glBindBuffer(GL_ARRAY_BUFFER, m.instanceVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.instanceCapacity * sizeof(glm::mat4)), nullptr,
                     GL_DYNAMIC_DRAW);
        m.instanceStamps.assign(m.instanceCapacity, 0);
        m.instances.resize(m.instanceCapacity);
    }
}

// Culls the slot against the frustum: its bounding sphere, lowered by the
// bend at its distance (a bent object is tested where the bend puts it).
void Cull(DrawSlot& s, const SceneView& view, const glm::vec4 (&planes)[6]) {
    s.boundsChanged = false;
    s.visible = false;
    if (s.materialCount == 0) return;
    const glm::mat4& model = s.model;
    const Bounds& bb = s.mesh->bounds();
    glm::vec3 center = glm::vec3(model * glm::vec4(bb.center(), 1.0f));
    const float scale = std::max(
        {glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])), glm::length(glm::vec3(model[2]))});
    float radius = glm::length(bb.extents()) * scale;
    const glm::vec3 camPos = view.cameraPos;
    if (view.bend.x != 0) {
        const float d = std::max(0.0f, glm::length(glm::vec2(center.x - camPos.x, center.z - camPos.z)) - radius);
        const float k = std::max(0.0f, d - view.bend.y);
        const float drop = view.bend.x * k * k;
        center.y -= drop * 0.5f;
        radius += std::abs(drop) * 0.5f;
    }
    for (const auto& p : planes) {
        if (glm::dot(glm::vec3(p), center) + p.w < -radius) return;
    }
    s.visible = true;
    s.distance = glm::dot(center - camPos, view.cameraForward);
}

// The positions to send, gathered in order and sent in spans.
struct Sender {
    Impl& m;
    RenderStats& stats;
    std::size_t lo = 0, hi = 0; // pending [lo, hi)
    bool bound = false;

    void Put(std::size_t p, const DrawSlot& s) {
        if (m.instanceStamps[p] == s.stamp) return;
        m.instances[p] = s.model;
        m.instanceStamps[p] = s.stamp;
        if (lo == hi) {
            lo = p;
        } else if (p > hi + kSpanGap) {
            Flush();
            lo = p;
        }
        hi = p + 1;
    }
    void Flush() {
        if (lo == hi) return;
        if (!bound) {
            glBindBuffer(GL_ARRAY_BUFFER, m.instanceVbo);
            bound = true;
        }
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(lo * sizeof(glm::mat4)),
                        static_cast<GLsizeiptr>((hi - lo) * sizeof(glm::mat4)), m.instances.data() + lo);
        ++stats.instanceUploads;
        stats.instancesSent += static_cast<int>(hi - lo);
        lo = hi = 0;
    }
};

} // namespace

void BuildDrawList(Renderer::Impl& m, RenderStats& stats, const Scene& scene, const SceneView& view) {
    const glm::quat camRot = view.camera->transform().rotation();
    ViewChange change{true, true};
    if (m.haveView) {
        change.moved = std::memcmp(&m.lastViewProj, &view.viewProj, sizeof view.viewProj) != 0 ||
                       m.lastBend != view.bend || m.lastCameraPos != view.cameraPos;
        change.rotated = m.lastCameraRotation != camRot;
    }
    m.haveView = true;
    m.lastViewProj = view.viewProj;
    m.lastBend = view.bend;
    m.lastCameraPos = view.cameraPos;
    m.lastCameraRotation = camRot;

    // What changed since the last frame; a new set, mesh or material sorts again.
    bool rebuild = m.listGeneration != MeshRenderer::EnabledGeneration();
    for (std::size_t i = 0; i < m.slots.size() && !rebuild; ++i) {
        DrawSlot& s = m.slots[i];
        rebuild = !SignatureHolds(m, s) || !UpdateModel(m, s, view, change);
    }
    if (rebuild) {
        // The rest of the slots get their matrices in the rebuild.
        Rebuild(m, scene, view, change);
        m.listGeneration = MeshRenderer::EnabledGeneration();
        ++stats.drawListSorts;
    }

    // Frustum planes for culling.
    glm::vec4 planes[6];
    {
        const glm::mat4 t = glm::transpose(view.viewProj);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        for (auto& p : planes)
            p /= glm::length(glm::vec3(p));
    }
    for (DrawSlot& s : m.slots) {
        if (change.moved || s.boundsChanged) Cull(s, view, planes);
        if (!s.visible) continue;
        Gpu::MeshBuffers(m, *s.mesh, stats);
        ++stats.renderersDrawn;
    }

    // Opaque batches: each one's visible instances at the front of its positions.
    m.batches.clear();
    m.anyCaster = false;
    Sender send{m, stats};
    for (const Impl::ListBatch& lb : m.opaqueBatches) {
        std::size_t p = lb.firstEntry;
        for (std::uint32_t i = lb.firstEntry; i < lb.firstEntry + lb.entryCount; ++i) {
            const DrawSlot& s = m.slots[m.entries[i].slot];
            if (s.visible) send.Put(p++, s);
        }
        if (p == lb.firstEntry) continue;
        Batch b = lb.batch;
        b.instanceCount = static_cast<std::uint32_t>(p - lb.firstEntry);
        m.batches.push_back(b);
        m.anyCaster = m.anyCaster || b.castShadows;
    }
    m.firstBlended = m.batches.size();

    // Blended: far to near. The order is the last frame's, so a still view
    // keeps it; the insertion sort is stable (equal distances keep the state order).
    bool reordered = false;
    auto farther = [&](std::uint32_t a, std::uint32_t b) {
        return m.slots[m.entries[a].slot].distance > m.slots[m.entries[b].slot].distance;
    };
    for (std::size_t i = 1; i < m.blendedOrder.size(); ++i) {
        const std::uint32_t e = m.blendedOrder[i];
        std::size_t j = i;
        while (j > 0 && farther(e, m.blendedOrder[j - 1])) {
            m.blendedOrder[j] = m.blendedOrder[j - 1];
            --j;
        }
        if (j != i) reordered = true;
        m.blendedOrder[j] = e;
    }
    if (reordered) ++stats.blendedReorders;
    std::size_t p = m.firstBlendedEntry;
    for (std::uint32_t i : m.blendedOrder) {
        const DrawEntry& e = m.entries[i];
        const DrawSlot& s = m.slots[e.slot];
        if (!s.visible) continue;
        if (m.batches.size() == m.firstBlended || !SameBatch(m.batches.back(), e, s)) {
            m.batches.push_back({e.material, e.mesh, e.submesh, e.castShadows, s.receiveShadows, s.mirrored,
                                 static_cast<std::uint32_t>(p), 0});
        }
        ++m.batches.back().instanceCount;
        send.Put(p++, s);
    }
    send.Flush();
}

} // namespace rendering
} // namespace th
