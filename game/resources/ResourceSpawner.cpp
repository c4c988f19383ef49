/*
 * Replaces gathered trees, rocks and flowers so that their number holds. Start sorts the active
 * sources below this object into one list per kind. RemoveResource, reached statically through
 * Instance, takes a gathered source out of its list and schedules TrySpawn, which asks
 * GetPosResouce for a spot and adds a copy of the kind's template to the same list. When no spot
 * turns up, TrySpawn schedules itself again.
 */
#include "game/resources/ResourceSpawner.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/Assets.h"
#include "engine/physics/Collider.h"
#include "engine/tween/Tween.h"

namespace th {

void ResourceSpawner::Reflect(Fields<ResourceSpawner>& f) {
    f.Field("_layer", &ResourceSpawner::_layer)
        .Field("_boxZone", &ResourceSpawner::_boxZone)
        .Field("_treePrefab", &ResourceSpawner::_treePrefab)
        .Field("_rockPrefab", &ResourceSpawner::_rockPrefab)
        .Field("_flowerPrefab", &ResourceSpawner::_flowerPrefab)
        .Field("_currentTree", &ResourceSpawner::_currentTree)
        .Field("_currentRock", &ResourceSpawner::_currentRock)
        .Field("_currentFlower", &ResourceSpawner::_currentFlower);
}

void ResourceSpawner::Awake() {
    QLBehaviour::Awake();
    // RemoveResource does nothing until this is set; if several spawners wake, the last one takes
    // the calls.
    Instance = this;
}

void ResourceSpawner::Start() {
    QLBehaviour::Start();
    std::vector<RESGenerator*> found;
    object().GetComponentsInChildren<RESGenerator>(found);
    for (RESGenerator* g : found) {
        if (!g->isActiveAndEnabled()) continue;
        if (auto* list = ListOf(g->category())) list->push_back(g);
    }
}

// The result points at a member vector, so delayed callbacks can hold it across changes to the
// list, but not beyond the spawner's life. Categories without a list give nullptr and are not
// replaced.
std::vector<Ref<RESGenerator>>* ResourceSpawner::ListOf(RES::Category category) {
    switch (category) {
    case RES::Category::Wood:
        return &_currentTree;
    case RES::Category::Stone:
        return &_currentRock;
    case RES::Category::Flower:
        return &_currentFlower;
    default:
        return nullptr;
    }
}

RESGenerator* ResourceSpawner::TemplateOf(RES::Category category) const {
    switch (category) {
    case RES::Category::Wood:
        return _treePrefab.Get();
    case RES::Category::Stone:
        return _rockPrefab.Get();
    case RES::Category::Flower:
        return _flowerPrefab.Get();
    default:
        return nullptr;
    }
}

void ResourceSpawner::RemoveResource(RESGenerator* res) {
    ResourceSpawner* self = Instance.Get();
    if (!res || !self) return;
    std::vector<Ref<RESGenerator>>* list = self->ListOf(res->category());
    if (!list) return;
    std::erase_if(*list, [res](const Ref<RESGenerator>& r) { return r.Get() == res; });
    // The template is looked up now, while the source's category can still be read. The callback
    // captures the template and the list but not `res`, which is shrinking away and may be gone by
    // then.
    Ref<RESGenerator> prefab = self->TemplateOf(res->category());
    self->InvokeCallback(kRespawnDelay, [self, prefab, list] { self->TrySpawn(prefab, list, 1); });
}

void ResourceSpawner::SpawnNewResouce(RESGenerator* res, std::vector<Ref<RESGenerator>>& list) {
    TrySpawn(res, &list, 1);
}

void ResourceSpawner::TrySpawn(Ref<RESGenerator> res, std::vector<Ref<RESGenerator>>* list, int attempt) {
    RESGenerator* prefab = res.Get();
    if (!prefab) {
        Log::Error(object().Path() + "/ResourceSpawner: no template for the replacement; nothing is grown");
        return;
    }
    const std::optional<glm::vec3> at = GetPosResouce(*prefab);
    if (!at) {
        // A full zone leaves the replacement pending: it is tried again
        // later, so the world gets its source back once a spot frees up.
        if (attempt == 1)
            Log::Warning(object().Path() + "/ResourceSpawner: no free spot for " + prefab->object().name() + " after " +
                         std::to_string(kMaxDraws) + " draws; trying again every " +
                         std::to_string(static_cast<int>(kRespawnDelay)) + " s");
        // `attempt` only limits the warning to the first failure; it does not end the retries. A
        // crowded zone costs up to 64 overlap checks every 2 s for each pending replacement.
        InvokeCallback(kRespawnDelay, [this, res, list, attempt] { TrySpawn(res, list, attempt + 1); });
        return;
    }
    RESGenerator* copy = th::Instantiate(*prefab, &object());
    if (!copy) return;
    Transform& t = copy->transform();
    // Starts flat, with a y scale of 0, and the tween raises it to full height. The end scale is 1
    // on each axis, whatever the template's own scale.
    t.SetLocalScale({1, 0, 1});
    t.SetPosition(*at);
    Tween::Scale(t, glm::vec3(1, 1, 1), 0.4f);
    list->push_back(copy);
}

std::optional<glm::vec3> ResourceSpawner::GetPosResouce(const RESGenerator& res) const {
    // Used when the template has no capsule collider.
    float h = 2.0f;
    float r = 0.5f;
    if (const CapsuleCollider* c = res.object().GetComponent<CapsuleCollider>()) {
        h = c->height;
        r = c->radius;
    }
    Random& rng = Random::Global();
    for (int i = 0; i < kMaxDraws; ++i) {
        // The zone is centred on the origin, so a size of 10 gives -5 to 5; its y is not used.
        const float x = rng.Range(-0.5f * _boxZone.x, 0.5f * _boxZone.x);
        const float z = rng.Range(-0.5f * _boxZone.z, 0.5f * _boxZone.z);
        const glm::vec3 p(x, 2.0f, z);
        // The radius is widened by a quarter to leave a gap: 0.5 is tested as 0.625. Only
        // colliders on _layer block a spot.
        if (!Physics::CheckCapsule(p, p + glm::vec3(0, h, 0), 1.25f * r, _layer)) return p;
    }
    // This means that no draw hit a free spot, not that none exists, which is why the caller tries
    // again.
    return std::nullopt;
}

TH_REGISTER_TYPE(ResourceSpawner, QLBehaviour)

} // namespace th
