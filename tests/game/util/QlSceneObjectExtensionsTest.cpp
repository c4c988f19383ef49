/*
 * Checks helpers that find, create, re-layer, re-material and fade objects in a scene tree.
 * Lookups, creation and layers use a tree with repeated names and an inactive branch; materials
 * and fades build trees of their own. What is reached differs by helper: lookups and layer changes
 * go into inactive branches, while material changes and fades pass over inactive objects below the
 * root. Tweens advance as the test steps the scene, so fade values can be computed exactly for a
 * given number of frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/util/QlSceneObjectExtensions.h"

namespace th {
namespace {

using X = QlSceneObjectExtensions;

// Records whether Awake has run, which tells a component created under an active parent from one
// whose start is still held back.
class AwakeProbe : public Component {
public:
    bool awoke = false;

protected:
    void Awake() override { awoke = true; }
};

// root
//   a            (inactive)
//     n   <- a child named n with a grandchild also named n
//       n
//     deep
//       target
//   n-second
//   b
//     n
//     target
class QlSceneObjectExtensionsTest : public ::testing::Test {
protected:
    // Creation order is child order, and the lookup tests depend on it: a comes before n-second
    // and b, so a depth-first search meets a's subtree first.
    void SetUp() override {
        root = scene.CreateObject("root");
        a = Add("a", root);
        aN = Add("n", a);
        aNN = Add("n", aN);
        SceneObject* deep = Add("deep", a);
        deepTarget = Add("target", deep);
        nSecond = Add("n-second", root);
        b = Add("b", root);
        bN = Add("n", b);
        bTarget = Add("target", b);
        // Switched off after its subtree is built; the objects below stay active themselves but
        // are hidden by it.
        a->SetActive(false);
    }
    SceneObject* Add(const char* name, SceneObject* parent) { return scene.CreateObject(name, parent); }
    // Full paths tell objects with the same name apart, both in the comparison and in a failure
    // message: root/a/n against root/b/n.
    static std::vector<std::string> Paths(const std::vector<SceneObject*>& objects) {
        std::vector<std::string> out;
        for (const SceneObject* o : objects)
            out.push_back(o->Path());
        return out;
    }

    Scene scene;
    // These have no initial value and are valid only after SetUp; the scene owns the objects.
    SceneObject *root, *a, *aN, *aNN, *deepTarget, *nSecond, *b, *bN, *bTarget;
};

TEST_F(QlSceneObjectExtensionsTest, DirectChildByNameAndByNameStart) {
    EXPECT_EQ(X::GetChildSceneObjectByName(*root, "b"), b);
    EXPECT_EQ(X::GetChildSceneObjectByName(*root, "n"), nullptr); // not a direct child
    // The direct child is returned, not the grandchild of the same name, and a being inactive does
    // not matter.
    EXPECT_EQ(X::GetChildSceneObjectByName(*a, "n"), aN);
    EXPECT_EQ(X::GetChildSceneObjectByNameStart(*root, "n-"), nSecond);
    // A prefix may match where the full name does not: root has no direct child n, but n-second
    // begins with it.
    EXPECT_EQ(X::GetChildSceneObjectByNameStart(*root, "n"), nSecond);
    EXPECT_EQ(X::GetChildSceneObjectByNameStart(*root, ""), a); // everything starts with nothing
    EXPECT_EQ(X::GetChildSceneObjectByNameStart(*root, "x"), nullptr);
}

TEST_F(QlSceneObjectExtensionsTest, RecursiveLookupIsDepthFirstInChildOrder) {
    // a's subtree (inactive, still searched) comes before b's.
    EXPECT_EQ(X::GetChildSceneObjectByNameRec(*root, "target"), deepTarget);
    EXPECT_EQ(X::GetChildSceneObjectByNameRec(*root, "n"), aN); // the child before its own descendant
    // Starting from b limits the search to its subtree, so the target under a, found first from
    // root, is out of reach.
    EXPECT_EQ(X::GetChildSceneObjectByNameRec(*b, "target"), bTarget);
    EXPECT_EQ(X::GetChildSceneObjectByNameRec(*root, "root"), nullptr); // only descendants
}

TEST_F(QlSceneObjectExtensionsTest, CollectingLookupSkipsTheDescendantsOfAMatch) {
    // The nested root/a/n/n is left out because the search does not go below a match. A full name
    // is needed here, so n-second is absent too.
    EXPECT_EQ(Paths(X::GetChildSceneObjectsByNameRec(*root, "n")), (std::vector<std::string>{"root/a/n", "root/b/n"}));
    EXPECT_EQ(Paths(X::GetChildSceneObjectsByNameRec(*root, "target")),
              (std::vector<std::string>{"root/a/deep/target", "root/b/target"}));
    EXPECT_TRUE(X::GetChildSceneObjectsByNameRec(*root, "missing").empty());
}

TEST_F(QlSceneObjectExtensionsTest, AssertLogsOnlyWhenAskedAndNothingWasFound) {
    LogCapture log;
    // Covers the two silent cases: a miss without the flag, and a hit with it.
    X::GetChildSceneObjectByName(*root, "missing");
    X::GetChildSceneObjectByNameRec(*root, "n", true);
    EXPECT_TRUE(log.Entries().empty());
    // Each lookup gets a different missing name, so every log entry below can be tied to its call.
    EXPECT_EQ(X::GetChildSceneObjectByName(*root, "x1", true), nullptr);
    EXPECT_EQ(X::GetChildSceneObjectByNameStart(*b, "x2", true), nullptr);
    EXPECT_EQ(X::GetChildSceneObjectByNameRec(*a, "x3", true), nullptr);
    EXPECT_TRUE(X::GetChildSceneObjectsByNameRec(*root, "x4", true).empty());
    ASSERT_EQ(log.Entries().size(), 4u);
    EXPECT_EQ(log.Entries()[0].text, "root do not have object x1");
    // The message carries the searched object's own name, not its path, so it begins with b and
    // not root/b.
    EXPECT_EQ(log.Entries()[1].text, "b do not have object x2");
    EXPECT_EQ(log.Entries()[2].text, "a do not have object x3");
    EXPECT_EQ(log.Entries()[3].text, "root do not have object x4");
    EXPECT_EQ(log.Count(LogLevel::Error), 4u);
}

TEST_F(QlSceneObjectExtensionsTest, AddSceneObjectKeepsTheWorldOrigin) {
    // With the parent moved, turned and scaled, a child at the world origin needs local values
    // other than the defaults. The scale is uniform, so undoing it under a rotation leaves no
    // skew.
    b->transform().SetPosition({5, 6, 7});
    b->transform().SetEulerAngles({0, 90, 30});
    b->transform().SetLocalScale(glm::vec3(2));
    SceneObject* music = X::AddSceneObject(*b, "Music");
    EXPECT_EQ(music->name(), "Music");
    EXPECT_EQ(music->transform().parent(), &b->transform());
    // The new object must come last in child order, after n and target.
    EXPECT_EQ(&b->transform().GetChild(b->transform().childCount() - 1), &music->transform());
    EXPECT_TRUE(Math::Approximately(music->transform().position(), glm::vec3(0)));
    EXPECT_NEAR(Math::Angle(music->transform().rotation(), glm::quat(1, 0, 0, 0)), 0, 0.01f);
    // A world scale of 1 under a parent scaled by 2 means a local scale of 0.5.
    EXPECT_TRUE(Math::Approximately(music->transform().lossyScale(), glm::vec3(1)));
}

TEST_F(QlSceneObjectExtensionsTest, AddSceneObjectOfAComponentType) {
    AwakeProbe* named = X::AddSceneObject<AwakeProbe>(*b, "Probe");
    // Without a name the object is called after its component type.
    AwakeProbe* unnamed = X::AddSceneObject<AwakeProbe>(*b);
    // The component is returned even though its Awake has to wait for the parent.
    AwakeProbe* asleep = X::AddSceneObject<AwakeProbe>(*a, "Later"); // under an inactive parent
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->object().name(), "Probe");
    EXPECT_EQ(unnamed->object().name(), "AwakeProbe");
    EXPECT_EQ(named->object().transform().parent(), &b->transform());
    EXPECT_TRUE(named->awoke);
    EXPECT_FALSE(asleep->awoke);
    // Activating the parent must wake the probe within this call; no frame is run before the
    // check.
    a->SetActive(true);
    EXPECT_TRUE(asleep->awoke);
}

TEST_F(QlSceneObjectExtensionsTest, SetLayerRecReachesEveryDescendant) {
    // The starting object is included, and neither its inactive state nor the nesting stops the
    // change. Root and the b branch show that it does not spread upwards or sideways.
    X::SetLayerRec(*a, 5);
    for (SceneObject* o : {a, aN, aNN, deepTarget})
        EXPECT_EQ(o->layer(), 5) << o->Path();
    for (SceneObject* o : {root, b, bN})
        EXPECT_EQ(o->layer(), 0) << o->Path();
}

TEST_F(QlSceneObjectExtensionsTest, AddSceneObjectRTSitsAtItsParentsOriginAtItsParentsScale) {
    // The same placement as in the AddSceneObject test, to show the contrast: this helper follows
    // the parent's position and scale, where the other keeps the world origin and unit scale.
    b->transform().SetPosition({5, 6, 7});
    b->transform().SetEulerAngles({0, 90, 30});
    b->transform().SetLocalScale(glm::vec3(2));
    SceneObject* w = X::AddSceneObjectRT(*b, "Panel", 300, 120);
    EXPECT_EQ(w->name(), "Panel");
    EXPECT_EQ(w->transform().parent(), &b->transform());
    auto* rect = w->GetComponent<RectTransform>();
    ASSERT_NE(rect, nullptr);
    // Width and height end up in the size delta.
    EXPECT_EQ(rect->sizeDelta(), glm::vec2(300, 120));
    EXPECT_EQ(w->transform().localPosition(), glm::vec3(0));
    EXPECT_EQ(w->transform().localScale(), glm::vec3(1));
    // A zero local position puts the widget on b's origin, hence b's own world position.
    EXPECT_TRUE(Math::Approximately(w->transform().position(), glm::vec3(5, 6, 7)));
    EXPECT_TRUE(Math::Approximately(w->transform().lossyScale(), glm::vec3(2)));
    // The rotation is what keeping the world placement left: none in the world.
    EXPECT_NEAR(Math::Angle(w->transform().rotation(), glm::quat(1, 0, 0, 0)), 0, 0.01f);
}

TEST_F(QlSceneObjectExtensionsTest, AddSceneObjectRTUnderAWidgetStaysWhereItWasPut) {
    SceneObject* panel = scene.CreateObject("Panel");
    auto* panelRect = panel->AddComponent<RectTransform>();
    panelRect->SetSizeDelta({400, 200});
    panelRect->SetPivot({0, 0}); // the child's anchor point is off the parent's origin
    SceneObject* icon = X::AddSceneObjectRT(*panel, "Icon", 50, 40);
    auto* rect = icon->GetComponent<RectTransform>();
    rect->SyncUp(); // a layout pass
    // Read after the layout pass on purpose: a placement that ignored the offset between anchor
    // and origin could look right before it and shift during it.
    EXPECT_EQ(icon->transform().localPosition(), glm::vec3(0));
    EXPECT_EQ(rect->rect().size(), glm::vec2(50, 40));
}

// root          renderer, 2 slots
//   on          renderer, 3 slots
//     deep      renderer
//   off         (inactive) renderer
//     under     renderer (active itself, hidden by off)
TEST(QlSceneObjectExtensionsMaterialTest, ChangeAllMaterialFillsEverySlotOfTheActivePart) {
    Scene scene;
    auto grass = Material::Create(Material::Kind::Lit, Color(0, 1, 0));
    auto stone = Material::Create(Material::Kind::Lit, Color(0.5f, 0.5f, 0.5f));
    auto ghost = Material::Create(Material::Kind::Transparent, Color(1, 1, 1, 0.5f));
    // Fills the wanted number of slots with grass, so a slot the helper did not touch can be
    // recognised afterwards.
    auto renderer = [&](SceneObject* o, int slots) {
        auto* r = o->AddComponent<MeshRenderer>();
        r->materials.assign(static_cast<std::size_t>(slots), Ref<Material>(grass.get()));
        return r;
    };
    SceneObject* root = scene.CreateObject("root");
    SceneObject* on = scene.CreateObject("on", root);
    SceneObject* deep = scene.CreateObject("deep", on);
    SceneObject* off = scene.CreateObject("off", root);
    SceneObject* under = scene.CreateObject("under", off);
    MeshRenderer* reached[] = {renderer(root, 2), renderer(on, 3), renderer(deep, 1)};
    // The object under is active itself, so it shows that being hidden by a parent is enough to be
    // left out.
    MeshRenderer* hidden[] = {renderer(off, 1), renderer(under, 2)};
    // Switched off after the renderers are added, so the inactive part has materials that could be
    // changed by mistake.
    off->SetActive(false);

    X::ChangeAllMaterial(*root, stone.get());
    for (MeshRenderer* r : reached) {
        for (const Ref<Material>& m : r->materials)
            EXPECT_EQ(m.Get(), stone.get()) << r->object().Path();
    }
    for (MeshRenderer* r : hidden) {
        for (const Ref<Material>& m : r->materials)
            EXPECT_EQ(m.Get(), grass.get()) << r->object().Path();
    }

    // An inactive root is still reached, with what is active below it.
    root->SetActive(false);
    // A third material tells this pass from the first: reached slots go from stone to ghost, while
    // hidden ones must still hold the grass they began with.
    X::ChangeAllMaterial(*root, ghost.get());
    for (MeshRenderer* r : reached)
        EXPECT_EQ(r->materials.back().Get(), ghost.get()) << r->object().Path();
    for (MeshRenderer* r : hidden)
        EXPECT_EQ(r->materials.back().Get(), grass.get()) << r->object().Path();
}

// root          Image, with a colour tween running
//   label       Image and Text, the text with an alpha tween running
//     caption   Text
//   hidden      (inactive)
//     icon      Image
class QlSceneObjectExtensionsFadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The time scale is global, so a value left by another test would change how fast the
        // tweens run.
        Time::SetTimeScale(1);
        root = scene.CreateObject("root");
        rootImage = root->AddComponent<Image>();
        SceneObject* label = scene.CreateObject("label", root);
        labelImage = label->AddComponent<Image>();
        labelText = label->AddComponent<Text>();
        caption = scene.CreateObject("caption", label)->AddComponent<Text>();
        SceneObject* hidden = scene.CreateObject("hidden", root);
        icon = scene.CreateObject("icon", hidden)->AddComponent<Image>();
        hidden->SetActive(false);
    }
    // Steps of 0.25 are exact in binary, so four frames make exactly one second.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            scene.Frame(0.25f);
    }
    // Counts the tweens of this scene alone, which leaves other tests out of the number.
    std::size_t ActiveTweens() { return TweenSystem::Of(scene).ActiveCount(); }

    Scene scene;
    SceneObject* root = nullptr;
    Image* rootImage = nullptr;
    Image* labelImage = nullptr;
    Text* labelText = nullptr;
    Text* caption = nullptr;
    Image* icon = nullptr;
};

TEST_F(QlSceneObjectExtensionsFadeTest, RunningTweensCompleteThenEachWidgetFadesOnce) {
    // Counts completions, to prove that the tween's callback ran once, and not merely that its
    // final colour was set.
    int colourDone = 0;
    Tween::To(
        rootImage, [this] { return rootImage->color(); }, [this](const Color& c) { rootImage->SetColor(c); },
        Color(1, 0, 0, 1), 2)
        .OnComplete([&] { ++colourDone; });
    Tween::To(
        labelText, [this] { return labelText->alpha(); }, [this](float a) { labelText->SetAlpha(a); }, 0.0f, 2);
    // A quarter of a second into two-second tweens, so both are clearly unfinished when the fade
    // begins.
    Frames(1);
    ASSERT_EQ(ActiveTweens(), 2u);

    // The old tweens must be completed before the fades read their starting values. The label's
    // text therefore starts from 0 and the other widgets from 1.
    X::FadeAll(*root, 0.2f, 1);
    // The running tweens landed on their ends and called back.
    EXPECT_EQ(colourDone, 1);
    EXPECT_EQ(rootImage->color(), Color(1, 0, 0, 1));
    EXPECT_EQ(labelText->alpha(), 0.0f);
    // One fade per widget: root's image, label's image and text, caption.
    EXPECT_EQ(ActiveTweens(), 4u);

    Frames(2); // half way, default ease: OutQuad(0.5) = 0.75
    // From 1 to 0.2 is a drop of 0.8, and three quarters of it leaves 0.4; without easing it would
    // be 0.6.
    EXPECT_FLOAT_EQ(rootImage->alpha(), 1 - 0.8f * 0.75f);
    EXPECT_FLOAT_EQ(labelImage->alpha(), 1 - 0.8f * 0.75f);
    EXPECT_FLOAT_EQ(caption->alpha(), 1 - 0.8f * 0.75f);
    // From 0 up to 0.2, three quarters of the way, is 0.15.
    EXPECT_FLOAT_EQ(labelText->alpha(), 0.2f * 0.75f); // from where its own tween left it
    // Completes the one-second fade. The end value is compared exactly, so the last step must land
    // on it and not just near it.
    Frames(2);
    for (const Graphic* g : std::initializer_list<const Graphic*>{rootImage, labelImage, labelText, caption})
        EXPECT_EQ(g->alpha(), 0.2f) << g->object().Path();
    EXPECT_EQ(rootImage->color().r, 1.0f) << "only the alpha fades";
    EXPECT_EQ(ActiveTweens(), 0u);

    EXPECT_EQ(icon->alpha(), 1.0f) << "under an inactive object";
    EXPECT_FALSE(Tween::IsTweening(icon));
}

TEST_F(QlSceneObjectExtensionsFadeTest, AWidgetDestroyedByACompletionIsSkipped) {
    // This callback runs inside FadeAll, when the running tween is completed, so a widget
    // disappears between the completions and the start of the fades.
    Tween::To(
        rootImage, [this] { return rootImage->alpha(); }, [this](float a) { rootImage->SetAlpha(a); }, 0.5f, 1)
        .OnComplete([this] { scene.DestroyImmediate(caption); });
    X::FadeAll(*root, 0, 1);
    // One fewer than the four widgets of the previous test, because the caption is gone. Its
    // member pointer must not be used from here on.
    EXPECT_EQ(ActiveTweens(), 3u); // root's image, label's image and text
    // Running the fades to their end shows that none of them still reaches for the destroyed
    // caption.
    Frames(4);
    EXPECT_EQ(labelText->alpha(), 0.0f);
}

} // namespace
} // namespace th
