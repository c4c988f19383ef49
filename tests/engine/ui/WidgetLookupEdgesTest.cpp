// Where automation finds a widget, at the edges of what a tap could reach:
// off every side of the screen, squashed to nothing, behind a group that is
// switched off, under its own label; and a follower whose source is gone.
#include "UiFixture.h"
#include "engine/input/WidgetLocator.h"
#include "engine/ui/PositionConstraint.h"

namespace th::test {
namespace {

class WidgetLookupEdges : public UiFixture {};

TEST_F(WidgetLookupEdges, AWidgetOffAnySideOrOfNoSizeIsOffScreen) {
    Button* b = MakeButton("Play", nullptr, {0, 0}, {400, 160});
    RectTransform* rt = b->GetComponent<RectTransform>();
    struct Case {
        const char* what;
        glm::vec2 at, size;
    };
    const Case cases[] = {
        {"left", {-800, 0}, {400, 160}},  {"right", {800, 0}, {400, 160}}, {"below", {0, -1500}, {400, 160}},
        {"above", {0, 1500}, {400, 160}}, {"no width", {0, 0}, {0, 160}},  {"no height", {0, 0}, {400, 0}},
    };
    std::string why;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rt->SetAnchoredPosition(c.at);
        rt->SetSizeDelta(c.size);
        why.clear();
        EXPECT_FALSE(WidgetLocator::Find(b->object(), why).has_value());
        EXPECT_NE(why.find("Canvas/Play is off-screen"), std::string::npos) << why;
    }
    // Just inside each side it is found, at its centre.
    for (glm::vec2 at : {glm::vec2(-620, 0), glm::vec2(620, 0), glm::vec2(0, -1340), glm::vec2(0, 1340)}) {
        SCOPED_TRACE(at.x + at.y);
        rt->SetAnchoredPosition(at);
        rt->SetSizeDelta({400, 160});
        const auto found = WidgetLocator::Find(b->object(), why);
        ASSERT_TRUE(found.has_value()) << why;
        EXPECT_EQ(*found, glm::vec2(624, 1344) + at);
    }
}

// A group switched off fades nothing; a button's own label on top of it is
// part of the button, not something covering it.
TEST_F(WidgetLookupEdges, OnlyWhatATapWouldMeetHidesAWidget) {
    Button* b = MakeButton("Play", nullptr, {0, 0}, {400, 160});
    Box("Label", &b->object(), {0, 0}, {300, 100});
    auto* group = b->object().AddComponent<CanvasGroup>();
    group->alpha = 0;
    group->SetEnabled(false);
    std::string why;
    const auto found = WidgetLocator::Find(b->object(), why);
    ASSERT_TRUE(found.has_value()) << why;
    EXPECT_EQ(*found, glm::vec2(624, 1344));
    int clicks = 0;
    b->onClick.AddListener([&] { ++clicks; });
    Tap(*found);
    EXPECT_EQ(clicks, 1);
    group->SetEnabled(true);
    EXPECT_FALSE(WidgetLocator::Find(b->object(), why).has_value());
    EXPECT_NE(why.find("transparent"), std::string::npos) << why;
}

// A label following a building that was removed stays where it was.
TEST_F(WidgetLookupEdges, AFollowerWhoseSourceIsGoneStaysPut) {
    SceneObject* house = scene().CreateObject("House");
    house->transform().SetPosition({4, 0, 2});
    SceneObject* label = scene().CreateObject("Label");
    auto* c = label->AddComponent<PositionConstraint>();
    c->source = house;
    c->translationOffset = {0, 2, 0};
    Frame();
    EXPECT_EQ(label->transform().position(), glm::vec3(4, 2, 2));
    scene().DestroyImmediate(house);
    Frame();
    EXPECT_EQ(label->transform().position(), glm::vec3(4, 2, 2));
}

} // namespace
} // namespace th::test
