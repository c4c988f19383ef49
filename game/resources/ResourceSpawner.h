#pragma once
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/physics/Physics.h"
#include "game/core/QLBehaviour.h"
#include "game/resources/RESGenerator.h"

namespace th {

// Keeps the world's trees, rocks and flowers constant: a gathered source of
// one of these kinds is replaced, 2 s of game time later, by a new one grown
// at a random free spot of the zone (around the world origin, at height 2).
class ResourceSpawner : public QLBehaviour {
public:
    // Draws of a free spot before a replacement gives up for now.
    static constexpr int kMaxDraws = 64;
    // Game seconds between a gather and its replacement, and between two
    // attempts when the zone had no free spot.
    static constexpr float kRespawnDelay = 2.0f;

    // Forgets a gathered source and schedules its replacement.
    static void RemoveResource(RESGenerator* res);

    const std::vector<Ref<RESGenerator>>& currentTree() const { return _currentTree; }
    const std::vector<Ref<RESGenerator>>& currentRock() const { return _currentRock; }
    const std::vector<Ref<RESGenerator>>& currentFlower() const { return _currentFlower; }

    static void Reflect(Fields<ResourceSpawner>& f);

protected:
    void Awake() override;
    void Start() override;

private:
    friend struct ResourceSpawnerTestAccess;

    void SpawnNewResouce(RESGenerator* res, std::vector<Ref<RESGenerator>>& list);
    // One attempt; when no spot is free, tries again later.
    void TrySpawn(Ref<RESGenerator> res, std::vector<Ref<RESGenerator>>* list, int attempt);
    // A free spot for a source like `res`, or nullopt after kMaxDraws draws.
    std::optional<glm::vec3> GetPosResouce(const RESGenerator& res) const;
    std::vector<Ref<RESGenerator>>* ListOf(RES::Category category);
    RESGenerator* TemplateOf(RES::Category category) const;

    static inline Ref<ResourceSpawner> Instance;

    LayerMask _layer = LayerMask::Nothing();
    glm::vec3 _boxZone{10, 0, 10};
    Ref<RESGenerator> _treePrefab;
    Ref<RESGenerator> _rockPrefab;
    Ref<RESGenerator> _flowerPrefab;
    std::vector<Ref<RESGenerator>> _currentTree;
    std::vector<Ref<RESGenerator>> _currentRock;
    std::vector<Ref<RESGenerator>> _currentFlower;
};

} // namespace th
