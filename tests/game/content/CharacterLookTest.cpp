#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/CurvedWorldController.h"
#include "engine/render/Renderer.h"
#include "tests/engine/render/GlFixture.h"
#include "tests/game/content/CharacterFixture.h"

namespace th::content {
namespace {

struct Pose {
    const char* state;
    float normalizedTime;
    int typeAction;
    const char* tool; // shown, or null
};

// The character drawn on the island in its poses: standing, mid-stride, and
// each swing at its impact (the axe at a tree, the pickaxe at a rock), seen
// close up from the front, in profile, and from the play camera at the
// reference screen size. The checks read the colours where the shirt and the
// tools' steel must show; TH_CHARACTER_PNG names a folder to keep the
// pictures (character-front.png, character-side.png, character-play.png,
// character-back.png).
class CharacterLook : public CharacterContent {
protected:
    void SetUp() override {
        CharacterContent::SetUp();
        window_ = test::SharedGlWindow();
        if (!window_) GTEST_SKIP() << "no OpenGL 3.3 core context can be created here";
        window_->MakeCurrent();
    }
    void TearDown() override {
        Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
        CharacterContent::TearDown();
    }

    // A model in a pose, held there (the animator stops advancing).
    SceneObject* Posed(const Pose& p, glm::vec3 at, float yaw) {
        SceneObject* m = Spawn(at);
        if (!m) return nullptr;
        m->transform().SetEulerAngles({0, yaw, 0});
        Animator* a = AnimatorOf(m);
        a->SetFloat("Speed", 4.5f * (std::string(p.state) == "Walk"));
        a->SetBool("Action", p.typeAction != 0);
        a->SetInteger("TypeAction", p.typeAction);
        a->Play(p.state, p.normalizedTime);
        a->speed = 0;
        if (p.tool) Part(m, std::string("Body/ArmR/HandR/") + p.tool)->SetActive(true);
        return m;
    }
    // A copy of a source's model (no game components), for scale.
    void Prop(const char* templatePath, glm::vec3 at) {
        auto* t = Assets::Load<Template>(templatePath);
        ASSERT_NE(t, nullptr) << templatePath;
        Transform* model = t->root()->transform().Find("Model");
        ASSERT_NE(model, nullptr);
        Instantiate(model->object(), at, glm::quat(1, 0, 0, 0));
    }
    Color PixelAt(const Texture& shot, glm::vec3 world) {
        Camera* cam = Camera::MainOf(scene);
        glm::vec3 p = world;
        if (SceneObject* o = scene.Find("Curved World")) {
            if (auto* bend = o->GetComponent<CurvedWorldController>())
                p = bend->Bend(world, cam->transform().position());
        }
        const glm::vec3 s = cam->WorldToScreenPoint(p);
        return shot.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
    }
    void Keep(const Texture& shot, const char* name) {
        if (const char* dir = std::getenv("TH_CHARACTER_PNG")) shot.SavePng(std::string(dir) + "/" + name);
    }

