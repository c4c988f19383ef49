#pragma once
#include "game/core/QLBehaviour.h"
#include "game/resources/RES.h"

namespace th {

class Animator;
class Character;
class Harvest;

// Drives the character's animator: the walking speed after every frame, the
// harvesting action while a harvest runs, and the swings' impacts relayed to
// the harvester. Sits on the animator's object, under the character.
class CharacterAnimation : public QLBehaviour {
public:
    // A harvest of a `cat` source starts: "Action" on, "LaunchAction", then
    // "TypeAction" = the category's value.
    void StartActionAnim(RES::Category cat);
    // Called by the harvesting clips' animation events at each impact.
    void TriggerActionHarvest();

    static void Reflect(Fields<CharacterAnimation>& f);

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void StopActionAnim();

    Ref<Harvest> _harvest;
    Ref<Animator> _animator;
    Ref<Character> _character;
};

} // namespace th
