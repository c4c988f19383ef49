#pragma once
#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

#include "engine/data/Reflect.h"
#include "game/core/QLBehaviour.h"

namespace th {

// One unit of a resource lying loose in the world. It knows its resource by
// its own object name (set by whoever copied it). It tumbles and jumps out of
// its source, then flies to its target with a step that grows every frame,
// and on arrival adds one unit to the stock and destroys itself.
class RES : public QLBehaviour {
public:
    enum class Category : std::int32_t { None = 0, Wood = 1, Stone = 2, Plant = 3, Fish = 4, Meat = 5, Flower = 6 };

    // A resource's name and count, as stored.
    struct Data {
        std::string name;
        std::int32_t amount = 0;
        static void Reflect(Fields<Data>& f);
    };

    // Starts the spin and the spawn jump away from `origin`; after the jump
    // the pickup flies to `target`.
    void OnSpawn(const glm::vec3& origin, SceneObject* target);

    bool harvestable() const { return _harvestable; }
    float flightTime() const { return _time; }
    float harvestRadius() const { return _harvestRadius; }
    void SetHarvestRadius(float r) { _harvestRadius = r; }

    static void Reflect(Fields<RES>& f);

protected:
    void Update() override;

private:
    // The squared collection distance (4 collects within 2 units).
    float _harvestRadius = 1.0f;
    bool _harvestable = false;
    float _time = 0.0f;
    Ref<SceneObject> _target;
    bool _collected = false;
};

} // namespace th
