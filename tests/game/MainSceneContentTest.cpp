/*
 * Checks the shipped content rather than the code: where the main scene places its harvest
 * sources, whether the ground and the spawning zone fit them, and whether the catalogue and source
 * templates are complete. Load brings up the scene, treats unexpected warnings as failures and
 * collects the island and the sources, which the tests then measure. The counts and limits here
 * describe the asset files, so editing the scene can call for editing them too. One test harvests
 * a tree and another reads the templates without a scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/Reflect.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/HeightFieldIsland.h"
#include "engine/render/MeshRenderer.h"
#include "game/resources/RESGenerator.h"
#include "game/resources/RESManager.h"
#include "game/resources/RESSettings.h"
#include "tests/game/GameFixture.h"

namespace th {
namespace {

// Used both as the layer the sources must carry and as the mask that finds them, so the two checks
// agree.
constexpr int kHarvestLayer = 8;
constexpr float kGround = 2.0f; // where the sources stand and the character walks

// Projects p onto the line through a and b and clamps the result to the segment, so a point beyond
// an end is measured to that end. With a (0,0), b (10,0) and p (13,4), t is 130/100, clamped to 1,
// and the distance is 5. A segment of zero length is measured to a.
float SegmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const glm::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

// The island as the main scene fills it: the sources placed under the
// spawner, standing on the plateau.
class MainSceneContent : public test::ServicesEnvironment {
protected:
    // Returns void because the ASSERT macros leave the function with a plain return.
    void Load() {
        Assets::SetRoot(TH_ASSETS_DIR);
        PhysicsWorld::Of(scene());
        LogCapture log;
        ASSERT_TRUE(LoadScene(scene(), "scenes/Main"));
        Frame();
        // Every warning or error from loading becomes a failure of its own, with a single
        // exception by message text. The loop goes on after a failure, so one run lists all of
        // them.
        for (const auto& e : log.Entries()) {
            if (e.level >= LogLevel::Warning && e.text.find("[Ads] not init") == std::string::npos)
                ADD_FAILURE() << e.text;
        }
        SceneObject* island = scene().Find("Island");
        ASSERT_NE(island, nullptr);
        // The local variable hides the member of the same name, hence the explicit this.
        this->island = island->GetComponent<HeightFieldIsland>();
        ASSERT_NE(this->island, nullptr);
        SceneObject* spawner = scene().Find("ResourceSpawner");
        ASSERT_NE(spawner, nullptr);
        // Only direct children with a capsule count as sources; other children are passed over.
        for (const Transform* c : spawner->transform().children()) {
            auto* capsule = c->object().GetComponent<CapsuleCollider>();
            if (capsule) sources.push_back(capsule);
        }
    }
    // The capsule's footprint radius in the world (the larger of X/Z scale).
    static float Radius(const CapsuleCollider* c) {
        // Height plays no part in a footprint, so Y is ignored: radius 0.5 at scale (1, 2, 1.2)
        // gives 0.6.
        const glm::vec3 s = c->object().transform().lossyScale();
        return c->radius * std::max(s.x, s.z);
    }
    static int CountNamed(const std::vector<CapsuleCollider*>& v, const std::string& prefix) {
        return static_cast<int>(std::count_if(
            v.begin(), v.end(), [&](const CapsuleCollider* c) { return c->object().name().rfind(prefix, 0) == 0; }));
    }

    HeightFieldIsland* island = nullptr;
    // The scene owns these colliders. A harvest destroys one of them, so the list has to be
    // rebuilt before it is used after that.
    std::vector<CapsuleCollider*> sources;
};

TEST_F(MainSceneContent, SourcesStandOnTheGrassOffThePathsAndApart) {
    Load();
    EXPECT_EQ(CountNamed(sources, "Tree"), 12);
    EXPECT_EQ(CountNamed(sources, "Rock"), 8);
    EXPECT_EQ(CountNamed(sources, "Flower"), 10);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const CapsuleCollider* c = sources[i];
        const std::string& name = c->object().name();
        const glm::vec3 p = c->object().transform().position();
        const glm::vec2 xz{p.x, p.z};
        const float r = Radius(c);
        EXPECT_NEAR(p.y, kGround, 1e-4f) << name;
        EXPECT_EQ(c->object().layer(), kHarvestLayer) << name;
        // The whole footprint is on the flat grass: nothing overhangs the beach.
        for (int k = 0; k < 8; ++k) {
            // The step is a quarter of pi, so eight points go once round the edge of the
            // footprint.
            const float a = k * 0.785398f;
            const glm::vec2 q = xz + r * glm::vec2(std::cos(a), std::sin(a));
            EXPECT_TRUE(island->IsLand(q)) << name << " reaches off the plateau";
            EXPECT_NEAR(island->HeightAt(q), kGround, 1e-4f) << name;
        }
        // A path is a strip around its line, so the centre must be farther away than half the
        // width plus the source's own radius: more than 1.6 for width 2 and radius 0.6. A path
        // with fewer than two points has no segment to test.
        for (const IslandPath& path : island->paths)
            for (std::size_t s = 0; s + 1 < path.points.size(); ++s)
                EXPECT_GT(SegmentDistance(xz, path.points[s], path.points[s + 1]), path.width * 0.5f + r)
                    << name << " stands on a path";
        // Comparing only with earlier sources checks each pair once and never a source with
        // itself.
        for (std::size_t j = 0; j < i; ++j) {
            const glm::vec3 o = sources[j]->object().transform().position();
            EXPECT_GT(glm::distance(xz, glm::vec2(o.x, o.z)), r + Radius(sources[j]))
                << name << " overlaps " << sources[j]->object().name();
        }
    }
}

TEST_F(MainSceneContent, TheCharacterStartsOnTheGroundAndTheGroundIsSolid) {
    Load();
    // The character starts at (0, 2.1, 0): the plateau is under its feet, and
    // the island's collider is the ground the rays meet.
    EXPECT_NEAR(island->HeightAt({0, 0}), kGround, 1e-4f);
    // Each ray starts at height 20 and reaches down to -20. The mask admits layer 0 alone, so a
    // tree on the harvest layer can't be mistaken for the ground.
    for (const glm::vec2 xz : {glm::vec2(0, 0), glm::vec2(5, -3), glm::vec2(-9, 8), glm::vec2(12, 13)}) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(glm::vec3(xz.x, 20, xz.y), glm::vec3(0, -1, 0), hit, 40.0f, LayerMask::Of(0)))
            << xz.x << "," << xz.y;
        EXPECT_NEAR(hit.point.y, kGround, 0.05f) << xz.x << "," << xz.y;
    }
    // No spot of the start is taken by a source.
    EXPECT_FALSE(Physics::CheckSphere({0, 3, 0}, 1.5f, LayerMask::Of(kHarvestLayer)));
}

TEST_F(MainSceneContent, TheSpawningZoneLiesOnThePlateau) {
    Load();
    // The zone is a private field of the spawner: read it as the file sets it.
    std::ifstream file(std::string(TH_ASSETS_DIR) + "/scenes/Main.json");
    const Json scene = Json::parse(file);
    // Stays zero if the spawner or its component isn't found, which the two size checks below turn
    // into a failure.
    glm::vec2 zone{0};
    for (const Json& o : scene["objects"])
        if (o.value("name", "") == "ResourceSpawner")
            for (const Json& c : o["components"])
                if (c.value("type", "") == "ResourceSpawner") zone = {c["_boxZone"][0], c["_boxZone"][2]};
    // Also makes sure the edge samples lie well away from the origin, where normalizing would have
    // no direction to work with.
    ASSERT_GT(zone.x, 10.0f);
    ASSERT_GT(zone.y, 10.0f);
    float widest = 0;
    for (const CapsuleCollider* c : sources)
        widest = std::max(widest, Radius(c));
    // A replacement may grow anywhere in the zone: every spot of it, widened by
    // the widest source, is grass at the ground height.
    for (int i = 0; i <= 40; ++i) {
        // Runs from -0.5 to 0.5 in 41 steps; for a zone 20 wide that is -10 to 10, half a unit
        // apart.
        const float t = -0.5f + i / 40.0f;
        // The samples follow the four edges of the zone, which is taken as centred on the origin.
        for (const glm::vec2 q : {glm::vec2(t * zone.x, -zone.y / 2), glm::vec2(t * zone.x, zone.y / 2),
                                  glm::vec2(-zone.x / 2, t * zone.y), glm::vec2(zone.x / 2, t * zone.y)}) {
            // Moves the sample straight away from the centre by the widest radius: (6, 8) with a
            // radius of 1 becomes (6.6, 8.8).
            const glm::vec2 out = q + widest * glm::normalize(q);
            EXPECT_TRUE(island->IsLand(out)) << out.x << "," << out.y;
            EXPECT_NEAR(island->HeightAt(out), kGround, 1e-4f) << out.x << "," << out.y;
        }
    }
}

TEST_F(MainSceneContent, TheCatalogueFillsTwoInventoryPagesAcrossTheCategories) {
    Load();
    // The stock manager reads the store that DataManager registers, so it comes after it.
    const auto& roots = scene().roots();
    // Gives the position among the root objects, or the number of roots when the name is absent.
    auto at = [&](const char* name) {
        return std::find_if(roots.begin(), roots.end(), [&](const SceneObject* o) { return o->name() == name; }) -
               roots.begin();
    };
    EXPECT_LT(at("DataManager"), at("RESManager"));
    // Confirms that RESManager was really found; if it were missing, its position would be past
    // the end and the comparison above would pass regardless.
    ASSERT_LT(at("RESManager"), static_cast<long>(roots.size()));

    const std::vector<RESSettings*> all = RESManager::GetSettings();
    EXPECT_GT(all.size(), 9u) << "more than one page of nine";
    std::vector<RES::Category> seen;
    for (const RESSettings* r : all) {
        ASSERT_NE(r, nullptr);
        seen.push_back(r->category);
        EXPECT_NE(r->category, RES::Category::None) << r->name();
        EXPECT_NE(r->icon.Get(), nullptr) << r->name();
        ASSERT_NE(r->prefab.Get(), nullptr) << r->name();
        // The pickup carries a model to see.
        EXPECT_NE(r->prefab->object().GetComponentInChildren<MeshRenderer>(), nullptr) << r->name();
    }
    for (RES::Category c : {RES::Category::Wood, RES::Category::Stone, RES::Category::Plant, RES::Category::Fish,
                            RES::Category::Meat, RES::Category::Flower})
        EXPECT_NE(std::find(seen.begin(), seen.end(), c), seen.end()) << static_cast<int>(c);

    // Each placed source yields its kind's resource, from the catalogue, in a
    // harvest of a second or two.
    for (const CapsuleCollider* c : sources) {
        auto* gen = c->object().GetComponent<RESGenerator>();
        ASSERT_NE(gen, nullptr) << c->object().name();
        const std::string& name = c->object().name();
        // Any name that starts with neither Tree nor Rock is expected to yield a flower.
        const RES::Category want = name.rfind("Tree", 0) == 0   ? RES::Category::Wood
                                   : name.rfind("Rock", 0) == 0 ? RES::Category::Stone
                                                                : RES::Category::Flower;
        EXPECT_EQ(gen->category(), want) << name;
        // Compares pointers, so the source must refer to the catalogue's own entry and not to an
        // equal one.
        EXPECT_NE(std::find(all.begin(), all.end(), gen->resource.Get()), all.end()) << name;
        EXPECT_GT(gen->gatherTime, 0.3f) << name;
        EXPECT_LT(gen->gatherTime, 3.0f) << name;
    }
}

TEST_F(MainSceneContent, ATreeGathersIntoTwoToFourLogsAndGrowsBack) {
    Load();
    RESGenerator* tree = scene().Find("ResourceSpawner/Tree0")->GetComponent<RESGenerator>();
    ASSERT_NE(tree, nullptr);
    RESSettings* log = RESManager::GetSetting("Log");
    ASSERT_NE(log, nullptr);
    // The store starts empty, so whatever amount is found later came from this harvest alone.
    EXPECT_EQ(log->GetAmount(), 0);
    LogCapture capture;
    // Toward the main camera, as the runner gathers before the character exists.
    tree->Gather();
    Seconds(2.5f);
    EXPECT_GE(log->GetAmount(), 2);
    EXPECT_LE(log->GetAmount(), 4);
    // The tree pointer is dead by now, and nothing below uses it.
    EXPECT_EQ(scene().Find("ResourceSpawner/Tree0"), nullptr) << "the gathered tree is gone";
    Seconds(0.5f);
    // The old list still holds the collider of the gathered tree, so it is filled again from the
    // scene.
    sources.clear();
    // Wood sources are picked by category, because the replacement's name isn't known. Twelve
    // means the eleven left standing plus one.
    for (const Transform* c : scene().Find("ResourceSpawner")->transform().children())
        if (c->object().GetComponent<RESGenerator>() &&
            c->object().GetComponent<RESGenerator>()->category() == RES::Category::Wood)
            sources.push_back(c->object().GetComponent<CapsuleCollider>());
    EXPECT_EQ(sources.size(), 12u) << "a new tree grew in its place";
    EXPECT_EQ(capture.Count(LogLevel::Warning) + capture.Count(LogLevel::Error), 0u);
}

TEST_F(MainSceneContent, SourceTemplatesCarryTheirColliderAndAnimator) {
    Assets::SetRoot(TH_ASSETS_DIR);
    LogCapture log;
    for (const char* path : {"templates/sources/Tree", "templates/sources/Rock", "templates/sources/Flower"}) {
        Template* t = Assets::LoadTemplate(path);
        ASSERT_NE(t, nullptr) << path;
        SceneObject* root = t->root();
        ASSERT_NE(root, nullptr) << path;
        EXPECT_EQ(root->layer(), kHarvestLayer) << path;
        auto* capsule = root->GetComponent<CapsuleCollider>();
        ASSERT_NE(capsule, nullptr) << path;
        // Upright from the ground: the capsule's bottom is at the root.
        EXPECT_NEAR(capsule->center.y, capsule->height * 0.5f, 1e-4f) << path;
        auto* animator = root->GetComponent<Animator>();
        ASSERT_NE(animator, nullptr) << path;
        ASSERT_NE(animator->controller.Get(), nullptr) << path;
        // The lookup returns an index, so 0 is a valid find and only a negative result means the
        // parameter is missing.
        for (const char* p : {"Hit", "Gathered", "Speed"})
            EXPECT_GE(animator->controller->FindParameter(p), 0) << path << " " << p;
        // The clips move the model child.
        EXPECT_NE(root->transform().Find("Model"), nullptr) << path;
        EXPECT_NE(root->transform().Find("TextPoint"), nullptr) << path;
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

} // namespace
} // namespace th
