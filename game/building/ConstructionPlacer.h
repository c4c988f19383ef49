#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "game/building/BuilderController.h"
#include "game/core/QLBehaviour.h"

namespace th {

class AConstruction;
class Collider;
class SceneObject;

// Holds the object being placed in builder mode (a ghost of a new building,
// or a building or site picked up again). The held object rides as a child of
// the placer's object; the builder controller moves and turns that object.
// Every frame the placer tests the held object's footprint and tints it valid
// or invalid.
class ConstructionPlacer : public QLBehaviour {
public:
    // The footprint test's buffer.
    static constexpr int kMaxHits = 4;

    // The layers whose colliders block a placement.
    LayerMask mask = LayerMask::Nothing();

    // The held object, or null.
    AConstruction* construction() const;
    // Whether the last footprint test found the footprint free.
    bool valid() const { return _valid; }

    // Takes `cObject`: enables the placer and carries the object.
    void SetObject(AConstruction* cObject);
    // Validates the held object's placement; a blocked one is cancelled.
    void Place(BuilderController::Mode mode);
    // Abandons the placement: a picked-up object goes back where it was, a
    // ghost shrinks away.
    void Cancel(BuilderController::Mode mode);
    // Forgets the held object without touching it.
    void Reset();

    // The footprint test (run every frame while holding); returns the number
    // of blocking colliders found, the held object's own ones not counted.
    int TestFootprint();

    static void Reflect(Fields<ConstructionPlacer>& f);

protected:
    void Update() override;

private:
    void SetMaterial(Material* mat);

    Ref<Material> _validMaterial;
    Ref<Material> _invalidMaterial;
    std::array<Collider*, kMaxHits> _results{};
    std::vector<Ref<Material>> _baseMaterials;
    Ref<AConstruction> _construction;
    Ref<SceneObject> _prevParent;
    bool _valid = true;
    glm::vec3 _basePosition{0};
    glm::quat _baseRotation{1, 0, 0, 0};
    bool _isTrigger = false;
    std::vector<Ref<Material>> _tint; // reused by SetMaterial
};

} // namespace th
