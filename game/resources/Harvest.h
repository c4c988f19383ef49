#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "engine/physics/Physics.h"
#include "game/core/QLBehaviour.h"
#include "game/resources/RES.h"

namespace th {

class Button;
class Collider;
class ImageFill;

// The character's harvester. Each physics step it looks for harvestable
// things (sources, construction sites) in a sphere in front of the
// character and keeps the nearest as its target; after every frame it shows
// the HUD's interaction button while there is a target, nothing runs and
// the player is in Base mode. A tap on a source runs a harvest for the
// source's gather time (fill, swing, tool in hand) and gathers it; a tap on
// a site hands it what the stock can give. Walking the target out of the
// sphere cancels a harvest.
class Harvest : public QLBehaviour {
public:
    // The character's two tools, shown by a harvest of their category.
    Ref<SceneObject> Axe;
    Ref<SceneObject> Pickaxe;

    // A harvest of a source started, with the source's category.
    Event<RES::Category> StartHarvesting;
    // Every reset of the harvester, also with nothing in range.
    Event<> StopHarvesting;

    bool IsHarvesting() const { return _harvestRoutine != 0; }
    // From the harvester to the target, not normalised; zero without one.
    glm::vec3 DirResouce() const;
    // A swing's impact: the source being harvested plays a hit of
    // `speedHit`; without a running harvest nothing happens.
    void OnHit(float speedHit);

    // Acts on the current target (the interaction button's click). Ignored
    // while a harvest runs.
    void StartHarvest();
    // Makes `col` the target, shows the fill and acts on it.
    void StartHarvest(Collider* col);
    // Ends any harvest: StopHarvesting, the routine stopped, no target, the
    // fill hidden. The tools stay as they are.
    void ResetHarvest();

    Collider* target() const;
    ImageFill* imageFill() const;

    static void Reflect(Fields<Harvest>& f);

protected:
    void Awake() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    friend struct HarvestTestAccess;

    Routine HarvertEnumerator();
    // The HUD's interaction button, read anew from the registry.
    static Button* InteractionButton();
    static void SetShown(const Ref<SceneObject>& tool, bool shown);

    LayerMask _harvestLayer = LayerMask::Nothing();
    glm::vec3 _spherePos{0.0f};
    float _radiusSphere = 1.0f;
    Ref<ImageFill> _imageFill;
    Ref<Collider> _currentHarvertCollider;
    RoutineId _harvestRoutine = 0; // 0: none

    // The overlap query's results, kept so that a step allocates nothing.
    std::vector<Collider*> _hits;
    // The button whose click was bound at creation, unbound at destruction.
    Ref<Button> _boundButton;
};

} // namespace th
