// Listeners bound in scene and template files: resolved at load, called
// ahead of the code's listeners, copied with templates, reported when they
// do not resolve, skipped once their target is gone, shown in dumps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataTestTypes.h"
#include "engine/core/Log.h"
#include "engine/data/Dump.h"
#include "support/CountingAllocator.h"

namespace th::datatest {

using Calls = std::vector<std::string>;

Calls& BellCalls() {
    static Calls calls;
    return calls;
}

// Records "<object path>.<operation>" for every operation called on it.
class BtBell : public Component {
public:
    void Ring() { BellCalls().push_back(object().Path() + ".Ring"); }
    void Chime() { BellCalls().push_back(object().Path() + ".Chime"); }
    // Counts without allocating.
    void Tick() { ++Ticks(); }
    static int& Ticks() {
        static int ticks = 0;
        return ticks;
    }
    static void Reflect(Fields<BtBell>& f) {
        f.Operation("Ring", &BtBell::Ring).Operation("Chime", &BtBell::Chime).Operation("Tick", &BtBell::Tick);
    }
};

class BtLoudBell : public BtBell {
public:
    void Boom() { BellCalls().push_back(object().Path() + ".Boom"); }
    static void Reflect(Fields<BtLoudBell>& f) { f.Operation("Boom", &BtLoudBell::Boom); }
};

class BtMute : public Component {};

class BtEmitter : public Component {
public:
    Event<> onHit;
    Event<int, int> onUpdate;
    static void Reflect(Fields<BtEmitter>& f) {
        f.Field("onHit", &BtEmitter::onHit).Field("onUpdate", &BtEmitter::onUpdate);
    }
};

TH_REGISTER_TYPE(BtBell, void)
TH_REGISTER_TYPE(BtLoudBell, BtBell)
TH_REGISTER_TYPE(BtMute, void)
TH_REGISTER_TYPE(BtEmitter, void)

namespace {

class BoundEvents : public ::testing::Test {
protected:
    BoundEvents() {
        BellCalls().clear();
        BtBell::Ticks() = 0;
    }

    // Loads `text` as a scene and returns the emitter on `path`.
    BtEmitter* Load(const std::string& text, const std::string& path = "Tree",
                    SceneLoadResult expected = SceneLoadResult::Loaded) {
        EXPECT_EQ(LoadSceneText(scene, text, "scenes/Bound.json"), expected);
        SceneObject* o = scene.Find(path);
        return o ? o->GetComponent<BtEmitter>() : nullptr;
    }

    FixtureAssets assets;
    Scene scene;
};

// Three bells in the scene: the tree's own visual, the tree itself, and one
// further down the file (a forward reference).
constexpr const char* kForest = R"([
  {"name": "Tree", "components": [
     {"type": "BtEmitter",
      "onHit": [{"target": "Tree/Visual", "type": "BtBell", "operation": "Ring"},
                {"target": "Bell", "type": "BtBell", "operation": "Chime"},
                {"target": "Tree", "type": "BtBell", "operation": "Ring"}],
      "onUpdate": [{"target": "Bell", "type": "BtBell", "operation": "Ring"}]},
     {"type": "BtBell"}],
   "children": [{"name": "Visual", "components": [{"type": "BtBell"}]}]},
  {"name": "Bell", "components": [{"type": "BtBell"}]}
])";

TEST_F(BoundEvents, BoundListenersRunInFileOrderBeforeTheCodesOwn) {
    BtEmitter* e = Load(kForest);
    ASSERT_NE(e, nullptr);
    // Added by code before and after: both come after the bound ones.
    e->onHit.AddListener([] { BellCalls().push_back("code"); });
    e->onHit.Invoke();
    EXPECT_EQ(BellCalls(), (Calls{"Tree/Visual.Ring", "Bell.Chime", "Tree.Ring", "code"}));
    EXPECT_EQ(e->onHit.bindings().size(), 3u);
    EXPECT_EQ(e->onHit.ListenerCount(), 1u);

    // An event with arguments calls its argument-free operations all the same.
    BellCalls().clear();
    e->onUpdate.Invoke(4, 7);
    EXPECT_EQ(BellCalls(), (Calls{"Bell.Ring"}));

    // Removing every code listener leaves what the file bound.
    BellCalls().clear();
    e->onHit.RemoveAllListeners();
    e->onHit.Invoke();
    EXPECT_EQ(BellCalls(), (Calls{"Tree/Visual.Ring", "Bell.Chime", "Tree.Ring"}));
}

TEST_F(BoundEvents, TargetFoundByBaseTypeAndOperationsOfTheNamedTypeOnly) {
    BtEmitter* e = Load(R"([{"name": "Tree", "components": [
        {"type": "BtLoudBell"},
        {"type": "BtEmitter", "onHit": [{"target": "Tree", "type": "BtBell", "operation": "Chime"},
                                         {"target": "Tree", "type": "BtLoudBell", "operation": "Boom"},
                                         {"target": "Tree", "type": "BtLoudBell", "operation": "Ring"}]}]}])");
    ASSERT_NE(e, nullptr);
    e->onHit.Invoke();
    EXPECT_EQ(BellCalls(), (Calls{"Tree.Chime", "Tree.Boom", "Tree.Ring"}));
}

