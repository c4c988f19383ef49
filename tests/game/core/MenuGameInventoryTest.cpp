#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/core/MenuGame.h"
#include "game/resources/InventoryResources.h"
#include "tests/game/GameFixture.h"

namespace th {
namespace {

// The inventory as the HUD sees it, noting when its Display is called.
class SpyInventory : public InventoryResources {
public:
    void Display() override {
        ++displays;
        displayedAt = Time::time();
        InventoryResources::Display();
    }
    int displays = 0;
    float displayedAt = -1;
};

// A bare HUD: the bag in the top-left corner, RoundEffect resting on it,
// and the inventory screen (stretched, inactive) with its close button.
class MenuGameInventory : public test::ServicesEnvironment {
protected:
    void Build(bool withInventory = true) {
        scene().BeginDeferAwake();
        SceneObject* root = scene().CreateObject("MenuGame");
        root->AddComponent<Canvas>();
        hud = root->AddComponent<MenuGame>();
        hud->bInventory = Widget<Button>(*root, "bInventory", {0, 1}, {180, -190}, {240, 250});
        hud->RoundEffect = Ref<RectTransform>(
            Widget<Image>(*root, "RoundEffect", {0, 1}, {180, -190}, {240, 240})->GetComponent<RectTransform>());
        hud->RoundEffect->object().SetActive(false);
        if (withInventory) {
            SceneObject* screen = scene().CreateObject("Inventory", root);
            auto* rt = screen->AddComponent<RectTransform>();
            rt->SetAnchors({0, 0}, {1, 1});
            rt->SetSizeDelta({0, 0});
            inventory = screen->AddComponent<SpyInventory>();
            hud->bInventoryExit = Widget<Button>(*screen, "bInventoryExit", {0.5f, 0}, {0, 200}, {460, 160});
            screen->SetActive(false);
        }
        scene().EndDeferAwake();
        root->SetActive(true);
        Frame();
        rest = hud->RoundEffect->transform().position();
    }
    template <class W>
    W* Widget(SceneObject& parent, const char* name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
        SceneObject* o = scene().CreateObject(name, &parent);
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetAnchors(anchor, anchor);
        rt->SetAnchoredPosition(pos);
        rt->SetSizeDelta(size);
        if constexpr (std::is_same_v<W, Button>) o->AddComponent<Image>();
        return o->AddComponent<W>();
    }

    // Runs frames until `done` holds (checked after each) and returns the
    // game time since the last Mark(); -1 when it does not within 2 s.
    void Mark() { t0 = Time::time(); }
    float Until(const std::function<bool()>& done) {
        for (int i = 0; i < 120; ++i) {
            Frame();
            if (done()) return Time::time() - t0;
        }
        return -1;
    }

    SceneObject& bag() const { return hud->bInventory->object(); }
    SceneObject& effect() const { return hud->RoundEffect->object(); }
    glm::vec3 effectScale() const { return hud->RoundEffect->transform().localScale(); }
    glm::vec3 effectAt() const { return hud->RoundEffect->transform().position(); }

