#include "game/resources/RES.h"

#include <glm/geometric.hpp>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"
#include "game/resources/RESManager.h"
#include "game/services/QLManager.h"

namespace th {

namespace {
// The normalised difference, or zero when the two points (nearly) coincide.
glm::vec3 DirectionOrZero(const glm::vec3& d) {
    const float len = glm::length(d);
    return len <= 0.00001f ? glm::vec3(0) : d / len;
}
} // namespace

void RES::Data::Reflect(Fields<Data>& f) {
    f.Field("name", &Data::name).Field("amount", &Data::amount);
}

void RES::Reflect(Fields<RES>& f) {
    f.Enum<Category>({{"None", Category::None},
                      {"Wood", Category::Wood},
                      {"Stone", Category::Stone},
                      {"Plant", Category::Plant},
                      {"Fish", Category::Fish},
                      {"Meat", Category::Meat},
                      {"Flower", Category::Flower}})
        .Field("_harvestRadius", &RES::_harvestRadius)
        .Field("_harvestable", &RES::_harvestable)
        .Field("_time", &RES::_time)
        .Field("_target", &RES::_target);
}

void RES::OnSpawn(const glm::vec3& origin, SceneObject* target) {
    Transform& t = transform();
    const glm::vec3 outward = DirectionOrZero(t.position() - origin);
    _target = target;
    _time = 0;
    Random& rng = Random::Global();
    Tween::Rotate(t, rng.InsideUnitSphere() * 180.0f, 0.35f, RotateMode::Shortest)
        .SetEase(Ease::Linear)
        .SetLoops(-1, LoopType::Incremental);
    const float distance = rng.Range(0.5f, 3.0f);
    const float height = rng.Range(1.0f, 2.0f);
    Tween::Jump(t, t.position() + outward * distance, height, 1, 0.45f).SetEase(Ease::Linear).OnComplete([this] {
        _harvestable = true;
    });
}

void RES::Update() {
    if (!_harvestable || _collected) return;
    _time += Time::deltaTime();
    SceneObject* target = _target.Get();
    if (!target) return;
    Transform& t = transform();
    const glm::vec3 goal = target->transform().position();
    // A step per frame that grows with the time in flight; it does not scale
    // with the frame's length and may pass the target (it comes back).
    const glm::vec3 p = t.position() + DirectionOrZero(goal - t.position()) * (0.25f * _time);
    t.SetPosition(p);
    const glm::vec3 d = goal - p;
    if (glm::dot(d, d) < _harvestRadius) {
        _collected = true;
        RESManager::Add(object().name(), 1);
        // Pickups landing in the same frame pop once (the effect's throttle).
        if (QLManager* m = QLMANAGER.Get(); m && m->soundManager()) m->soundManager()->PlayEffect("Pickup", 0.6f);
        scene().Destroy(&object());
    }
}

TH_REGISTER_TYPE(RES, QLBehaviour)

} // namespace th
