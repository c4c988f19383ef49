#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/data/Reflect.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace th {

class Billboard;

// Draws `mesh` with `materials` (material i draws submesh i; a mesh with more
// submeshes than materials reuses the last material). `materials` is a plain
// array: reading it, changing a copy and assigning it back is how a renderer
// is re-tinted, and the next frame draws the new array.
class MeshRenderer : public Component {
public:
    Ref<Mesh> mesh;
    std::vector<Ref<Material>> materials;
    bool castShadows = true;
    bool receiveShadows = true;

    static void Reflect(Fields<MeshRenderer>& f);

    Material* sharedMaterial() const { return materials.empty() ? nullptr : materials.front().Get(); }
    // A copy of slot `index` owned by this renderer, put into that slot; later
    // calls give the same copy while it is still there. nullptr for an empty slot.
    Material* InstanceMaterial(int index = 0);
    // Keeps `m` alive with this renderer and draws it (procedural shapes).
    Mesh* SetOwnedMesh(std::unique_ptr<Mesh> m);

    // The mesh's bounds moved by the object's transform (axis aligned).
    Bounds worldBounds() const;
    Billboard* billboard() const { return billboard_; }

    // Every enabled renderer of every scene. Enabling and disabling take
    // constant time, so the order is not that of enabling: a disabled
    // renderer's place goes to the last one.
    static const std::vector<MeshRenderer*>& Enabled();
    // Moves whenever a renderer is enabled or disabled (the renderer re-sorts
    // its draw list then).
    static std::uint64_t EnabledGeneration();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Billboard;
    friend struct RendererSlots;
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::uint32_t enabledIndex_ = kNone; // place in Enabled()
    std::uint32_t drawSlot_ = kNone;     // the renderer's own bookkeeping of this renderer
    std::unique_ptr<Mesh> ownedMesh_;
    std::vector<std::unique_ptr<Material>> instances_;
    Billboard* billboard_ = nullptr;
};

// Turns the object's renderers to face the main camera at draw time (the
// transform itself is left alone). Full: the mesh's -Z face looks at the
// camera plane; Vertical: turns about the world's up only.
class Billboard : public Component {
public:
    enum class Mode : std::uint8_t { Full, Vertical };
    Mode mode = Mode::Full;
    static void Reflect(Fields<Billboard>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace th
