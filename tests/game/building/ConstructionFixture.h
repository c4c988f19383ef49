/*
 * Supplies building tests with a small catalogue, a Builder on a grid and a player, on top of the
 * stock from the base fixture. SetUp only loads assets from JSON text: the cost line, the finished
 * buildings, the sites, and then the types that refer to them. A test calls BuildWorld to fill the
 * scene, and only then PlaceSite, which needs the Builder as parent. Texts, AllText and Alive turn
 * the results into plain values that are easy to compare.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Grid.h"
#include "engine/ui/Text.h"
#include "game/building/Builder.h"
#include "game/building/Construction.h"
#include "game/building/ConstructionSettings.h"
#include "game/building/ConstructionSite.h"
#include "game/building/UICost.h"
#include "game/building/UIResource.h"
#include "game/player/Player.h"
#include "tests/game/resources/ResourcesFixture.h"

namespace th::test {

// The building side on top of the stock: a hut type costing 10 Wood and 5
// Stone, its finished template and two site templates (HutSite, its
// csPrefab, and HutSiteB), a second type with the same name "Hut" further
// down the catalogue, a shed costing 3 Wood, and a scene with the store, the
// stock, a player (for the panels' mode) and the Builder on a grid.
class ConstructionFixture : public ResourcesFixture {
protected:
    void SetUp() override {
        ResourcesFixture::SetUp();
        LoadBuildingAssets();
    }

    void LoadBuildingAssets() {
        // References inside a template are paths that begin with the template's own name, so
        // renaming the root means changing them too.
        Load("test/b/Line", R"({"template": {"name": "Line", "components": [
               {"type": "UIResource", "tAmount": "Line/Amount", "iIcon": "Line/Icon"}],
             "children": [{"name": "Amount", "components": [{"type": "Text"}]},
                          {"name": "Icon", "components": [{"type": "Image"}]}]}})");
        // Hut and Shed differ in name only. The area is 2 high and centred at y 1, so it runs from
        // 0 to 2 and stands on the ground; the sites use the same area.
        for (const char* b : {"Hut", "Shed"})
            Load(std::string("test/b/") + b, std::string(R"({"template": {"name": ")") + b + R"(", "layer": 12,
               "components": [{"type": "BoxCollider", "size": [2, 2, 2]},
                              {"type": "Construction", "uiOffset": [0, 3, 0],
                               "area": {"center": [0, 1, 0], "size": [2, 2, 2]}}],
               "children": [{"name": "Body", "components": [{"type": "MeshRenderer"}]},
                            {"name": "Roof", "components": [{"type": "MeshRenderer"}]}]}})");
        for (const char* s : {"HutSite", "HutSiteB"})
            Load(std::string("test/b/") + s, SiteTemplate(s));
        LoadType("test/b/types/Hut", "Building", "test/b/Hut", "test/b/HutSite",
                 R"([{"resource": "test/res/Wood", "amount": 10}, {"resource": "test/res/Stone", "amount": 5}])");
        // Shares the name Hut with the first type but differs in category, building, site and
        // cost, so mixing the two up shows in any of these.
        LoadType("test/b/other/Hut", "Other", "test/b/Shed", "test/b/HutSiteB",
                 R"([{"resource": "test/res/Berry", "amount": 1}])");
        // Uses the same site template as the Hut, so the name of a site's template does not tell
        // which type is being built.
        LoadType("test/b/types/Shed", "Utility", "test/b/Shed", "test/b/HutSite",
                 R"([{"resource": "test/res/Wood", "amount": 3}])");
        hutType = Assets::Load<ConstructionSettings>("test/b/types/Hut");
        otherHut = Assets::Load<ConstructionSettings>("test/b/other/Hut");
        shedType = Assets::Load<ConstructionSettings>("test/b/types/Shed");
        ASSERT_TRUE(hutType && otherHut && shedType);
    }

    // The name is spliced into every inner reference as well as the root, giving for example
    // HutSiteB/Panel/Canvas/Content, so each copy points at its own parts.
    static std::string SiteTemplate(const std::string& s) {
        return R"({"template": {"name": ")" + s + R"(", "layer": 12,
               "components": [{"type": "BoxCollider", "size": [2, 1, 2]},
                              {"type": "ConstructionSite", "area": {"center": [0, 1, 0], "size": [2, 2, 2]},
                               "fxBuild": ")" +
               s + R"(/Fx", "_uICost": ")" + s + R"(/Panel"}],
               "children": [{"name": "Floor", "components": [{"type": "MeshRenderer"}]},
                            {"name": "Fx", "components": [{"type": "ParticleSystem", "playOnAwake": false,
                                                           "looping": false, "burstCount": 5}]},
                            {"name": "Panel", "position": [0, 2, 0],
                             "components": [{"type": "UICost", "content": ")" +
               s + R"(/Panel/Canvas/Content", "canvas": ")" + s + R"(/Panel/Canvas", "pfUiRes": "test/b/Line"}],
                             "children": [{"name": "Canvas", "rotation": [50, 0, 0],
                                           "components": [{"type": "RectTransform"}],
                                           "children": [{"name": "Content"}]}]}]}})";
    }

    static void LoadType(const std::string& path, const char* category, const char* prefab, const char* site,
                         const char* costs) {
        // The costs go in as raw JSON and must already be an array. The other values are put
        // between quotes without escaping, so they must not contain quotes themselves.
        Load(path, std::string(R"({"type": "ConstructionSettings", "category": ")") + category + R"(", "prefab": ")" +
                       prefab + R"(", "csPrefab": ")" + site + R"(", "costs": )" + costs + "}");
    }

    // Store and stock, then the player and the Builder (cell size `cell`).
    void BuildWorld(glm::vec3 cell = glm::vec3(1), bool withPlayer = true) {
        // The store and the stock come first, so they are already there when the player and the
        // Builder wake.
        BuildStock();
        scene().BeginDeferAwake();
        // Without a player the member stays null, and a test asking for that must not use it.
        if (withPlayer) player = scene().CreateObject("Player")->AddComponent<Player>();
        scene().EndDeferAwake();
        // As the scene file has it: the grid on the Builder's own object.
        const Json tpl = {
            {"template",
             {{"name", "Builder"},
              {"components",
               {{{"type", "Grid"}, {"cellSize", {cell.x, cell.y, cell.z}}},
                {{"type", "Builder"},
                 {"grid", "Builder"},
                 {"_constructionsSettings", {"test/b/types/Hut", "test/b/other/Hut", "test/b/types/Shed"}},
                 {"_constructionsSites", {"test/b/HutSite", "test/b/HutSiteB"}}}}}}}};
        // The description is written out as text and loaded as an asset, so its references are
        // resolved by the normal loader. The cast gives null if the result is no Template, which
        // the next check catches.
        auto* t = dynamic_cast<Template*>(Assets::LoadJsonText("test/b/Builder", tpl.dump()));
        ASSERT_NE(t, nullptr);
        SceneObject* b = th::Instantiate(*t);
        builder = b->GetComponent<Builder>();
        grid = b->GetComponent<Grid>();
        // Also confirms that the name Builder in the grid field led to the Grid on this same
        // object.
        ASSERT_TRUE(builder && grid && builder->grid.Get() == grid);
    }

    // A new site as the placer makes one: copied from the type's csPrefab
    // under the Builder, named after its template, then initialised.
    ConstructionSite* PlaceSite(ConstructionSettings& type, glm::vec3 at, float yaw = 0) {
        // The yaw is in degrees about the vertical axis. BuildWorld must have run, since the
        // Builder is dereferenced here.
        ConstructionSite* s = th::Instantiate(*type.csPrefab, at, Math::Euler(0, yaw, 0), &builder->object());
        // Builder::FindSiteTemplate looks templates up by object name, so the site has to carry
        // exactly the name of its template.
        s->object().SetName(type.csPrefab->object().name());
        s->Init(&type);
        return s;
    }

    static std::vector<std::string> Texts(const ConstructionSite& s) {
        std::vector<std::string> out;
        // A line without its widget still gives an entry, so the texts keep the same positions as
        // the lines. The site must have its cost panel.
        for (const Ref<UIResource>& r : s.uICost()->resources())
            out.push_back(r && r->tAmount ? r->tAmount->text() : std::string("(none)"));
        return out;
    }

    static std::string AllText(const LogCapture& log) {
        std::string s;
        for (const LogCapture::Entry& e : log.Entries())
            s += e.text + "\n";
        return s;
    }

    // Leaves out empty references and objects already asked to be destroyed, which can still be
    // reached until they are really removed. The order of the list is kept.
    template <class T> static std::vector<T*> Alive(const std::vector<Ref<T>>& list) {
        std::vector<T*> out;
        for (const Ref<T>& r : list)
            if (T* p = r.Get(); p && !p->object().destroyRequested()) out.push_back(p);
        return out;
    }

    // The three types belong to the asset store and are set in SetUp; the pointers after them stay
    // null until BuildWorld has run.
    ConstructionSettings* hutType = nullptr;
    ConstructionSettings* otherHut = nullptr;
    ConstructionSettings* shedType = nullptr;
    Player* player = nullptr;
    Grid* grid = nullptr;
    Builder* builder = nullptr;
};

} // namespace th::test
