/*
 * Presses catalogue buttons and checks that the Builder gets a ghost of the right type under the
 * middle of the view. SetUp loads two templates from memory, makes two types, reads them into a
 * Builder by name and gives the menu a single page for both buttons. The test puts the player in
 * build mode, Tap poses the camera and fires a button's click, and Ghosts reads the outcome from
 * the Builder's children.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Math.h"
#include "engine/data/Assets.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/building/Builder.h"
#include "game/building/BuilderController.h"
#include "game/building/ConstructionSettings.h"
#include "tests/game/building/CatalogueAccess.h"
#include "tests/game/player/PlayerFixture.h"

namespace th {
namespace {

class Catalogue : public ReadContext {
public:
    explicit Catalogue(std::vector<ConstructionSettings*> types) : types_(std::move(types)) {}
    Object* ResolveReference(const std::string& text, const RefKind&) override {
        // The first type with the name wins, and an unknown name resolves to null.
        for (ConstructionSettings* t : types_)
            if (t->name() == text) return t;
        return nullptr;
    }

private:
    std::vector<ConstructionSettings*> types_;
};

// The player with its real builder controller, a Builder with two types
// whose finished buildings are templates, and the catalogue screen on one
// page; the camera looks straight down at the ground from 20 units up.
class CatalogueTapTest : public test::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        ASSERT_NE(Assets::LoadJsonText("mem/Hut", R"({"template": {"name": "Hut", "components": [
            {"type": "Construction"}]}})"),
                  nullptr);
        ASSERT_NE(Assets::LoadJsonText("mem/Item", R"({"template": {"name": "Item", "components": [
            {"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}, {"type": "bConstructionItem"}]}})"),
                  nullptr);
        for (const char* name : {"Hut", "Tower"}) {
            auto s = std::make_unique<ConstructionSettings>();
            s->SetName(name);
            // Both types share the Hut building, so a ghost called Tower can only have got that
            // name from its type, not from the template.
            s->prefab = Assets::Load<Construction>("mem/Hut");
            types.push_back(std::move(s));
        }
        BuildPlayer();
        // Waking is held back until the Builder has its types and the menu its page and button
        // template; otherwise they would wake with those values still empty.
        scene().BeginDeferAwake();
        builderObject = scene().CreateObject("Builder");
        auto* b = builderObject->AddComponent<Builder>();
        Catalogue ctx({types[0].get(), types[1].get()});
        TypeRegistry::Of<Builder>()->ReadObject(Json{{"_constructionsSettings", {"Hut", "Tower"}}}, *b, ctx);
        SceneObject* canvas = scene().CreateObject("Catalogue");
        canvas->AddComponent<Canvas>();
        SceneObject* screen = scene().CreateObject("ContructionMenu", canvas);
        screen->AddComponent<RectTransform>();
        auto* menu = screen->AddComponent<ContructionMenu>();
        page = scene().CreateObject("Page", screen);
        page->AddComponent<RectTransform>();
        page->AddComponent<HorizontalLayoutGroup>();
        // Neither type sets a category, so both buttons land on this one page in catalogue order:
        // Tap(0) is Hut and Tap(1) is Tower.
        CatalogueTestAccess::SetMenu(*menu, {Ref<SceneObject>(page)}, Assets::Load<bConstructionItem>("mem/Item"));
        scene().EndDeferAwake();
        Frame();
    }
    void TearDown() override {
        PlayerFixture::TearDown();
        Assets::UnloadAll();
    }

    Button* ButtonOf(int i) { return page->transform().children()[i]->object().GetComponent<Button>(); }
    // The tap, with the camera as the builder mode has it this frame.
    void Tap(int i) {
        camera->transform().SetPosition({0.3f, 20, 0.6f});
        camera->transform().SetRotation(Math::Euler(90, 0, 0));
        ButtonOf(i)->onClick.Invoke();
    }
    std::vector<SceneObject*> Ghosts() {
        std::vector<SceneObject*> out;
        // A ghost already asked to go may stay a child for a while, so it is left out. Each child
        // of the Builder must carry a Construction, since the result is used unchecked.
        for (const Transform* t : builderObject->transform().children())
            if (!t->object().GetComponent<Construction>()->destroyRequested()) out.push_back(&t->object());
        return out;
    }

    // Owns the types for the whole test, because the Builder and the buttons refer to these same
    // objects.
    std::vector<std::unique_ptr<ConstructionSettings>> types;
    SceneObject* builderObject = nullptr;
    SceneObject* page = nullptr;
};

TEST_F(CatalogueTapTest, ATapAsksTheBuilderForAGhostOfItsTypeAtTheScreenCentre) {
    player->SwitchMode(Player::Mode::Build);
    Frames(5);
    Tap(1);
    ASSERT_EQ(Ghosts().size(), 1u);
    SceneObject* ghost = Ghosts()[0];
    EXPECT_EQ(ghost->name(), "Tower");
    EXPECT_EQ(builder->mode(), BuilderController::Mode::Create);
    // Straight below the camera, on the grid.
    const glm::vec3 at = ghost->transform().position();
    // The view ray meets the ground at x 0.3, z 0.6, and snapping to whole units gives x 0 and z
    // 1. The two offsets round in opposite directions, so a position left unsnapped or cut down to
    // the lower unit would fail.
    EXPECT_NEAR(at.x, 0.0f, 1e-3f);
    EXPECT_NEAR(at.z, 1.0f, 1e-3f);
    EXPECT_NEAR(at.y, 0.0f, 1e-3f);

    // The screen stays open: the next tap makes the other type's ghost.
    Tap(0);
    Frame();
    // The count is left open here, as the Tower ghost may still be on its way out; the newest
    // child is the last one.
    ASSERT_FALSE(Ghosts().empty());
    EXPECT_EQ(Ghosts().back()->name(), "Hut");
}

} // namespace
} // namespace th
