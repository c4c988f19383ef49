// Canvases join and leave their UiSystem in constant time (the list is
// reordered when one leaves); what is drawn and hit must not depend on it.
#include <algorithm>

#include "UiFixture.h"

namespace th::test {

class CanvasRegistration : public UiFixture {
protected:
    // A root canvas at `order` with one full-screen image.
    Canvas* Layer(const char* name, int order) {
        SceneObject* o = scene().CreateObject(name);
        auto* c = o->AddComponent<Canvas>();
        c->sortingOrder = order;
        Box(name, o, {0, 0}, {200, 200});
        return c;
    }
    bool Registered(const Canvas* c) {
        const auto& list = ui().canvases();
        return std::count(list.begin(), list.end(), c) == 1;
    }
    SceneObject* Front() {
        const auto hits = HitObjects({624, 1344});
        return hits.empty() ? nullptr : &hits.front()->transform().parent()->object();
    }
};

TEST_F(CanvasRegistration, LeavingAndComingBackKeepsTheListAndTheOrderRight) {
    Canvas* a = Layer("A", 1);
    Canvas* b = Layer("B", 2);
    Canvas* c = Layer("C", 3);
    EXPECT_EQ(Front(), &c->object());

    a->SetEnabled(false); // the first leaves: the last takes its place
    EXPECT_FALSE(Registered(a));
    EXPECT_TRUE(Registered(b) && Registered(c));
    EXPECT_EQ(Front(), &c->object());

    c->object().SetActive(false);
    EXPECT_EQ(Front(), &b->object());
    a->SetEnabled(true);
    a->SetEnabled(true); // enabling twice registers once
    c->object().SetActive(true);
    EXPECT_TRUE(Registered(a) && Registered(b) && Registered(c));
    EXPECT_EQ(ui().canvases().size(), 4u); // with the fixture's own

    DestroyImmediate(&c->object());
    EXPECT_EQ(ui().canvases().size(), 3u);
    EXPECT_EQ(Front(), &b->object());
    b->sortingOrder = 0;
    EXPECT_EQ(Front(), &a->object());
}

} // namespace th::test
