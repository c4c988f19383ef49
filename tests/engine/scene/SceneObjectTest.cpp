// Scene objects: names and paths, layers, activation, references and the
// component lookups.
#include <gtest/gtest.h>

#include "RecorderFixture.h"

namespace th::test {
namespace {

// Builds small object trees in a scene and checks what the scene reports about them: paths,
// activation, references and lookup results. SceneFixture gives each test its own journal and
// scene, so no objects or journal lines carry over. Markers carry an int, so a lookup's result can
// be told by value, while recorders journal their lifecycle calls for the activation and
// reparenting tests to read back. Activation runs once per table row, and the Lookups tests each
// get a new copy of one tree from SetUp.
class Marker : public Component {
public:
    explicit Marker(int id = 0) : id(id) {}
    int id;
};
class SpecialMarker : public Marker {
public:
    using Marker::Marker;
};
// Starts out on no object, so a lookup for it gives the null result until a test adds one.
class Unrelated : public Component {};

using Objects = SceneFixture;

TEST_F(Objects, PathsAndFindWalkNamesInChildOrder) {
    SceneObject* island = scene.CreateObject("Island");
    SceneObject* camp = scene.CreateObject("Camp", island);
    scene.CreateObject("Tent", camp);
    SceneObject* second = scene.CreateObject("Tent", camp); // same name: the first wins
    second->SetLayer(8);

    // Both tents have this path, so it doesn't identify one object: looking it up below gives
    // child 0, not the object it was read from.
    EXPECT_EQ(second->Path(), "Island/Camp/Tent");
    EXPECT_EQ(second->layer(), 8);
    EXPECT_EQ(scene.Find("Island/Camp/Tent"), &camp->transform().GetChild(0).object());
    EXPECT_EQ(scene.Find("Island"), island);
    EXPECT_EQ(scene.Find("Island/Nowhere"), nullptr);
    EXPECT_EQ(scene.Find("Camp"), nullptr) << "Find starts at the roots";
    EXPECT_EQ(island->transform().Find("Camp/Tent"), &camp->transform().GetChild(0));
    // Every name in the path must match; running out of children at the tent gives null, not the
    // deepest match.
    EXPECT_EQ(island->transform().Find("Camp/Tent/Pole"), nullptr);

    // Lookups go by current names, so once the first tent is renamed the same path reaches the
    // second.
    camp->transform().GetChild(0).object().SetName("Old");
    EXPECT_EQ(scene.Find("Island/Camp/Tent"), second);
}

// activeSelf of Root, Mid, Leaf -> activeInHierarchy of each.
struct ActivationCase {
    bool root, mid, leaf;
    bool rootIn, midIn, leafIn;
};
// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter. Bools
// stream as 1 or 0, so the second row reads "activeSelf 110".
void PrintTo(const ActivationCase& c, std::ostream* os) {
    *os << "activeSelf " << c.root << c.mid << c.leaf;
}

class Activation : public SceneFixture, public ::testing::WithParamInterface<ActivationCase> {};

// An object's own flag and its effective state are checked apart. In row {true, false, true} Leaf
// keeps activeSelf true, yet Mid being off makes its activeInHierarchy false.
TEST_P(Activation, InHierarchyNeedsEveryAncestorActive) {
    const ActivationCase& c = GetParam();
    Recorder* root = Make("Root");
    Recorder* mid = Make("Mid", &root->object());
    Recorder* leaf = Make("Leaf", &mid->object());
    // Set from the leaf up, so every change after the first sees a parent state.
    leaf->object().SetActive(c.leaf);
    mid->object().SetActive(c.mid);
    root->object().SetActive(c.root);

    EXPECT_EQ(root->object().activeSelf(), c.root);
    EXPECT_EQ(mid->object().activeSelf(), c.mid);
    EXPECT_EQ(leaf->object().activeSelf(), c.leaf);
    EXPECT_EQ(root->object().activeInHierarchy(), c.rootIn);
    EXPECT_EQ(mid->object().activeInHierarchy(), c.midIn);
    EXPECT_EQ(leaf->object().activeInHierarchy(), c.leafIn);
    // Enable and disable calls stay paired with the hierarchy state.
    for (Recorder* r : {root, mid, leaf}) {
        const std::string n = r->object().name();
        const std::size_t enables = journal.Count(n + ".OnEnable"), disables = journal.Count(n + ".OnDisable");
        // With Root off and the others on, Leaf is enabled once when made and disabled once
        // through Root, so 1 - 1 = 0. The counts are unsigned: a surplus disable would wrap to a
        // huge value and fail too.
        EXPECT_EQ(enables - disables, r->object().activeInHierarchy() ? 1u : 0u) << n;
        EXPECT_EQ(r->isActiveAndEnabled(), r->object().activeInHierarchy()) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Scene, Activation,
                         ::testing::Values(ActivationCase{true, true, true, true, true, true},
                                           ActivationCase{true, true, false, true, true, false},
                                           ActivationCase{true, false, true, true, false, false},
                                           ActivationCase{false, true, true, false, false, false},
                                           ActivationCase{false, false, false, false, false, false}));

TEST_F(Objects, ReparentingIntoAndOutOfAnInactiveParentDisablesAndEnables) {
    SceneObject* shelf = scene.CreateObject("Shelf");
    shelf->SetActive(false);
    Recorder* item = Make("Item");
    // Drops the lines from making Item, so only those caused by reparenting are compared.
    journal.Clear();

    item->transform().SetParent(&shelf->transform());
    EXPECT_FALSE(item->object().activeInHierarchy());
    item->transform().SetParent(nullptr);
    EXPECT_TRUE(item->object().activeInHierarchy());
    EXPECT_EQ(journal.lines(), (Lines{"Item.OnDisable", "Item.OnEnable"}));

    // One that was made under the inactive parent wakes when it leaves it.
    Recorder* stored = Make("Stored", shelf);
    // Stored's own flag is on; the inactive shelf alone holds back its Awake.
    EXPECT_FALSE(stored->awoken());
    stored->transform().SetParent(nullptr);
    EXPECT_TRUE(stored->awoken());
    EXPECT_EQ(journal.Of("Stored"), (Lines{"Awake", "OnEnable"}));
}

TEST_F(Objects, RefTestsFalseOnceItsTargetIsDestroyed) {
    Recorder* r = Make("A");
    Ref<Recorder> comp = r;
    Ref<SceneObject> obj = &r->object();
    // A reference to a derived type converts to one of its base and keeps the same target.
    Ref<Component> asBase = comp;
    EXPECT_TRUE(comp);
    EXPECT_EQ(comp.Get(), r);
    EXPECT_EQ(asBase.Get(), r);
    EXPECT_EQ(comp->object().name(), "A");
    EXPECT_TRUE(IsAlive(obj));
    EXPECT_EQ(RefCast<Recorder>(asBase).Get(), r);
    // Casting to a type the target doesn't have gives an empty reference, not a wrongly typed one.
    EXPECT_FALSE(RefCast<Marker>(asBase));

    // Destroying the object takes its component along, so the references to either go false
    // together.
    scene.DestroyImmediate(&r->object());
    EXPECT_FALSE(comp);
    EXPECT_FALSE(obj);
    EXPECT_FALSE(asBase);
    EXPECT_EQ(comp.Get(), nullptr);
    EXPECT_TRUE(comp == nullptr);
    EXPECT_TRUE(comp.IsAssigned()) << "a dead handle is still a set handle";

    // A new object may reuse the handle slot; old handles must not see it.
    const std::size_t liveBefore = Object::LiveCount();
    SceneObject* next = scene.CreateObject("B");
    EXPECT_EQ(Object::LiveCount(), liveBefore + 1);
    Ref<SceneObject> nextRef = next;
    EXPECT_FALSE(obj);
    EXPECT_FALSE(obj == nextRef);
    EXPECT_TRUE(nextRef == next);
    // The count is of what lives: a destroyed object leaves it.
    scene.DestroyImmediate(next);
    EXPECT_EQ(Object::LiveCount(), liveBefore);
    EXPECT_FALSE(nextRef);

    Ref<SceneObject> unset;
    EXPECT_FALSE(unset);
    EXPECT_FALSE(unset.IsAssigned());
    // Reset returns the reference to the unset state, which the death of its target alone does not
    // do.
    nextRef.Reset();
    EXPECT_FALSE(nextRef.IsAssigned());
}

// Equality goes by which object was referred to, not by whether it still lives. Otherwise two dead
// references to one object could not be matched.
TEST_F(Objects, RefToTheSameObjectCompareEqualEvenAfterDeath) {
    SceneObject* o = scene.CreateObject("A");
    Ref<SceneObject> a = o, b = o;
    scene.DestroyImmediate(o);
    EXPECT_TRUE(a == b);
}

// Root
//  |- A (Marker 1)
//  |   |- A1 (Marker 2, SpecialMarker 3)
//  |- B (Marker 4)
class Lookups : public SceneFixture {
protected:
    // Creation order matters: A before B sets the child order, and on A1 the plain Marker before
    // the SpecialMarker decides which one a single lookup returns.
    void SetUp() override {
        root = scene.CreateObject("Root");
        a = scene.CreateObject("A", root);
        a1 = scene.CreateObject("A1", a);
        b = scene.CreateObject("B", root);
        a->AddComponent<Marker>(1);
        a1->AddComponent<Marker>(2);
        a1->AddComponent<SpecialMarker>(3);
        b->AddComponent<Marker>(4);
    }
    // Keeps the order of the results, so comparing ids also checks the search order. Entries must
    // not be null.
    template <class T> static std::vector<int> Ids(const std::vector<T*>& found) {
        std::vector<int> ids;
        for (const T* m : found)
            ids.push_back(m->id);
        return ids;
    }

    // Owned by the scene; these pointers hold only while the objects have not been destroyed.
    SceneObject *root, *a, *a1, *b;
};

TEST_F(Lookups, OwnObjectFindsByTypeIncludingDerived) {
    // Marker 3 also matches by its base type, but 2 was added first and wins.
    EXPECT_EQ(a1->GetComponent<Marker>()->id, 2);
    EXPECT_EQ(a1->GetComponent<SpecialMarker>()->id, 3);
    EXPECT_EQ(Ids(a1->GetComponents<Marker>()), (std::vector<int>{2, 3}));
    EXPECT_EQ(a1->GetComponent<Unrelated>(), nullptr);
    EXPECT_EQ(root->GetComponent<Marker>(), nullptr);
    // Through a component, the same lookup on its object.
    EXPECT_EQ(a1->GetComponent<Marker>()->GetComponent<SpecialMarker>()->id, 3);
}

TEST_F(Lookups, ChildrenAreSearchedSelfFirstThenDepthFirstInChildOrder) {
    EXPECT_EQ(root->GetComponentInChildren<Marker>()->id, 1);
    EXPECT_EQ(a1->GetComponentInChildren<Marker>()->id, 2);
    EXPECT_EQ(Ids(root->GetComponentsInChildren<Marker>()), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(root->GetComponentInChildren<SpecialMarker>()->id, 3);

    // Only B moves. Its 4 now leads, and A's subtree keeps its own order behind it.
    b->transform().SetAsFirstSibling();
    EXPECT_EQ(Ids(root->GetComponentsInChildren<Marker>()), (std::vector<int>{4, 1, 2, 3}));
}

TEST_F(Lookups, InactiveObjectsAreSkippedUnlessAsked) {
    a->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Marker>()->id, 4);
    // Switching A off hides A1 as well, although A1's own flag is still on.
    EXPECT_EQ(root->GetComponentInChildren<SpecialMarker>(), nullptr);
    EXPECT_EQ(Ids(root->GetComponentsInChildren<Marker>()), (std::vector<int>{4}));
    EXPECT_EQ(root->GetComponentInChildren<SpecialMarker>(true)->id, 3);
    EXPECT_EQ(Ids(root->GetComponentsInChildren<Marker>(true)), (std::vector<int>{1, 2, 3, 4}));
    // The starting object gets no exception: A1 is inactive through A, so even its own markers are
    // skipped by default.
    EXPECT_EQ(a1->GetComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(a1->GetComponentInChildren<Marker>(true)->id, 2);
}

TEST_F(Lookups, ParentLookupFindsTheNearestAncestor) {
    SceneObject* leaf = scene.CreateObject("Leaf", a1);
    EXPECT_EQ(leaf->GetComponentInParent<Marker>()->id, 2);
    EXPECT_EQ(a1->GetComponentInParent<Marker>()->id, 2) << "the object itself comes first";
    EXPECT_EQ(leaf->GetComponentInParent<Unrelated>(), nullptr);
    a1->AddComponent<Unrelated>();
    root->AddComponent<Unrelated>();
    // Root has one too, but the walk upwards stops at A1, the nearer.
    EXPECT_EQ(leaf->GetComponentInParent<Unrelated>(), a1->GetComponent<Unrelated>());

    // The lookup follows the current parent: B supplies marker 4, and having no Unrelated, it lets
    // the walk go on to Root.
    leaf->transform().SetParent(&b->transform());
    EXPECT_EQ(leaf->GetComponentInParent<Marker>()->id, 4);
    EXPECT_EQ(leaf->GetComponentInParent<Unrelated>(), root->GetComponent<Unrelated>());
}

} // namespace
} // namespace th::test