// Each way an entry can fail is reported at its index; the entries around
// it still bind, and the rest of the scene loads.
TEST_F(BoundEvents, UnresolvedEntriesAreReportedAndTheOthersStillWork) {
    LogCapture log;
    BtEmitter* e = Load(R"([
      {"name": "Tree", "components": [
        {"type": "BtEmitter", "onHit": [
          {"target": "Bell", "type": "BtBell", "operation": "Ring"},
          {"target": "Tree/Nothing", "type": "BtBell", "operation": "Ring"},
          {"target": "Bell", "type": "BtGong", "operation": "Ring"},
          {"target": "Mute", "type": "BtBell", "operation": "Ring"},
          {"target": "Bell", "type": "BtBell", "operation": "Explode"},
          {"target": "Mute", "type": "BtMute", "operation": "Ring"},
          {"target": "Bell", "type": "BtBell"},
          "Bell.Ring",
          {"target": "Bell", "type": "BtBell", "operation": "Chime"}]}]},
      {"name": "Bell", "components": [{"type": "BtBell"}]},
      {"name": "Mute", "components": [{"type": "BtMute"}]}
    ])",
                        "Tree", SceneLoadResult::LoadedWithErrors);
    ASSERT_NE(e, nullptr);
    const std::string at = "scenes/Bound.json: Tree/BtEmitter/onHit";
    const Calls expected = {
        at + "[1]: expected a target naming an existing object, got "
             R"({"target":"Tree/Nothing","type":"BtBell","operation":"Ring"})",
        at + R"([2]: expected a registered component type, got {"target":"Bell","type":"BtGong","operation":"Ring"})",
        at + "[3]: expected a target object with a BtBell component, got "
             R"({"target":"Mute","type":"BtBell","operation":"Ring"})",
        at + "[4]: expected an operation of BtBell (Ring, Chime, Tick), got "
             R"({"target":"Bell","type":"BtBell","operation":"Explode"})",
        at + "[5]: expected an operation of BtMute (it has none), got "
             R"({"target":"Mute","type":"BtMute","operation":"Ring"})",
        at +
            R"([6]: expected a listener {"target": <object path>, "type": <component type>, "operation": <operation>}, got {"target":"Bell","type":"BtBell"})",
        at +
            R"([7]: expected a listener {"target": <object path>, "type": <component type>, "operation": <operation>}, got "Bell.Ring")",
    };
    Calls errors;
    for (const auto& entry : log.Entries()) {
        if (entry.level == LogLevel::Error) errors.push_back(entry.text);
    }
    EXPECT_EQ(errors, expected);
    EXPECT_EQ(e->onHit.bindings().size(), 2u);
    e->onHit.Invoke();
    EXPECT_EQ(BellCalls(), (Calls{"Bell.Ring", "Bell.Chime"}));
    EXPECT_NE(scene.Find("Mute"), nullptr);
}

TEST_F(BoundEvents, AFieldThatIsNoListOfEntriesKeepsWhatItHad) {
    LogCapture log;
    BtEmitter* e = Load(R"([{"name": "Tree", "components": [{"type": "BtBell"},
        {"type": "BtEmitter", "onHit": {"target": "Tree", "type": "BtBell", "operation": "Ring"}, "onUpdate": null}]}])",
                        "Tree", SceneLoadResult::LoadedWithErrors);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(
        log.Contains("scenes/Bound.json: Tree/BtEmitter/onHit: expected an array of listeners", LogLevel::Error));
    EXPECT_EQ(log.Count(LogLevel::Error), 1u); // null is an empty list
    EXPECT_TRUE(e->onHit.bindings().empty());
}

// A template's entries name objects of the template, from its root's name;
// every copy's listeners call into that copy.
TEST_F(BoundEvents, TemplateCopiesCallIntoThemselves) {
    ASSERT_NE(Assets::LoadJsonText("mem/Tree", R"({"template": {"components": [
        {"type": "BtEmitter", "onHit": [{"target": "Tree/Visual", "type": "BtBell", "operation": "Ring"},
                                         {"target": "Tree", "type": "BtBell", "operation": "Chime"}]},
        {"type": "BtBell"}],
      "children": [{"name": "Visual", "components": [{"type": "BtBell"}]}]}})"),
              nullptr);
    Template* tree = Assets::LoadTemplate("mem/Tree");
    ASSERT_NE(tree, nullptr);
    SceneObject* a = scene.CreateObject("A");
    SceneObject* b = scene.CreateObject("B");
    SceneObject* first = Instantiate(*tree, a);
    SceneObject* second = Instantiate(*tree, b);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    second->GetComponent<BtEmitter>()->onHit.Invoke();
    EXPECT_EQ(BellCalls(), (Calls{"B/Tree/Visual.Ring", "B/Tree.Chime"}));
    BellCalls().clear();
    first->GetComponent<BtEmitter>()->onHit.Invoke();
    EXPECT_EQ(BellCalls(), (Calls{"A/Tree/Visual.Ring", "A/Tree.Chime"}));

    // Placed by a scene file, the copy binds into itself too, and the
    // scene's own entries on it name scene objects.
    BellCalls().clear();
    BtEmitter* placed = Load(R"([{"name": "Placed", "template": "mem/Tree", "components": [
        {"type": "BtEmitter", "onUpdate": [{"target": "Placed/Visual", "type": "BtBell", "operation": "Chime"}]}]}])",
                             "Placed");
    ASSERT_NE(placed, nullptr);
    placed->onHit.Invoke();
    placed->onUpdate.Invoke(1, 1);
    EXPECT_EQ(BellCalls(), (Calls{"Placed/Visual.Ring", "Placed.Chime", "Placed/Visual.Chime"}));
    // The template's own tree never heard a thing.
    EXPECT_EQ(std::count_if(BellCalls().begin(), BellCalls().end(),
                            [](const std::string& s) { return s.rfind("Tree", 0) == 0; }),
              0);
}

