#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/data/Assets.h"
#include "engine/render/HeightFieldIsland.h"
#include "engine/render/Mesh.h"
#include "engine/render/ProceduralMesh.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace th {
namespace {

TEST(SeaHole, APlaneLeavesOutOnlyTheCellsWhollyInsideItsHole) {
    // 4 x 4 cells of 1: the four round the centre have their far corner at
    // sqrt(2) from it; a cell further out at sqrt(5).
    EXPECT_EQ(Mesh::Plane({4, 4}, 4, 4, 0.0f)->indices.size(), 16u * 6);
    EXPECT_EQ(Mesh::Plane({4, 4}, 4, 4, 1.5f)->indices.size(), 12u * 6);
    EXPECT_EQ(Mesh::Plane({4, 4}, 4, 4, 1.4f)->indices.size(), 16u * 6);
}

// The main scene's sea leaves out the water under the island: every point of
// the cells it leaves out is grass, which stands above the highest wave, so
// no camera above the ground could see the difference.
TEST(SeaHole, TheMainSceneLeavesOutOnlyWaterUnderTheGrass) {
    Assets::SetRoot(TH_ASSETS_DIR);
    std::ifstream in(std::string(TH_ASSETS_DIR) + "/scenes/Main.json");
    const nlohmann::json main = nlohmann::json::parse(in);
    nlohmann::json objects = nlohmann::json::array();
    for (const auto& o : main["objects"]) {
        if (o.value("name", "") == "Island" || o.value("name", "") == "Sea") objects.push_back(o);
    }
    ASSERT_EQ(objects.size(), 2u);
    Scene scene;
    ASSERT_EQ(LoadSceneText(scene, nlohmann::json{{"objects", objects}}.dump(), "island and sea"),
              SceneLoadResult::Loaded);
    const auto* island = scene.Find("Island")->GetComponent<HeightFieldIsland>();
    SceneObject* seaObject = scene.Find("Sea");
    const auto* sea = seaObject->GetComponent<ProceduralMesh>();
    ASSERT_TRUE(island && sea && sea->mesh());
    ASSERT_GT(sea->holeRadius, 0.0f);
    const glm::vec3 seaAt = seaObject->transform().position();
    EXPECT_FLOAT_EQ(seaAt.y, island->waterLevel);

    const int cells = sea->segments;
    const float step = sea->size.x / static_cast<float>(cells);
    const Mesh& mesh = *sea->mesh();
    EXPECT_LT(mesh.indices.size(), static_cast<std::size_t>(cells) * cells * 6) << "the sea has no hole";
    // The cells the mesh still has, by their first corner.
    std::vector<bool> kept(static_cast<std::size_t>(cells) * cells, false);
    for (std::size_t t = 0; t < mesh.indices.size(); t += 6) {
        const std::uint32_t first = mesh.indices[t];
        kept[first / (cells + 1) * static_cast<std::size_t>(cells) + first % (cells + 1)] = true;
    }
    int left = 0;
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            if (kept[static_cast<std::size_t>(j) * cells + i]) continue;
            ++left;
            for (int sy = 0; sy <= 4; ++sy) {
                for (int sx = 0; sx <= 4; ++sx) {
                    const glm::vec2 p{(static_cast<float>(i) + sx / 4.0f) * step - sea->size.x * 0.5f + seaAt.x,
                                      (static_cast<float>(j) + sy / 4.0f) * step - sea->size.z * 0.5f + seaAt.z};
                    ASSERT_TRUE(island->IsLand(p))
                        << "the sea leaves out water off the grass at " << p.x << ", " << p.y;
                }
            }
        }
    }
    EXPECT_GT(left, 100);
}

} // namespace
} // namespace th
