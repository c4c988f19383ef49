// The scene's own bookkeeping seen from outside: which objects a destroy takes
// (whatever order they go in), how long its lists stay when a scene is built
// and torn down without frames, and deferred builds in a row or nested.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RecorderFixture.h"
#include "support/CountingAllocator.h"

namespace th::test {
namespace {

using SceneBookkeeping = SceneFixture;

// Objects leave the scene's ownership by swapping with the last one; an
// object moved that way must still be the one a later destroy takes, and no
// bystander may go in its place.
TEST_F(SceneBookkeeping, EachDestroyTakesItsOwnObjectWhateverTheOrder) {
    struct Tracked {
        std::string name;
        Ref<SceneObject> ref;
        bool alive;
    };
    std::vector<Tracked> tracked;
    auto make = [&](const std::string& name) { tracked.push_back({name, scene.CreateObject(name), true}); };
    auto destroy = [&](const std::string& name, bool now) {
        auto it = std::find_if(tracked.begin(), tracked.end(), [&](const Tracked& t) { return t.name == name; });
        ASSERT_NE(it, tracked.end());
        if (now) {
            scene.DestroyImmediate(it->ref.Get());
        } else {
            scene.Destroy(it->ref.Get());
            scene.Frame(kFrame);
        }
        it->alive = false;
    };
    for (const char* n : {"A", "B", "C", "D", "E", "F"})
        make(n);
    // Steps: the first goes (the last takes its place), a newcomer, then the
    // moved one and the newcomer, and so on through both ways of destroying.
    struct Step {
        const char* make;    // made first, when set
        const char* destroy; // then destroyed
        bool now;
    };
    const Step steps[] = {
        {nullptr, "A", true}, {"G", "F", true},     {nullptr, "G", false}, {"H", "B", true},
        {"I", "E", false},    {nullptr, "H", true}, {nullptr, "C", true},  {"J", "I", true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string("destroying ") + s.destroy);
        if (s.make) make(s.make);
        destroy(s.destroy, s.now);
        std::size_t alive = 0;
        for (const Tracked& t : tracked) {
            EXPECT_EQ(static_cast<bool>(t.ref), t.alive) << t.name;
            EXPECT_EQ(scene.Find(t.name) != nullptr, t.alive) << t.name;
            alive += t.alive ? 1 : 0;
        }
        EXPECT_EQ(scene.ObjectCount(), alive);
    }
}

class Plain : public Component {};

// A scene built and torn down without frames (a template store, a tool) keeps
// its component list as long as what is alive, not as long as all that ever
// lived; what stays keeps its order and still gets the dispatches.
TEST_F(SceneBookkeeping, ListsStayShortWithoutFrames) {
    Make("Keeper");
    for (int i = 0; i < 200; ++i) {
        SceneObject* o = scene.CreateObject("Gone" + std::to_string(i));
        Plain* p = o->AddComponent<Plain>();
        if (i % 2) scene.DestroyImmediate(p);
        scene.DestroyImmediate(o);
    }
    Make("Last");
    EXPECT_LT(scene.components().size(), 20u);
    EXPECT_EQ(scene.components().front(), scene.Find("Keeper")->GetComponent<Recorder>());
    journal.Clear();
    scene.Pause(true);
    EXPECT_EQ(journal.lines(), (Lines{"Keeper.Pause(true)", "Last.Pause(true)"}));
}

// A spawner copying a template once a frame from its update (built with the
// creation steps deferred, as a copy is) and removing the one before, by both
// ways of destroying. After a warm-up every frame of it costs the same
// allocations, however many came before.
class Copier : public Component {
public:
    int made = 0;

protected:
    void Update() override {
        if (last_) {
            if (made % 2)
                scene().Destroy(last_.Get());
            else
                scene().DestroyImmediate(last_.Get());
        }
        scene().BeginDeferAwake();
        SceneObject* root = scene().CreateObject("Copy");
        root->AddComponent<Plain>();
        scene().CreateObject("Part", root)->AddComponent<Plain>();
        scene().EndDeferAwake();
        last_ = root;
        ++made;
    }

private:
    Ref<SceneObject> last_;
};

std::size_t FramesOfCopies(Scene& scene, int frames) {
    AllocationCounter counter;
    for (int i = 0; i < frames; ++i)
        scene.Frame(kFrame);
    return counter.count();
}

TEST_F(SceneBookkeeping, CopyingEveryFrameCostsTheSameHoweverLongItRuns) {
    for (int i = 0; i < 10; ++i)
        scene.CreateObject("Tree")->AddComponent<Plain>();
    Copier* copier = scene.CreateObject("Copier")->AddComponent<Copier>();
    FramesOfCopies(scene, 300);
    const std::size_t hundred = FramesOfCopies(scene, 100);
    ASSERT_GT(hundred, 0u);
    EXPECT_EQ(FramesOfCopies(scene, 1000), 10 * hundred);
    EXPECT_EQ(copier->made, 1400);
    EXPECT_EQ(scene.ObjectCount(), 10u + 1u + 2u);
}

// Deferred builds one after another, and one made inside a creation step of
// another (a copy made in an Awake): each wakes its own objects in creation
// order, and the outer build goes on where it was.
TEST_F(SceneBookkeeping, DeferredBuildsInARowAndNested) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        journal.Clear();
        const std::string n = std::to_string(round);
        scene.BeginDeferAwake();
        Make("A" + n);
        Recorder* b = Make("B" + n);
        Make("C" + n);
        b->onAwake = [&](Recorder&) {
            scene.BeginDeferAwake();
            Make("X" + n);
            Make("Y" + n);
            scene.EndDeferAwake();
        };
        EXPECT_TRUE(journal.lines().empty());
        scene.EndDeferAwake();
        EXPECT_EQ(journal.Only({"Awake"}), (Lines{"A" + n + ".Awake", "B" + n + ".Awake", "X" + n + ".Awake",
                                                  "Y" + n + ".Awake", "C" + n + ".Awake"}));
        EXPECT_EQ(journal.Count("C" + n + ".OnEnable"), 1u);
    }
}

} // namespace
} // namespace th::test
