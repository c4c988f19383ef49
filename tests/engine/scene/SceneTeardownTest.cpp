// Tearing the scene down: its objects go first, with their destroy handlers,
// then its systems, and all of it while the scene is still the current one,
// so a handler or a system on its way out that looks up the current scene's
// interface, physics or tweens finds them and not nothing.
#include "RecorderFixture.h"

namespace th::test {
namespace {

class Watcher : public SceneSystem {
public:
    Watcher(Scene& scene, Journal& journal) : scene_(&scene), journal_(&journal) {}
    ~Watcher() override {
        journal_->Add(std::string("system.gone, current: ") + (Scene::Current() == scene_ ? "this" : "none"));
    }

private:
    Scene* scene_;
    Journal* journal_;
};

TEST(SceneTeardown, ObjectsThenSystemsWhileTheSceneIsStillCurrent) {
    Journal journal;
    auto scene = std::make_unique<Scene>();
    Scene* raw = scene.get();
    scene->AddSystem(std::make_unique<Watcher>(*scene, journal));
    Recorder* r = scene->CreateObject("A")->AddComponent<Recorder>(journal);
    r->onDestroy = [raw](Recorder& self) {
        self.Note(std::string("current: ") + (Scene::Current() == raw ? "this" : "none"));
    };
    scene->Frame(kFrame);
    journal.Clear();
    scene.reset();
    EXPECT_EQ(journal.lines(), (Lines{"A.OnDisable", "A.OnDestroy", "A.current: this", "system.gone, current: this"}));
    EXPECT_EQ(Scene::Current(), nullptr);
}

} // namespace
} // namespace th::test
