// The scene's structure version: whatever is worked out from the tree (a
// template's copy, a lookup) holds only while it stays the same, so every
// change of which objects and components exist, or where an object hangs,
// must show in it.
#include <functional>

#include <gtest/gtest.h>

#include "engine/scene/Scene.h"

namespace th::test {
namespace {

// An empty component, so that adding or destroying one changes which components exist and nothing
// else.
struct Marker : Component {};

// Each case gets a scene of its own, takes the version after one settled frame, makes a single
// kind of change and expects another number. Only inequality is asked for, so how far the version
// moves is left open.
TEST(StructureVersion, EveryChangeOfTheTreeShows) {
    struct Case {
        const char* name;
        std::function<void(Scene&, SceneObject& a, SceneObject& b, SceneObject& child)> change;
    };
    // The tree each change starts from has roots A (index 0) and B (index 1, with a Marker) and
    // Child under A. Moving B to index 0 is therefore a real move, and so is taking Child to B or
    // to the root.
    const Case cases[] = {
        {"object created", [](Scene& s, SceneObject&, SceneObject&, SceneObject&) { s.CreateObject("New"); }},
        {"child created", [](Scene& s, SceneObject& a, SceneObject&, SceneObject&) { s.CreateObject("New", &a); }},
        {"component added", [](Scene&, SceneObject& a, SceneObject&, SceneObject&) { a.AddComponent<Marker>(); }},
        {"component destroyed now",
         [](Scene&, SceneObject&, SceneObject& b, SceneObject&) { DestroyImmediate(b.GetComponent<Marker>()); }},
        {"component destroyed at frame end",
         [](Scene& s, SceneObject&, SceneObject& b, SceneObject&) {
             // Destroy only queues the component, so a frame has to run before the change exists
             // to be seen.
             Destroy(b.GetComponent<Marker>());
             s.Frame(1.0f / 60);
         }},
        {"object destroyed now", [](Scene&, SceneObject&, SceneObject&, SceneObject& c) { DestroyImmediate(&c); }},
        {"object destroyed at frame end",
         [](Scene& s, SceneObject&, SceneObject&, SceneObject& c) {
             Destroy(&c);
             s.Frame(1.0f / 60);
         }},
        {"reparented",
         [](Scene&, SceneObject&, SceneObject& b, SceneObject& c) { c.transform().SetParent(&b.transform()); }},
        {"made a root", [](Scene&, SceneObject&, SceneObject&, SceneObject& c) { c.transform().SetParent(nullptr); }},
        {"root reordered",
         [](Scene&, SceneObject&, SceneObject& b, SceneObject&) { b.transform().SetSiblingIndex(0); }},
        {"child reordered",
         [](Scene& s, SceneObject& a, SceneObject&, SceneObject& c) {
             s.CreateObject("Second", &a);
             c.transform().SetAsLastSibling();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        SceneObject* a = scene.CreateObject("A");
        SceneObject* b = scene.CreateObject("B");
        b->AddComponent<Marker>();
        SceneObject* child = scene.CreateObject("Child", a);
        // The first frame runs before the version is read, so nothing it does can pass for the
        // change under test.
        scene.Frame(1.0f / 60);
        const std::uint64_t before = scene.structureVersion();
        c.change(scene, *a, *b, *child);
        EXPECT_NE(scene.structureVersion(), before);
    }
}

// The check is repeated after each creation because separate counters could differ at first and
// meet later: starting at 5 and 6, one new object in the first scene would make both 6.
TEST(StructureVersion, TwoScenesNeverShareOne) {
    Scene first;
    Scene second(Scene::Detached{});
    EXPECT_NE(first.structureVersion(), second.structureVersion());
    first.CreateObject("A");
    EXPECT_NE(first.structureVersion(), second.structureVersion());
    second.CreateObject("A");
    EXPECT_NE(first.structureVersion(), second.structureVersion());
}

} // namespace
} // namespace th::test
