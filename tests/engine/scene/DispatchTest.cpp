// The scene keeps its frame calls, starts and roots in lists that objects
// leave in constant time and that are compacted later; these are the orders
// that must survive that bookkeeping.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "RecorderFixture.h"

namespace th::test {
namespace {

using Dispatch = SceneFixture;

// Name(3) gives "R3", so that recorder's lines in the journal read "R3.Update" and so on.
std::string Name(int i) {
    return "R" + std::to_string(i);
}

// Each entry is dereferenced without a null check, so roots() must list live roots even right
// after a destroy, unlike components(), which may hold null holes.
std::vector<std::string> RootNames(const Scene& scene) {
    std::vector<std::string> out;
    for (const SceneObject* r : scene.roots())
        out.push_back(r->name());
    return out;
}

TEST_F(Dispatch, OrderOfCreationSurvivesDestroysAndTheCompactionAfterThem) {
    // Enough destroyed at once that the lists are compacted at the frame's end.
    std::vector<Recorder*> made;
    for (int i = 0; i < 40; ++i)
        made.push_back(Make(Name(i)));
    Frames(1);
    Lines expected;
    // Splits the forty three ways: multiples of 4 survive (10), odd ones lose their whole object
    // at the frame's end (20), and the rest (2, 6, 10 and so on, 10 of them) lose their component
    // now but keep an empty object.
    for (int i = 0; i < 40; ++i) {
        if (i % 4 == 0)
            expected.push_back(Name(i) + ".Update");
        else if (i % 2)
            scene.Destroy(&made[static_cast<std::size_t>(i)]->object());
        else
            DestroyImmediate(made[static_cast<std::size_t>(i)]); // the component alone
    }
    Frames(1);
    // Made after the compaction: they come after every survivor.
    Make("Late0");
    Make("Late1");
    expected.push_back("Late0.Update");
    expected.push_back("Late1.Update");

    journal.Clear();
    Frames(1);
    // The survivors started in the first frame, so the two newcomers are the ones left to start.
    EXPECT_EQ(journal.Only({"Start"}), (Lines{"Late0.Start", "Late1.Start"}));
    EXPECT_EQ(journal.Only({"Update"}), expected);
    // The 20 odd objects are gone, but the 10 objects stripped of their component are still roots:
    // 10 + 10 + 2 = 22.
    EXPECT_EQ(scene.roots().size(), 40u - 20u + 2u);
}

TEST_F(Dispatch, ComponentsAddedDuringAPassWaitForTheNextFrame) {
    Recorder* spawner = Make("Spawner");
    Make("Before");
    Frames(1);
    int spawned = 0;
    // The counter makes each addition happen once. It goes from 0 to 1 in the first Update, which
    // lets LateUpdate make FromLate; the next frame's Update raises it to 2, so LateUpdate makes
    // nothing more.
    spawner->onUpdate = [&](Recorder& r) {
        if (spawned++ == 0) r.object().AddComponent<Recorder>(r.journal());
    };
    spawner->onLateUpdate = [&](Recorder&) {
        if (spawned == 1) Make("FromLate");
    };

    journal.Clear();
    Frames(1);
    // Neither newcomer shows up, not even the component added in Update when the LateUpdate pass
    // was still to come.
    EXPECT_EQ(journal.Only({"Start", "Update", "LateUpdate"}),
              (Lines{"Spawner.Update", "Before.Update", "Spawner.LateUpdate", "Before.LateUpdate"}));

    journal.Clear();
    Frames(1);
    // The second Spawner line in each pass is the added component. It runs after Before because
    // the order follows creation across the scene, not the grouping of components on an object.
    EXPECT_EQ(journal.Only({"Start", "Update", "LateUpdate"}),
              (Lines{"Spawner.Start", "FromLate.Start", "Spawner.Update", "Before.Update", "Spawner.Update",
                     "FromLate.Update", "Spawner.LateUpdate", "Before.LateUpdate", "Spawner.LateUpdate",
                     "FromLate.LateUpdate"}));
}

TEST_F(Dispatch, ComponentDestroyedAtOnceDuringAPassIsNotCalledLaterInIt) {
    Recorder* killer = Make("Killer");
    Recorder* victim = Make("Victim");
    Make("After");
    Frames(1);
    killer->onUpdate = [&](Recorder&) { DestroyImmediate(victim); };
    journal.Clear();
    Frames(1);
    // Victim's place becomes a hole in the list being walked; the pass has to step over it without
    // losing After, which follows it.
    EXPECT_EQ(journal.Only({"Update", "LateUpdate"}),
              (Lines{"Killer.Update", "After.Update", "Killer.LateUpdate", "After.LateUpdate"}));
}

TEST_F(Dispatch, DisabledOrDeactivatedComponentsKeepTheirPlaceWhenTheyComeBack) {
    Recorder* a = Make("A");
    Make("B");
    Recorder* c = Make("C");
    Frames(1);
    a->SetEnabled(false);
    c->object().SetActive(false);
    journal.Clear();
    Frames(1);
    EXPECT_EQ(journal.Only({"Update"}), (Lines{"B.Update"}));

    // They are switched back in the reverse of their creation order, C before A, so a list that
    // appended returning components would give B, C, A.
    c->object().SetActive(true);
    a->SetEnabled(true);
    journal.Clear();
    Frames(1);
    EXPECT_EQ(journal.Only({"Update"}), (Lines{"A.Update", "B.Update", "C.Update"}));
}

TEST_F(Dispatch, StartWaitsWhileDisabledOrInactiveAndRunsOnceWhenBack) {
    Recorder* inactive1 = Make("Inactive1");
    Recorder* disabled1 = Make("Disabled1");
    Recorder* disabled2 = Make("Disabled2");
    Recorder* inactive2 = Make("Inactive2");
    Recorder* flicker = Make("Flicker");
    // No frame has run yet, so these four have had Awake and OnEnable but not Start when they are
    // switched off.
    for (Recorder* r : {disabled1, disabled2})
        r->SetEnabled(false);
    for (Recorder* r : {inactive1, inactive2})
        r->object().SetActive(false);
    flicker->SetEnabled(false);
    flicker->SetEnabled(true); // back before the frame: starts with it
    // Three frames rather than one, so a second Start for Flicker, which was switched on twice,
    // would show up.
    Frames(3);
    EXPECT_EQ(journal.Only({"Start"}), (Lines{"Flicker.Start"}));
    EXPECT_FALSE(disabled1->started());
    EXPECT_FALSE(inactive1->started());

    // They start in the order they came back, once each.
    disabled1->SetEnabled(true);
    // The order of return differs from that of creation, where Inactive1 came first and Disabled2
    // before Inactive2. Start follows the return, while Update keeps the creation order.
    inactive1->object().SetActive(true);
    inactive2->object().SetActive(true);
    disabled2->SetEnabled(true);
    journal.Clear();
    Frames(2);
    EXPECT_EQ(journal.Only({"Start"}),
              (Lines{"Disabled1.Start", "Inactive1.Start", "Inactive2.Start", "Disabled2.Start"}));
    // Two updates in two frames: the first Update comes in the same frame as Start.
    EXPECT_EQ(journal.Count("Disabled1.Update"), 2u);
    EXPECT_EQ(journal.Count("Inactive2.Update"), 2u);
}

TEST_F(Dispatch, ComponentAddedByADestroyHandlerGoesWithItsObject) {
    Recorder* r = Make("Dying");
    Make("Other");
    Frames(1);
    // The handler is set on this recorder alone, so the one it adds has none and the chain ends
    // there.
    r->onDestroy = [](Recorder& self) { self.object().AddComponent<Recorder>(self.journal()); };
    scene.Destroy(&r->object());
    Frames(1);
    journal.Clear();
    Frames(1);
    EXPECT_EQ(journal.Only({"Update"}), (Lines{"Other.Update"}));
    // The list may still hold null holes left by destroyed components, so they are subtracted;
    // what remains is Other's recorder.
    EXPECT_EQ(scene.components().size() -
                  static_cast<std::size_t>(std::count(scene.components().begin(), scene.components().end(), nullptr)),
              1u);
}

TEST_F(Dispatch, DestroyedBeforeItsDeferredCreationStepNeverWakes) {
    scene.BeginDeferAwake();
    Make("A");
    Recorder* b = Make("B");
    Make("C");
    // B has not had Awake yet, so its destruction logs nothing either.
    DestroyImmediate(&b->object());
    Make("D"); // may well take the memory B had
    scene.EndDeferAwake();
    // If the entry waiting for B were matched by address alone, D could wake in B's place, ahead
    // of C.
    EXPECT_EQ(journal.lines(), (Lines{"A.Awake", "A.OnEnable", "C.Awake", "C.OnEnable", "D.Awake", "D.OnEnable"}));
}

TEST_F(Dispatch, RootOrderAndSiblingIndicesHoldAcrossDestroyedRoots) {
    std::vector<SceneObject*> roots;
    for (int i = 0; i < 40; ++i)
        roots.push_back(scene.CreateObject(Name(i)));
    // Leaves holes, enough that the next root added compacts them.
    for (int i = 0; i < 40; ++i)
        if (i % 3 != 0) DestroyImmediate(roots[static_cast<std::size_t>(i)]);
    SceneObject* added = scene.CreateObject("Added");
    Lines expected;
    for (int i = 0; i < 40; i += 3)
        expected.push_back(Name(i));
    expected.push_back("Added");
    // R0, R3 and R6 come before R9, so its index is 3: indices count live roots, not slots in the
    // list.
    EXPECT_EQ(roots[9]->transform().GetSiblingIndex(), 3);
    EXPECT_EQ(RootNames(scene), expected);
    EXPECT_EQ(added->transform().GetSiblingIndex(), static_cast<int>(expected.size()) - 1);

    // Moves through the holes of a destroy that has not been compacted yet.
    DestroyImmediate(roots[3]);
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(roots[9]->transform().GetSiblingIndex(), 2);
    // With R3 gone the live order is R0, R6, R9 and so on. Index 1 must land between R0 and R6,
    // whatever hole lies there.
    added->transform().SetSiblingIndex(1);
    expected.pop_back();
    expected.insert(expected.begin() + 1, "Added");
    EXPECT_EQ(RootNames(scene), expected);
    EXPECT_EQ(added->transform().GetSiblingIndex(), 1);
    EXPECT_EQ(roots[6]->transform().GetSiblingIndex(), 2);
    roots[0]->transform().SetAsLastSibling();
    // The expected list is not reordered for this move; its length alone is used, and 14 roots
    // make the last index 13.
    EXPECT_EQ(roots[0]->transform().GetSiblingIndex(), static_cast<int>(expected.size()) - 1);
    EXPECT_EQ(scene.roots().front(), added);

    // A root that becomes a child leaves the list; one unparented joins at the end.
    roots[6]->transform().SetParent(&roots[0]->transform());
    // A bare name is looked up among the roots, so R6 is now reached through its parent's path.
    EXPECT_EQ(scene.Find("R6"), nullptr);
    EXPECT_NE(scene.Find("R0/R6"), nullptr);
    roots[6]->transform().SetParent(nullptr);
    // It was second among the roots before it got a parent; that place is not kept for it.
    EXPECT_EQ(scene.roots().back(), roots[6]);
}

} // namespace
} // namespace th::test
