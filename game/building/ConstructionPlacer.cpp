/*
 * Carries one object through a placement. SetObject saves its pose, parent, materials and trigger
 * flag, Update keeps the tint in step with the footprint test, and Place or Cancel ends the
 * placement and calls Reset. The mode decides the ending: in Create the held object is a ghost
 * that gives way to a construction site or shrinks away, in Selection it is an existing object
 * that gets its saved materials, trigger flag and parent back.
 */
#include "game/building/ConstructionPlacer.h"

#include <algorithm>
#include <span>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/tween/Tween.h"
#include "game/building/AConstruction.h"
#include "game/building/Builder.h"
#include "game/building/ConstructionSettings.h"
#include "game/building/ConstructionSite.h"
#include "game/player/Cam.h"
#include "game/services/QLManager.h"
#include "game/services/SoundManager.h"
#include "game/services/VibrationManager.h"

namespace th {

namespace {

// A dropped or restored object grows back from flat.
void GrowIn(Transform& t) {
    // Only the height is animated, from 0 to 1 in half a second; x and z are set to 1 at once, so
    // any other scale the object had is not kept. OutBack overshoots 1 before it settles.
    t.SetLocalScale({1, 0, 1});
    Tween::To(
        &t.object(), [&t] { return t.localScale().y; },
        [&t](float y) {
            glm::vec3 s = t.localScale();
            s.y = y;
            t.SetLocalScale(s);
        },
        1.0f, 0.5f)
        .SetEase(Ease::OutBack);
}

void Shake(float intensity) {
    if (QLBehaviour::CAM) QLBehaviour::CAM->Shake(intensity, 1, 0.15f);
}

} // namespace

void ConstructionPlacer::Reflect(Fields<ConstructionPlacer>& f) {
    f.Field("mask", &ConstructionPlacer::mask)
        .Field("_validMaterial", &ConstructionPlacer::_validMaterial)
        .Field("_invalidMaterial", &ConstructionPlacer::_invalidMaterial)
        .Field("_valid", &ConstructionPlacer::_valid)
        .Field("_isTrigger", &ConstructionPlacer::_isTrigger);
}

AConstruction* ConstructionPlacer::construction() const {
    return _construction.Get();
}

// The saved state describes a single object, so a held one has to be placed, cancelled or reset
// before the next is taken.
void ConstructionPlacer::SetObject(AConstruction* cObject) {
    if (!cObject) return;
    SetEnabled(true);
    _construction = cObject;
    Transform& ct = cObject->transform();
    _basePosition = ct.position();
    _baseRotation = ct.rotation();
    _baseMaterials.clear();
    // Copied before the SetMaterial call below replaces them; Place and Cancel put this list back
    // in Selection mode.
    if (MeshRenderer* r = cObject->mRenderer()) _baseMaterials = r->materials;
    Transform* parent = ct.parent();
    _prevParent = parent ? &parent->object() : nullptr;
    // The placer moves onto the object before the object becomes its child, so both share one pose
    // and the object follows the placer without an offset.
    transform().SetPositionAndRotation(_basePosition, _baseRotation);
    ct.SetParent(&transform(), true);
    // Assumed free until the first Update. This must agree with the valid material set below,
    // because Update changes the tint only when the flag changes.
    _valid = true;
    Collider* coll = cObject->coll();
    // As a trigger the carried object makes no physical contact; its own setting is kept for the
    // end of the placement.
    _isTrigger = coll && coll->isTrigger;
    if (coll) coll->isTrigger = true;
    SetMaterial(_validMaterial.Get());
}

int ConstructionPlacer::TestFootprint() {
    AConstruction* held = _construction.Get();
    if (!held) return 0;
    // The query takes half extents: an area of 4 by 2 by 6 is passed as 2, 1, 3. The identity
    // quaternion, w first, keeps the box aligned with the world axes.
    const glm::vec3 half = held->area.size() * 0.5f;
    const int count = Physics::OverlapBoxNonAlloc(transform().position(), half, std::span<Collider*>(_results),
                                                  glm::quat(1, 0, 0, 0), mask);
    // The held object's own colliders overlap its footprint by definition:
    // only the others block it.
    const Transform& own = held->transform();
    int blocking = 0;
    for (int i = 0; i < count; ++i)
        if (!_results[i]->transform().IsChildOf(own)) ++blocking;
    return blocking;
}

void ConstructionPlacer::Update() {
    if (!_construction) return;
    const bool free = TestFootprint() == 0;
    // The materials are touched only when the result flips, not on every frame.
    if (free == _valid) return;
    _valid = free;
    SetMaterial(free ? _validMaterial.Get() : _invalidMaterial.Get());
}

void ConstructionPlacer::SetMaterial(Material* mat) {
    AConstruction* held = _construction.Get();
    MeshRenderer* r = held ? held->mRenderer() : nullptr;
    if (!r) return;
    // Copying the renderer's list gives _tint the right length, so a renderer with three materials
    // gets three references to mat. _baseMaterials is not written here and keeps the originals
    // through every change of tint.
    _tint = r->materials;
    std::fill(_tint.begin(), _tint.end(), Ref<Material>(mat));
    r->materials = _tint;
}

void ConstructionPlacer::Place(BuilderController::Mode mode) {
    // Decided by the stored flag, without a new test. Cancel does its own Reset, so nothing below
    // may run after it.
    if (!_valid) {
        Cancel(mode);
        return;
    }
    if (QLMANAGER) {
        if (VibrationManager* v = QLMANAGER->vibrationManager()) v->LightImpact(0.03f, "");
        // Not spatial: the builder camera hangs far above the ground.
        if (SoundManager* sound = QLMANAGER->soundManager()) sound->PlayEffect("Place");
    }
    Shake(0.35f);
    AConstruction* held = _construction.Get();
    if (mode == BuilderController::Mode::Create && held) {
        SceneObject& ghost = held->object();
        // The ghost's object name is the key to its building type, so whoever creates the ghost
        // must have named it after that type.
        ConstructionSettings* settings = Builder::GetConstructionSettings(ghost.name());
        ConstructionSite* prefab = settings ? settings->csPrefab.Get() : nullptr;
        if (!prefab) {
            // Nothing to build it from: the ghost goes as if cancelled.
            Log::Error("ConstructionPlacer: no construction site for \"" + ghost.name() + "\"; the ghost is dropped");
            Cancel(mode);
            return;
        }
        Transform& gt = held->transform();
        Builder* builder = Builder::Instance();
        ConstructionSite* site =
            Instantiate(*prefab, gt.position(), gt.rotation(), builder ? &builder->object() : nullptr);
        if (site) {
            // ConstructionSite::Serialize stores the object name as the site template's name, so
            // the instance has to carry exactly the template's name.
            site->object().SetName(prefab->object().name());
            site->Init(settings);
            GrowIn(site->transform());
        }
        // Comes after the ghost's pose has been used for the site.
        Destroy(&ghost);
    } else if (mode == BuilderController::Mode::Selection && held) {
        Transform& t = held->transform();
        SceneObject* prev = _prevParent.Get();
        // The world pose is kept while the parent changes, so the object stays where it was
        // dropped. Without a previous parent it becomes a root.
        t.SetParent(prev ? &prev->transform() : nullptr, true);
        if (MeshRenderer* r = held->mRenderer()) r->materials = _baseMaterials;
        if (Collider* coll = held->coll()) coll->isTrigger = _isTrigger;
        GrowIn(t);
        Builder::Place(held);
    }
    // Has to come last: the steps above still read _construction and _prevParent.
    Reset();
}

void ConstructionPlacer::Cancel(BuilderController::Mode mode) {
    AConstruction* held = _construction.Get();
    if (mode == BuilderController::Mode::Selection && held) {
        Transform& t = held->transform();
        // The old pose is written while the object is still the placer's child; the change of
        // parent below keeps the world pose and so leaves it there.
        t.SetPositionAndRotation(_basePosition, _baseRotation);
        if (Collider* coll = held->coll()) coll->isTrigger = _isTrigger;
        SceneObject* prev = _prevParent.Get();
        t.SetParent(prev ? &prev->transform() : nullptr, true);
        if (MeshRenderer* r = held->mRenderer()) r->materials = _baseMaterials;
        Shake(0.5f);
        GrowIn(t);
    } else if (mode == BuilderController::Mode::Create && held) {
        // The ghost shrinks where it is, still riding on the placer.
        Ref<SceneObject> ghost = &held->object();
        // The callback runs after Reset has let go of the ghost, so it holds its own Ref and
        // checks that the object still exists.
        Tween::Scale(held->transform(), 0.0f, 0.15f).SetEase(Ease::InBack).OnComplete([ghost] {
            if (SceneObject* o = ghost.Get()) Destroy(o);
        });
    }
    Reset();
}

// Clears the references and stops the per-frame test. The saved pose, materials and trigger flag
// stay until the next SetObject overwrites them.
void ConstructionPlacer::Reset() {
    _construction = nullptr;
    SetEnabled(false);
    _prevParent = nullptr;
}

TH_REGISTER_TYPE(ConstructionPlacer, QLBehaviour)

} // namespace th
