#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/data/Reflect.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace th {

class MeshRenderer;

// A strip of ground painted across the grass (a polyline in the object's XZ).
struct IslandPath {
    std::vector<glm::vec2> points;
    float width = 2.0f;
    static void Reflect(Fields<IslandPath>& f);
};

// A low-poly island as a faceted height field, generated from its settings on
// creation and drawn by the MeshRenderer on the same object: a flat plateau of
// grass (two greens in patches) at `landHeight`, a sand beach sloping into the
// water, a seabed shelving down to `seabedDepth`, and paths of earth painted
// over the grass. The coast is a circle of `radius` wobbled by seeded noise.
// Each triangle has one colour; grid points are jittered so the facets read
// as hand-made rather than a grid.
class HeightFieldIsland : public Component {
public:
    float size = 110.0f;       // side of the generated square
    int resolution = 110;      // cells per side
    float radius = 30.0f;      // mean coast radius
    float coastNoise = 0.18f;  // relative wobble of the coast
    float landHeight = 0.0f;   // the walkable plateau
    float waterLevel = -0.45f; // where the beach meets the sea (put the water there)
    float beachWidth = 3.5f;   // sand between the grass and the water line
    float bankHeight = 0.18f;  // the little step from the sand up to the grass
    float seabedDepth = -4.0f;
    float seabedSlope = 0.12f; // drop per unit of distance out to sea
    float jitter = 0.35f;      // of a cell
    float patchScale = 0.08f;  // grass patch noise frequency
    float facetShade = 0.025f; // random brightness of each facet, +-
    std::uint32_t seed = 7;
    Color grassColor = Color::FromHex(0x8BCB4A);
    Color grassColor2 = Color::FromHex(0x6DB43F);
    Color sandColor = Color::FromHex(0xF3DDA2);
    Color wetSandColor = Color::FromHex(0xE2C487);
    Color seabedColor = Color::FromHex(0xBFE6C8);
    Color pathColor = Color::FromHex(0xE4C48E);
    std::vector<IslandPath> paths;

    static void Reflect(Fields<HeightFieldIsland>& f);

    void Rebuild();
    // Ground height at a point of the object's XZ (no jitter), and the region there.
    float HeightAt(glm::vec2 p) const;
    bool IsLand(glm::vec2 p) const; // grass or path
    float CoastRadius(float angle) const;
    Mesh* mesh() const;

protected:
    void Awake() override;

private:
    float SignedCoastDistance(glm::vec2 p) const; // > 0 inland
    float PathDistance(glm::vec2 p, float& halfWidth) const;
    MeshRenderer* renderer_ = nullptr;
    float harmonics_[6][2] = {};
};

} // namespace th
