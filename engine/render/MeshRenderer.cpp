/*
 * Keeps the list of enabled mesh renderers, gives a renderer its own materials and mesh, and
 * computes its world bounds. Each listed renderer remembers its place, which makes removal
 * constant time, and a counter moves with each change to the list. A renderer and the Billboard on
 * its object are linked from both sides' OnEnable, so either may be enabled first.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace th {
namespace {
std::vector<MeshRenderer*>& EnabledRenderers() {
    static std::vector<MeshRenderer*> list;
    return list;
}
std::uint64_t g_enabledGeneration = 1;
} // namespace

TH_REGISTER_TYPE(MeshRenderer, void)
TH_REGISTER_TYPE(Billboard, void)

void MeshRenderer::Reflect(Fields<MeshRenderer>& f) {
    f.Field("mesh", &MeshRenderer::mesh)
        .Field("materials", &MeshRenderer::materials)
        .Field("castShadows", &MeshRenderer::castShadows)
        .Field("receiveShadows", &MeshRenderer::receiveShadows);
}

const std::vector<MeshRenderer*>& MeshRenderer::Enabled() {
    return EnabledRenderers();
}

std::uint64_t MeshRenderer::EnabledGeneration() {
    return g_enabledGeneration;
}

void MeshRenderer::OnEnable() {
    auto& list = EnabledRenderers();
    if (enabledIndex_ == kNone) {
        enabledIndex_ = static_cast<std::uint32_t>(list.size());
        list.push_back(this);
        ++g_enabledGeneration;
    }
    Billboard* b = GetComponent<Billboard>();
    billboard_ = b && b->isActiveAndEnabled() ? b : nullptr;
}

void MeshRenderer::OnDisable() {
    auto& list = EnabledRenderers();
    if (enabledIndex_ == kNone) return;
    MeshRenderer* last = list.back();
    // Disabling A in [A, B, C] gives [C, B], with C's index now 0. If this renderer is itself the
    // last, these lines write it onto itself, so its index may be reset only afterwards.
    list[enabledIndex_] = last;
    last->enabledIndex_ = enabledIndex_;
    list.pop_back();
    enabledIndex_ = kNone;
    ++g_enabledGeneration;
}

Material* MeshRenderer::InstanceMaterial(int index) {
    if (index < 0 || index >= static_cast<int>(materials.size())) return nullptr;
    Material* current = materials[index].Get();
    if (!current) return nullptr;
    // A slot already holding one of this renderer's copies is returned as it is. Two slots naming
    // the same shared material still get separate copies.
    for (const auto& inst : instances_) {
        if (inst.get() == current) return current;
    }
    instances_.push_back(current->Clone());
    materials[index] = instances_.back().get();
    return instances_.back().get();
}

Mesh* MeshRenderer::SetOwnedMesh(std::unique_ptr<Mesh> m) {
    // Destroys the mesh owned before, so pointers from an earlier call end here.
    ownedMesh_ = std::move(m);
    mesh = ownedMesh_.get();
    return ownedMesh_.get();
}

Bounds MeshRenderer::worldBounds() const {
    const Mesh* m = mesh.Get();
    if (!m) return {transform().position(), transform().position()};
    const glm::mat4& w = transform().localToWorldMatrix();
    const Bounds& b = m->bounds();
    Bounds out{glm::vec3(1e30f), glm::vec3(-1e30f)};
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: i = 5 (binary 101) takes max x, min y, max z. All eight
        // are needed because a rotation can make any of them the extreme one.
        const glm::vec3 corner{(i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z};
        const glm::vec3 p = glm::vec3(w * glm::vec4(corner, 1.0f));
        out.min = glm::min(out.min, p);
        out.max = glm::max(out.max, p);
    }
    return out;
}

void Billboard::Reflect(Fields<Billboard>& f) {
    f.Enum<Mode>({{"Full", Mode::Full}, {"Vertical", Mode::Vertical}}).Field("mode", &Billboard::mode);
}

void Billboard::OnEnable() {
    for (const auto& c : object().components()) {
        if (auto* r = dynamic_cast<MeshRenderer*>(c.get())) r->billboard_ = this;
    }
}

void Billboard::OnDisable() {
    for (const auto& c : object().components()) {
        // Clears the link only where it still points to this billboard.
        if (auto* r = dynamic_cast<MeshRenderer*>(c.get()); r && r->billboard_ == this) r->billboard_ = nullptr;
    }
}

} // namespace th
