/*
 * Checks the opacity, colour and material helpers of mesh renderers, above all that a colour
 * change stays with one renderer. Two renderers share a material; the setters must give the
 * changed one its own copies and then work on those. Pointer comparisons tell a shared material
 * from a copied one.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "game/util/QlRendererExtensions.h"

namespace th {
namespace {

using X = QlRendererExtensions;

// Two renderers sharing `wood`; the first also draws `leaf` in a second slot.
class QlRendererExtensionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree = scene.CreateObject("tree")->AddComponent<MeshRenderer>();
        tree->materials = {wood.get(), leaf.get()};
        fence = scene.CreateObject("fence")->AddComponent<MeshRenderer>();
        fence->materials = {wood.get()};
    }
    Scene scene;
    // The fixture owns the materials and the renderers' slots merely refer to them. Both exist
    // before SetUp runs, so it can hand them out.
    std::unique_ptr<Material> wood = Material::Create(Material::Kind::Lit, Color(0.6f, 0.4f, 0.2f, 0.9f));
    std::unique_ptr<Material> leaf = Material::Create(Material::Kind::Lit, Color(0.1f, 0.8f, 0.1f, 1));
    MeshRenderer* tree = nullptr;
    MeshRenderer* fence = nullptr;
};

TEST_F(QlRendererExtensionsTest, OpacityIsTheFirstMaterialsAlpha) {
    EXPECT_FLOAT_EQ(X::GetOpacity(*tree), 0.9f);
    MeshRenderer* bare = scene.CreateObject("bare")->AddComponent<MeshRenderer>();
    EXPECT_EQ(X::GetOpacity(*bare), 0.0f);
    // An empty first slot reads as 0, just like no slots. The opaque leaf behind it is not
    // consulted.
    bare->materials = {nullptr, leaf.get()};
    EXPECT_EQ(X::GetOpacity(*bare), 0.0f);
}

TEST_F(QlRendererExtensionsTest, SetOpacityAndSetColorChangeThisRenderersOwnCopies) {
    X::SetOpacity(*tree, 0.25f);
    ASSERT_EQ(tree->materials.size(), 2u);
    // The copies' addresses are kept to check later that a second change reuses them.
    Material* ownWood = tree->materials[0].Get();
    Material* ownLeaf = tree->materials[1].Get();
    EXPECT_NE(ownWood, wood.get());
    // Opacity replaces the alpha and leaves red, green and blue as each slot had them.
    EXPECT_EQ(ownWood->color, Color(0.6f, 0.4f, 0.2f, 0.25f));
    EXPECT_EQ(ownLeaf->color, Color(0.1f, 0.8f, 0.1f, 0.25f));
    EXPECT_FLOAT_EQ(X::GetOpacity(*tree), 0.25f);
    // The shared materials, and the other renderer on them, keep their look.
    EXPECT_EQ(wood->color, Color(0.6f, 0.4f, 0.2f, 0.9f));
    EXPECT_EQ(leaf->color.a, 1.0f);
    EXPECT_EQ(fence->materials[0].Get(), wood.get());

    // Unlike SetOpacity, this overwrites all four channels, alpha included, in both slots.
    X::SetColor(*tree, Color(0, 0, 1, 0.5f));
    EXPECT_EQ(tree->materials[0].Get(), ownWood) << "the copy is reused, not copied again";
    EXPECT_EQ(ownWood->color, Color(0, 0, 1, 0.5f));
    EXPECT_EQ(ownLeaf->color, Color(0, 0, 1, 0.5f));
    EXPECT_EQ(wood->color.b, 0.2f);
}

TEST_F(QlRendererExtensionsTest, EmptySlotsStayEmptyAndChangeAllMaterialFillsEverySlot) {
    // Empty slots on both sides of a filled one show that the setter passes over them and still
    // reaches the one between.
    tree->materials = {nullptr, leaf.get(), nullptr};
    X::SetColor(*tree, Color::Black());
    EXPECT_FALSE(tree->materials[0]);
    EXPECT_EQ(tree->materials[1]->color, Color::Black());
    EXPECT_FALSE(tree->materials[2]);

    // This helper assigns the given material itself, not a copy, and fills empty slots too; the
    // number of slots stays the same.
    X::ChangeAllMaterial(*tree, wood.get());
    ASSERT_EQ(tree->materials.size(), 3u);
    for (const Ref<Material>& m : tree->materials)
        EXPECT_EQ(m.Get(), wood.get());
}

} // namespace
} // namespace th
