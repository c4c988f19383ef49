/*
 * Links the harvester, the walking body and the animator. Awake finds the three and subscribes to
 * the harvester's start and stop events, which set the action parameters. In the other direction,
 * a clip calls TriggerActionHarvest, which passes the impact back to the harvester. LateUpdate
 * copies the character's speed on its own, whether or not a harvest runs.
 */
#include "game/player/CharacterAnimation.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "game/player/Character.h"
#include "game/resources/Harvest.h"

namespace th {

void CharacterAnimation::Reflect(Fields<CharacterAnimation>& f) {
    f.Field("_harvest", &CharacterAnimation::_harvest)
        .Field("_animator", &CharacterAnimation::_animator)
        .Field("_character", &CharacterAnimation::_character)
        .Operation("TriggerActionHarvest", &CharacterAnimation::TriggerActionHarvest);
}

void CharacterAnimation::Awake() {
    QLBehaviour::Awake();
    _animator = GetComponent<Animator>();
    // The harvester and the character are looked up through the parents, while the animator must
    // be on this very object.
    _harvest = object().GetComponentInParent<Harvest>();
    _character = object().GetComponentInParent<Character>();
    if (Harvest* h = _harvest.Get()) {
        h->StartHarvesting.AddListener(this, &CharacterAnimation::StartActionAnim);
        h->StopHarvesting.AddListener(this, &CharacterAnimation::StopActionAnim);
    } else {
        Log::Error(object().Path() + "/CharacterAnimation: no Harvest on this object or above it");
    }
}

void CharacterAnimation::OnDestroy() {
    // Removes the same two pairs that Awake added; a listener left behind would be called on a
    // destroyed component.
    if (Harvest* h = _harvest.Get()) {
        h->StartHarvesting.RemoveListener(this, &CharacterAnimation::StartActionAnim);
        h->StopHarvesting.RemoveListener(this, &CharacterAnimation::StopActionAnim);
    }
    QLBehaviour::OnDestroy();
}

void CharacterAnimation::StartActionAnim(RES::Category cat) {
    Animator* a = _animator.Get();
    if (!a) return;
    a->SetBool("Action", true);
    a->SetTrigger("LaunchAction");
    a->SetInteger("TypeAction", static_cast<int>(cat));
}

void CharacterAnimation::StopActionAnim() {
    // Only the flag is cleared. "TypeAction" keeps the last category until the next start
    // overwrites it.
    if (Animator* a = _animator.Get()) a->SetBool("Action", false);
}

void CharacterAnimation::TriggerActionHarvest() {
    if (Harvest* h = _harvest.Get()) h->OnHit(1.0f);
}

void CharacterAnimation::LateUpdate() {
    Animator* a = _animator.Get();
    Character* c = _character.Get();
    // Speed() includes the vertical part of the velocity, so a falling character also reads as
    // moving here.
    if (a && c) a->SetFloat("Speed", c->Speed());
}

TH_REGISTER_TYPE(CharacterAnimation, QLBehaviour)

} // namespace th
