// A template keeps how it is copied from one copy to the next; a change to
// its tree must show in the copies made after it.
#include <gtest/gtest.h>

#include "DataTestTypes.h"

namespace th::datatest {
namespace {

class TemplateCopyPlan : public ::testing::Test {
protected:
    FixtureAssets assets;
    Scene scene;
};

std::vector<std::string> ChildNames(const SceneObject& o) {
    std::vector<std::string> out;
    for (const Transform* c : o.transform().children())
        out.push_back(c->object().name());
    return out;
}

TEST_F(TemplateCopyPlan, ChangesToTheTemplateTreeShowInLaterCopies) {
    Template* tree = Assets::LoadTemplate("templates/Tree");
    ASSERT_NE(tree, nullptr);
    SceneObject* first = Instantiate(*tree);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ChildNames(*first), std::vector<std::string>{"Trunk"});

    // A new child referring to the root, placed before Trunk; the trunk's
    // component goes.
    SceneObject* root = tree->root();
    SceneObject* extra = root->scene()->CreateObject("Extra", root);
    extra->AddComponent<DtProbe>()->target = root;
    extra->transform().SetAsFirstSibling();
    SceneObject* trunk = &root->transform().Find("Trunk")->object();
    root->scene()->DestroyImmediate(trunk->GetComponent<DtProbe>());

    SceneObject* second = Instantiate(*tree);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ChildNames(*second), (std::vector<std::string>{"Extra", "Trunk"}));
    auto* probe = second->transform().Find("Extra")->object().GetComponent<DtProbe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->target.Get(), second);
    EXPECT_EQ(second->transform().Find("Trunk")->object().GetComponent<DtProbe>(), nullptr);
    // The root's references still land in the new copy.
    EXPECT_EQ(second->GetComponent<DtProbe>()->target.Get(), &second->transform().Find("Trunk/Leaves")->object());
    // Order alone counts too.
    extra->transform().SetAsLastSibling();
    EXPECT_EQ(ChildNames(*Instantiate(*tree)), (std::vector<std::string>{"Trunk", "Extra"}));
    // The first copy is what it was.
    EXPECT_EQ(ChildNames(*first), std::vector<std::string>{"Trunk"});
    EXPECT_NE(first->transform().Find("Trunk")->object().GetComponent<DtProbe>(), nullptr);
}

TEST_F(TemplateCopyPlan, LiveObjectsCopiedAgainAfterAChangeCopyTheChange) {
    SceneObject* live = scene.CreateObject("Live");
    live->AddComponent<DtProbe>()->count = 1;
    SceneObject* a = Instantiate(*live);
    SceneObject* child = scene.CreateObject("Child", live);
    child->AddComponent<DtProbe>()->target = live;
    SceneObject* b = Instantiate(*live);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->transform().childCount(), 0u);
    ASSERT_EQ(b->transform().childCount(), 1u);
    EXPECT_EQ(b->transform().GetChild(0).object().GetComponent<DtProbe>()->target.Get(), b);
}

} // namespace
} // namespace th::datatest