    Window* window_ = nullptr;
};

// Chop and pick at the frame of their event; the walk at its widest stride.
const Pose kStand{"Idle", 0.0f, 0, nullptr};
const Pose kStride{"Walk", 0.0f, 0, nullptr};
// A harvest walked away from leaves its tool in hand.
const Pose kStrideWithAxe{"Walk", 0.25f, 0, "Axe"};
const Pose kChopTop{"Chop", 0.27f / 0.9f, 1, "Axe"};
const Pose kChop{"Chop", 0.45f / 0.9f, 1, "Axe"};
const Pose kPick{"Pick", 0.5f, 2, "Pickaxe"};
const Pose kPickTop{"Pick", 0.31f, 2, "Pickaxe"};
const Pose kGather{"Gather", 0.45f, 6, nullptr};

bool IsSteel(Color c) {
    return c.r > 0.35f && std::abs(c.r - c.g) < 0.12f && std::abs(c.g - c.b) < 0.15f;
}
bool IsShirt(Color c) {
    return c.r > c.g + 0.25f && c.r > c.b + 0.25f;
}

TEST_F(CharacterLook, PosesReadOnTheIsland) {
    LogCapture log;
    ASSERT_TRUE(LoadScene(scene, "scenes/Island"));
    Renderer* renderer = scene.AddSystem(std::make_unique<Renderer>(scene));
    ASSERT_TRUE(renderer->ok());
    Camera* cam = Camera::MainOf(scene);
    ASSERT_NE(cam, nullptr);
    const glm::vec3 playPosition = cam->transform().position();
    const glm::quat playRotation = cam->transform().rotation();

    // A row of poses in front of the island's centre.
    const Pose row[] = {kStand, kStride, kChopTop, kChop, kPick, kGather, kStrideWithAxe};
    SceneObject* models[7] = {};
    for (int i = 0; i < 7; ++i) {
        models[i] = Posed(row[i], {-4.2f + 1.4f * static_cast<float>(i), 0, 0}, 0);
        ASSERT_NE(models[i], nullptr);
    }
    Screen::SetSize(1600, 900);
    scene.Frame(kFrame);

    // Front, three quarters, on the sunny side (the sun shines from behind
    // the play camera, at -Z).
    for (SceneObject* m : models)
        m->transform().SetEulerAngles({0, 155, 0});
    cam->transform().SetPositionAndRotation({0, 1.6f, -6.5f}, Math::Euler({8, 0, 0}));
    scene.Frame(kFrame);
    Texture front;
    ASSERT_TRUE(renderer->ReadPixels(front));
    Keep(front, "character-front.png");
    {
        const Color shirt =
            PixelAt(front, Part(models[0], "Body/Torso")->transform().TransformPoint({0, 0.05f, 0.16f}));
        EXPECT_TRUE(IsShirt(shirt)) << shirt.ToHtml();
    }

    // Profile, the tool hand toward the camera: the swings' reach.
    for (SceneObject* m : models)
        m->transform().SetEulerAngles({0, 90, 0});
    scene.Frame(kFrame);
    Texture side;
    ASSERT_TRUE(renderer->ReadPixels(side));
    Keep(side, "character-side.png");
    {
        const Color blade = PixelAt(side, Part(models[3], "Body/ArmR/HandR/Axe/Blade")->transform().position());
        EXPECT_TRUE(IsSteel(blade)) << "axe blade " << blade.ToHtml();
    }

    // From the play camera at the reference size: one walking, one chopping
    // at a tree, one picking at a rock, one standing facing the camera.
    for (SceneObject* m : models)
        scene.DestroyImmediate(m);
    Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
    cam->transform().SetPositionAndRotation(playPosition, playRotation);
    SceneObject* chopper = Posed(kChopTop, {0, 0, 0}, 0);
    Prop("templates/sources/Tree", {0, 0, 1.25f});
    SceneObject* picker = Posed(kPick, {3.5f, 0, 0}, 0);
    Prop("templates/sources/Rock", {3.5f, 0, 1.45f});
    SceneObject* walker = Posed(kStride, {-3.0f, 0, -1.0f}, 35);
    SceneObject* stander = Posed(kStand, {-1.2f, 0, -3.5f}, 180);
    scene.Frame(kFrame);
    Texture play;
    ASSERT_TRUE(renderer->ReadPixels(play));
    Keep(play, "character-play.png");
    {
        const Color back = PixelAt(play, Part(picker, "Body/Torso")->transform().TransformPoint({0, 0.05f, -0.16f}));
        EXPECT_TRUE(IsShirt(back)) << back.ToHtml();
        // At the top of the swing the axe shows over the right shoulder.
        const Color axe = PixelAt(play, Part(chopper, "Body/ArmR/HandR/Axe/Blade")->transform().position());
        EXPECT_TRUE(IsSteel(axe)) << "axe blade " << axe.ToHtml();
    }

    // The play camera's angle from a third of its distance: the swings as
    // the player sees them, from above the character's back.
    for (SceneObject* m : {chopper, picker, walker, stander})
        scene.DestroyImmediate(m);
    SceneObject* topPick = Posed(kPickTop, {1.0f, 0, 0}, 0);
    SceneObject* topChop = Posed(kChop, {-1.0f, 0, 0}, 0);
    cam->transform().SetPositionAndRotation(glm::vec3(0, 6.1f, -5.1f), playRotation);
    scene.Frame(kFrame);
    Texture back;
    ASSERT_TRUE(renderer->ReadPixels(back));
    Keep(back, "character-back.png");
    {
        const Color pick = PixelAt(back, Part(topPick, "Body/ArmR/HandR/Pickaxe/Head")->transform().position());
        EXPECT_TRUE(IsSteel(pick)) << "pickaxe head " << pick.ToHtml();
        const Color blade = PixelAt(back, Part(topChop, "Body/ArmR/HandR/Axe/Blade")->transform().position());
        EXPECT_TRUE(IsSteel(blade)) << "axe blade at the impact " << blade.ToHtml();
    }
    for (const auto& e : log.Entries()) {
        if (e.level >= LogLevel::Warning) ADD_FAILURE() << e.text;
    }
}

} // namespace
} // namespace th::content