    MenuGame* hud = nullptr;
    SpyInventory* inventory = nullptr;
    glm::vec3 rest{0};
    float t0 = 0;
};

// A frame and a half either side of the step: a step of the wrong length
// or a step skipped moves these by 0.1 s or more.
constexpr float kSlack = 1.5f / 60.0f;

TEST_F(MenuGameInventory, RoundEffectRestsWhereTheSceneLaidItOut) {
    Build();
    EXPECT_EQ(hud->inventory(), inventory) << "found among the inactive children";
    // 180 in from the left, 190 down from the top of the 1248 x 2688 screen.
    EXPECT_NEAR(hud->initPosRoundEffect().x, 180.0f, 1e-3f);
    EXPECT_NEAR(hud->initPosRoundEffect().y, 2688.0f - 190.0f, 1e-3f);
    EXPECT_EQ(hud->initPosRoundEffect().z, 0.0f);
}

TEST_F(MenuGameInventory, OpeningShrinksTheEffectFliesItToTheCentreAndDisplaysOnlyWhenTheInventoryIsFull) {
    Build();
    Mark();
    hud->bInventory->onClick.Invoke();
    EXPECT_FALSE(bag().activeSelf()) << "the bag goes at once";
    EXPECT_TRUE(effect().activeSelf());

    // 0.2 s: shrunk to half, still resting on the bag.
    EXPECT_NEAR(Until([&] { return effectScale().x <= 0.5f + 1e-4f; }), 0.2f, kSlack);
    EXPECT_NEAR(effectScale().y, 0.5f, 1e-4f);
    EXPECT_NEAR(glm::distance(effectAt(), rest), 0.0f, 1.0f);
    EXPECT_FALSE(inventory->object().activeSelf());

    // 0.5 s: at the centre, it goes and the inventory grows from a third.
    EXPECT_NEAR(Until([&] { return !effect().activeSelf(); }), 0.5f, kSlack);
    EXPECT_NEAR(effectAt().x, 624.0f, 1e-3f);
    EXPECT_NEAR(effectAt().y, 1344.0f, 1e-3f);
    EXPECT_TRUE(inventory->object().activeSelf());
    EXPECT_GE(inventory->transform().localScale().x, 1.0f / 3.0f - 1e-4f);
    EXPECT_LT(inventory->transform().localScale().x, 0.45f) << "just started growing";
    EXPECT_EQ(inventory->displays, 0) << "shown, but not displayed while it grows";

    // 0.8 s: full size, and only then Display.
    Until([&] { return inventory->displays > 0; });
    EXPECT_NEAR(inventory->displayedAt - t0, 0.8f, kSlack);
    EXPECT_NEAR(inventory->transform().localScale().x, 1.0f, 1e-4f);
    Frames(30);
    EXPECT_EQ(inventory->displays, 1);
    EXPECT_FALSE(bag().activeSelf());
    EXPECT_FALSE(effect().activeSelf());
    EXPECT_NEAR(effectScale().x, 0.5f, 1e-4f) << "it waits at the centre, at half size";
}

TEST_F(MenuGameInventory, ClosingShrinksTheInventoryAndBringsTheBagBackOnlyAtTheEnd) {
    Build();
    hud->OpenInventory();
    Frames(60);
    ASSERT_EQ(inventory->displays, 1);

    Mark();
    hud->bInventoryExit->onClick.Invoke();
    // 0.3 s: shrunk towards a quarter, then hidden; the effect sets off back.
    EXPECT_NEAR(Until([&] { return !inventory->object().activeSelf(); }), 0.3f, kSlack);
    EXPECT_NEAR(inventory->transform().localScale().x, 0.25f, 1e-4f);
    EXPECT_TRUE(effect().activeSelf());
    EXPECT_FALSE(bag().activeSelf());

    // 0.6 s: at rest again, then it grows back to full size.
    EXPECT_NEAR(Until([&] { return glm::distance(effectAt(), rest) < 1e-3f; }), 0.6f, kSlack);
    EXPECT_NEAR(effectScale().x, 0.5f, 0.05f);
    EXPECT_FALSE(bag().activeSelf());

    // 0.8 s: the bag is back, the effect gone, at scale 1.
    EXPECT_NEAR(Until([&] { return bag().activeSelf(); }), 0.8f, kSlack);
    EXPECT_FALSE(effect().activeSelf());
    EXPECT_NEAR(effectScale().x, 1.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(effectAt(), rest), 0.0f, 1e-3f);

    // And again: the same flight from the same resting place.
    hud->OpenInventory();
    Frames(60);
    EXPECT_EQ(inventory->displays, 2);
    EXPECT_NEAR(effectAt().x, 624.0f, 1e-3f);
}

TEST_F(MenuGameInventory, WithoutAnInventoryTheBagSaysSoAndStays) {
    Build(false);
    LogCapture log;
    hud->OpenInventory();
    Frames(60);
    EXPECT_TRUE(log.Contains("MenuGame/MenuGame: no InventoryResources under the HUD; the inventory does not open",
                             LogLevel::Error));
    EXPECT_TRUE(bag().activeSelf());
    EXPECT_FALSE(effect().activeSelf());
}

} // namespace
} // namespace th
