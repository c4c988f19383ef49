/*
 * Turns a harvested source into loose pickups that fly to whoever gathered it. During a harvest,
 * Harvest passes swing impacts to OnHit, which only plays feedback, and calls OnGather once the
 * gather time is up. Hit and Gather start the same two steps without a harvester, Gather finding a
 * target for itself. OnGather takes effect once per source and ends with the object shrinking away
 * and being destroyed.
 */
#include "game/resources/RESGenerator.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/Assets.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"
#include "game/resources/ResourceSpawner.h"
#include "game/services/QLManager.h"

namespace th {

void RESGenerator::Reflect(Fields<RESGenerator>& f) {
    f.Field("resource", &RESGenerator::resource)
        .Field("gatherTime", &RESGenerator::gatherTime)
        .Field("_minResources", &RESGenerator::_minResources)
        .Field("_maxResources", &RESGenerator::_maxResources)
        .Field("_height", &RESGenerator::_height)
        .Field("_explosionRadius", &RESGenerator::_explosionRadius)
        .Field("_fxFloatingText", &RESGenerator::_fxFloatingText)
        .Field("_startPosition", &RESGenerator::_startPosition)
        .Field("_animator", &RESGenerator::_animator)
        .Field("onHit", &RESGenerator::onHit)
        .Operation("Hit", &RESGenerator::Hit)
        .Operation("Gather", &RESGenerator::Gather);
}

void RESGenerator::Awake() {
    QLBehaviour::Awake();
    _animator = object().GetComponent<Animator>();
}

// Prefers the character from the lookup and falls back to the main camera when no lookup is set or
// it finds nobody. Null when there is no camera either.
SceneObject* RESGenerator::HarvestTarget() {
    if (s_characterLookup)
        if (SceneObject* c = s_characterLookup()) return c;
    Camera* cam = Camera::main();
    return cam ? &cam->object() : nullptr;
}

void RESGenerator::Hit() {
    OnHit(nullptr, 1.0f);
}

void RESGenerator::Gather() {
    SceneObject* target = HarvestTarget();
    if (!target) {
        Log::Warning(object().Path() + "/RESGenerator: no character and no main camera to gather toward");
        return;
    }
    OnGather(target);
}

void RESGenerator::OnHit(SceneObject*, float speed) {
    onHit.Invoke();
    if (QLManager* m = QLMANAGER.Get(); m && m->soundManager()) m->soundManager()->PlayEffect("Hit", 0.8f);
    if (Animator* a = _animator.Get()) {
        a->SetFloat("Speed", speed);
        a->SetTrigger("Hit");
    }
}

void RESGenerator::OnGather(SceneObject* harvester) {
    if (_gathered) return;
    // The object lives on for the 0.25 seconds of its shrinking, and a second gather in that time
    // would release the pickups again.
    _gathered = true;
    if (QLManager* m = QLMANAGER.Get(); m && m->soundManager()) m->soundManager()->PlayEffect("Gather", 0.7f);
    if (Animator* a = _animator.Get()) a->SetTrigger("Gathered");
    if (Collider* c = object().GetComponentInChildren<Collider>(true)) c->SetEnabled(false);

    // Bounds of 2 and 5 give 2, 3 or 4 pickups, and a maximum below the minimum gives the minimum.
    Random& rng = Random::Global();
    // Equal bounds give exactly that number; the upper bound is excluded.
    const int n = _maxResources > _minResources ? rng.Range(_minResources, _maxResources) : _minResources;
    RESSettings* res = resource.Get();

    // Announces the whole gain at once, while the stock grows by one as each pickup arrives.
    // Without a resource the number appears with no icon.
    if (FloatingText* fx = _fxFloatingText.Get()) {
        const glm::vec3 at = _startPosition ? _startPosition->transform().position() : transform().position();
        if (FloatingText* text = th::Instantiate(*fx, at, glm::quat(1, 0, 0, 0), nullptr))
            text->Set(n, res ? res->icon.Get() : nullptr);
    }

    if (!res) {
        Log::Error(object().Path() + "/RESGenerator: no resource set; nothing is released");
    } else if (!res->prefab) {
        Log::Error(object().Path() + "/RESGenerator: " + res->name() + " has no pickup template");
    } else {
        const glm::vec3 origin = transform().position();
        for (int i = 0; i < n; ++i) {
            // A random point around the source, lifted by _height. OnSpawn throws the pickup
            // outward along the line from origin to this point.
            const glm::vec3 at =
                transform().position() + rng.InsideUnitSphere() * _explosionRadius + glm::vec3(0, 1, 0) * _height;
            RES* pickup = th::Instantiate(*res->prefab, at, rng.RotationUniform(), nullptr);
            if (!pickup) continue;
            // RES passes its object's name to RESManager::Add on arrival, so the name decides
            // which resource is credited.
            pickup->object().SetName(res->name());
            pickup->OnSpawn(origin, harvester);
        }
    }

    // Reached even when nothing was released: the source is used up either way.
    object().SetLayer(0);
    ResourceSpawner::RemoveResource(this);
    Tween::Scale(transform(), 0.0f, 0.25f).SetEase(Ease::InBack).OnComplete([this] { scene().Destroy(&object()); });
}

TH_REGISTER_TYPE(RESGenerator, QLBehaviour)

} // namespace th