// Copying a live tree: targets inside it go to the copy, targets outside
// stay shared.
TEST_F(BoundEvents, CopyOfALiveTreeKeepsOutsideTargetsShared) {
    Load(R"([{"name": "Tree", "components": [
               {"type": "BtEmitter", "onHit": [{"target": "Tree/Visual", "type": "BtBell", "operation": "Ring"},
                                                {"target": "Bell", "type": "BtBell", "operation": "Ring"}]}],
              "children": [{"name": "Visual", "components": [{"type": "BtBell"}]}]},
             {"name": "Bell", "components": [{"type": "BtBell"}]},
             {"name": "Holder"}])");
    SceneObject* copy = Instantiate(*scene.Find("Tree"), scene.Find("Holder"));
    ASSERT_NE(copy, nullptr);
    copy->GetComponent<BtEmitter>()->onHit.Invoke();
    EXPECT_EQ(BellCalls(), (Calls{"Holder/Tree/Visual.Ring", "Bell.Ring"}));
}

TEST_F(BoundEvents, ADestroyedTargetIsNeverCalled) {
    BtEmitter* e = Load(kForest);
    ASSERT_NE(e, nullptr);
    scene.DestroyImmediate(scene.Find("Tree/Visual"));
    scene.Destroy(scene.Find("Bell")->GetComponent<BtBell>());
    e->onHit.Invoke(); // Destroy waits for the end of the frame
    scene.Frame(0.02f);
    // New objects may reuse the handle slots; they are other objects.
    for (int i = 0; i < 4; ++i)
        scene.CreateObject("Fresh")->AddComponent<BtBell>();
    e->onHit.Invoke();
    EXPECT_EQ(BellCalls(), (Calls{"Bell.Chime", "Tree.Ring", "Tree.Ring"}));

    // A copy of the emitter copies the dead entries as dead.
    BellCalls().clear();
    SceneObject* copy = Instantiate(*scene.Find("Tree"), scene.CreateObject("Holder"));
    copy->GetComponent<BtEmitter>()->onHit.Invoke();
    EXPECT_EQ(BellCalls(), (Calls{"Holder/Tree.Ring"}));
}

TEST_F(BoundEvents, DumpShowsTheEntriesWithTheTargetsCurrentPaths) {
    BtEmitter* e = Load(kForest);
    ASSERT_NE(e, nullptr);
    scene.Find("Bell")->SetName("Gong");
    scene.DestroyImmediate(scene.Find("Tree/Visual"));
    const Json dump = DumpObject(*scene.Find("Tree"));
    EXPECT_EQ(dump["components"][0]["fields"]["onHit"], Json::parse(R"([
        {"target": null, "type": "BtBell", "operation": "Ring"},
        {"target": "Gong", "type": "BtBell", "operation": "Chime"},
        {"target": "Tree", "type": "BtBell", "operation": "Ring"}])"));
    EXPECT_EQ(dump["components"][0]["fields"]["onUpdate"],
              Json::parse(R"([{"target": "Gong", "type": "BtBell", "operation": "Ring"}])"));
}

TEST_F(BoundEvents, InvokingWithBoundAndCodeListenersAllocatesNothing) {
    BtEmitter* e = Load(R"([{"name": "Tree", "components": [{"type": "BtBell"},
        {"type": "BtEmitter", "onUpdate": [{"target": "Tree", "type": "BtBell", "operation": "Tick"},
                                            {"target": "Gone", "type": "BtBell", "operation": "Tick"}]}]},
        {"name": "Gone", "components": [{"type": "BtBell"}]}])");
    ASSERT_NE(e, nullptr);
    scene.DestroyImmediate(scene.Find("Gone"));
    int heard = 0;
    e->onUpdate.AddListener([&heard](int a, int) { heard += a; });
    std::size_t allocations = 0;
    {
        test::AllocationCounter counter;
        for (int i = 0; i < 100; ++i)
            e->onUpdate.Invoke(1, 1);
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(heard, 100);
    EXPECT_EQ(BtBell::Ticks(), 100);
}

} // namespace
} // namespace th::datatest
