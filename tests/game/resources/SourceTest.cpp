/*
 * Exercises resource sources from hit to disappearance. A gather throws pickups toward the given
 * target, raises a gain text with the yield, and shrinks the source until it is destroyed; a hit
 * drives the animator and the onHit listeners. The tests count pickups by name across the whole
 * scene, so the target stands far enough away that none is collected before it is counted. Sources
 * are placed as copies of the fixture's templates, and private fields are changed on the copy.
 */
#include <set>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "tests/game/resources/ResourcesFixture.h"

namespace th::test {
namespace {

class SourceTest : public ResourcesFixture {
protected:
    void SetUp() override {
        ResourcesFixture::SetUp();
        BuildStock();
        target = scene().CreateObject("Target");
        // About 50 units away, so the pickups are still in flight when a test counts them.
        target->transform().SetPosition({0, 2, -50});
    }
    Text* GainText(FloatingText* g) { return g->object().transform().Find("Value")->object().GetComponent<Text>(); }
    SceneObject* target = nullptr;
};

// The upper bound is exclusive, so 3..5 gives 3 or 4. Equal bounds such as 4..4 still give 4
// instead of nothing.
TEST_F(SourceTest, YieldIsDrawnFromMinUpToButNotIncludingMax) {
    struct Case {
        int min, max;
        std::set<int> allowed;
    } cases[] = {{3, 5, {3, 4}}, {2, 3, {2}}, {4, 4, {4}}, {0, 1, {0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
        std::set<int> seen;
        // With even odds, 40 draws miss one of two values with a chance of about 2 in 2^40, so the
        // seen set can be compared exactly.
        for (int i = 0; i < 40; ++i) {
            RESGenerator* g = Place(*tree, {0, 2, 0});
            SetFields(*g, Json{{"_minResources", c.min}, {"_maxResources", c.max}});
            g->OnGather(target);
            const int n = static_cast<int>(Live<RES>("Wood").size());
            seen.insert(n);
            const std::vector<FloatingText*> gains = Live<FloatingText>("Gain");
            ASSERT_EQ(gains.size(), 1u);
            // A yield of 0 still shows a gain text, but without the plus sign.
            EXPECT_EQ(GainText(gains[0])->text(), n >= 1 ? "+" + std::to_string(n) : std::to_string(n));
            // Live searches the whole scene, so anything left from this pass would be counted in
            // the next yield.
            for (RES* p : Live<RES>("Wood"))
                scene().Destroy(&p->object());
            scene().Destroy(&gains[0]->object());
            scene().Destroy(&g->object());
            Frame();
        }
        EXPECT_EQ(seen, c.allowed);
    }
}

TEST_F(SourceTest, GatherThrowsNamedPickupsAroundTheSourceAndShrinksItAway) {
    RESGenerator* g = Place(*tree, {3, 2, 1});
    SetFields(*g, Json{{"_height", 1.5f}, {"_explosionRadius", 0.5f}});
    auto* collider = g->object().GetComponent<CapsuleCollider>();
    g->OnGather(target);
    // The source leaves the harvesting layer and loses its collider at once, although the object
    // stays until its shrink ends.
    EXPECT_FALSE(collider->enabled());
    EXPECT_EQ(g->object().layer(), 0);
    const std::vector<RES*> pickups = Live<RES>("Wood");
    ASSERT_EQ(pickups.size(), 3u);
    for (RES* p : pickups) {
        // The centre is the source's position raised by _height: 2 + 1.5 = 3.5. The positions are
        // read before any frame runs, so the jumps have not moved the pickups yet.
        EXPECT_LE(glm::distance(p->transform().position(), glm::vec3(3, 3.5f, 1)), 0.5f + 1e-4f);
        // Pickups have no parent; as children of the source they would shrink and be destroyed
        // with it.
        EXPECT_EQ(p->transform().parent(), nullptr);
    }
    g->OnGather(target);
    EXPECT_EQ(Live<RES>("Wood").size(), 3u) << "a source is gathered once";
    Seconds(0.1f);
    const float mid = g->transform().localScale().y;
    EXPECT_LT(mid, 1.1f);
    // The handle is taken while the source is alive and can be tested after the destruction, when
    // the raw pointer g must not be used.
    Ref<RESGenerator> ref(g);
    Seconds(0.2f);
    EXPECT_FALSE(ref) << "destroyed when the shrink ends";
}

TEST_F(SourceTest, GainTextFadesToAQuarterThenGoes) {
    RESGenerator* g = Place(*tree, {0, 2, 0});
    g->OnGather(target);
    FloatingText* gain = Live<FloatingText>("Gain").at(0);
    Ref<FloatingText> ref(gain);
    Text* text = GainText(gain);
    EXPECT_EQ(text->text(), "+3");
    const glm::vec3 start = text->transform().position();
    // 59 frames are 0.983 s, just short of the lifetime: the text still exists, with its fade and
    // its rise of 2 units nearly complete. Two more frames pass 1 s and remove it.
    Frames(59); // lifeTime 1 s
    ASSERT_TRUE(ref);
    EXPECT_NEAR(text->alpha(), 0.25f, 0.02f);
    EXPECT_NEAR(gain->object().transform().Find("Icon")->object().GetComponent<Image>()->alpha(), 0.25f, 0.02f);
    EXPECT_NEAR(text->transform().position().y, start.y + 2, 0.1f);
    Frames(2);
    EXPECT_FALSE(ref);
}

TEST_F(SourceTest, HitAndGatherSetTheAnimatorAndFireOnHit) {
    RESGenerator* g = Place(*tree, {0, 2, 0});
    g->object().AddComponent<Animator>()->controller = Assets::Load<AnimatorController>("anim/Source");
    // The animator is found at the creation step, as the template has it.
    RESGenerator* withAnimator = th::Instantiate(*g, glm::vec3(4, 2, 0), glm::quat(1, 0, 0, 0));
    int hits = 0;
    withAnimator->onHit.AddListener([&hits] { ++hits; });
    withAnimator->OnHit(target, 0.5f);
    Animator* a = withAnimator->object().GetComponent<Animator>();
    EXPECT_EQ(hits, 1);
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.5f);
    EXPECT_TRUE(a->GetBool("Hit"));
    // Hit without arguments also fires onHit and sets a speed of 1, replacing the 0.5 of the
    // previous hit.
    withAnimator->Hit();
    EXPECT_EQ(hits, 2);
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 1.0f);
    withAnimator->OnGather(target);
    EXPECT_TRUE(a->GetBool("Gathered"));
}

// Whatever a hit sets off besides the animation is bound in the source's
// template; each copy's binding calls into that copy.
class HitProbe : public Component {
public:
    int count = 0;
    void Count() { ++count; }
    // The name given here is the one the template's "operation" entry refers to.
    static void Reflect(Fields<HitProbe>& f) { f.Operation("Count", &HitProbe::Count); }
};
TH_REGISTER_TYPE(HitProbe, void)

TEST_F(SourceTest, OnHitListenersBoundInTheTemplateCallIntoEachCopy) {
    Load("test/res/Chime", R"({"template": {"name": "Chime", "layer": 8, "components": [
           {"type": "RESGenerator", "resource": "test/res/Wood", "gatherTime": 1,
            "onHit": [{"target": "Chime/Spark", "type": "HitProbe", "operation": "Count"}]}],
           "children": [{"name": "Spark", "components": [{"type": "HitProbe"}]}]}})");
    auto* chime = Assets::Load<RESGenerator>("test/res/Chime");
    ASSERT_NE(chime, nullptr);
    RESGenerator* a = Place(*chime, {0, 2, 0});
    RESGenerator* b = Place(*chime, {4, 2, 0});
    // Unequal hit counts tell the copies apart: a binding that still pointed at the template would
    // leave both at 0, and one shared by the copies would give them the same sum.
    a->OnHit(target, 1);
    a->OnHit(target, 1);
    b->OnHit(target, 1);
    EXPECT_EQ(a->object().transform().Find("Spark")->object().GetComponent<HitProbe>()->count, 2);
    EXPECT_EQ(b->object().transform().Find("Spark")->object().GetComponent<HitProbe>()->count, 1);
}

TEST_F(SourceTest, RunnerGatherGoesTowardTheMainCamera) {
    SceneObject* cam = scene().CreateObject("Camera");
    cam->AddComponent<Camera>();
    cam->transform().SetPosition({0, 2, 1});
    RESGenerator* g = Place(*tree, {0, 2, 0});
    // The operation is found by name and called with the source alone, so no target is passed and
    // the pickups head for the camera.
    const TypeInfo::Operation* op = TypeRegistry::Of<RESGenerator>()->FindOperation("Gather");
    ASSERT_NE(op, nullptr);
    (*op)(*g);
    EXPECT_EQ(Live<RES>("Wood").size(), 3u);
    // At 60 frames a second the growing steps add up to about 7.5 * t * t units, so 3 s covers the
    // jump and the short way to the camera.
    Seconds(3);
    EXPECT_EQ(wood->GetAmount(), 3) << "the pickups reached the camera";
}

} // namespace
} // namespace th::test
