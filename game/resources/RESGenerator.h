#pragma once
#include <cstdint>

#include "engine/anim/Animator.h"
#include "engine/core/Event.h"
#include "game/core/QLBehaviour.h"
#include "game/resources/FloatingText.h"
#include "game/resources/RES.h"
#include "game/resources/RESSettings.h"

namespace th {

// A harvestable source standing in the world (a tree, a rock, a flower).
// Hits play its hit animation; a gather shows the gain, throws one pickup
// per unit toward the harvester, asks the spawner for a replacement and
// shrinks the source away.
class RESGenerator : public QLBehaviour {
public:
    Ref<RESSettings> resource;
    float gatherTime = 1.0f;

    // Whatever a hit sets off besides the animation.
    Event<> onHit;

    RES::Category category() const { return resource ? resource->category : RES::Category::None; }

    // One swing's hit; the harvester is not used.
    virtual void OnHit(SceneObject* harvester, float speed);
    // Gathers the source toward `harvester`; a source is gathered once.
    virtual void OnGather(SceneObject* harvester);

    // Argument-free forms for animation events and the runner: a hit at
    // speed 1, and a gather toward the player's character (the main camera
    // until there is one).
    void Hit();
    void Gather();
    bool gathered() const { return _gathered; }

    // How the player's character is found: installed by the player side;
    // while it is unset or gives nullptr, the main camera is the target.
    using CharacterLookup = SceneObject* (*)();
    static void SetCharacterLookup(CharacterLookup lookup) { s_characterLookup = lookup; }
    static SceneObject* HarvestTarget();

    static void Reflect(Fields<RESGenerator>& f);

protected:
    void Awake() override;

private:
    std::int32_t _minResources = 1;
    std::int32_t _maxResources = 2;
    float _height = 1.0f;
    float _explosionRadius = 1.0f;
    Ref<FloatingText> _fxFloatingText;
    Ref<SceneObject> _startPosition;
    Ref<Animator> _animator;
    bool _gathered = false;

    static inline CharacterLookup s_characterLookup = nullptr;
};

} // namespace th
