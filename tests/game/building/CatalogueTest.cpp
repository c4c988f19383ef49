/*
 * Checks the catalogue menu against types made on the spot: which page a button lands on, in what
 * order, what it is bound to, and what is logged when a page or the builder controller is missing.
 * A test makes its types with Type and passes them to Build, which fills a Builder and leaves the
 * screen inactive. It then calls Display, lets a frame pass and reads the pages back through
 * Buttons. The fixture owns the types and their sprites, so the pointers held by the menu stay
 * valid throughout.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/building/Builder.h"
#include "game/building/ConstructionSettings.h"
#include "tests/game/GameFixture.h"
#include "tests/game/building/CatalogueAccess.h"

namespace th {
namespace {

using Category = Construction::Category;

// Reads scene values into a component as a scene file would, resolving the
// references by name from the test's own objects.
class NamedObjects : public ReadContext {
public:
    // Takes its own copy of the map, so the names must all be in it before the context is made.
    explicit NamedObjects(std::map<std::string, Object*> objects) : objects_(std::move(objects)) {}
    Object* ResolveReference(const std::string& text, const RefKind&) override {
        auto it = objects_.find(text);
        return it == objects_.end() ? nullptr : it->second;
    }

private:
    std::map<std::string, Object*> objects_;
};

// One catalogue button as the game's template has it: the button with its
// icon and its label.
constexpr const char* kItemTemplate = R"({"template": {"name": "Item", "components": [
    {"type": "RectTransform", "sizeDelta": [300, 420]}, {"type": "Image"}, {"type": "Button"},
    {"type": "bConstructionItem", "_icon": "Item/Icon", "_text": "Item/Label"}],
  "children": [
    {"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
    {"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]}})";

// A Builder whose catalogue is the test's, and the catalogue screen with
// its four pages (each lays its buttons out in a row), inactive as the
// screen is at start.
class CatalogueTest : public test::ServicesEnvironment {
protected:
    void SetUp() override {
        ServicesEnvironment::SetUp();
        // The button template is parsed from text in memory, so these tests need no asset folder.
        ASSERT_NE(Assets::LoadJsonText("mem/Item", kItemTemplate), nullptr);
        item = Assets::Load<bConstructionItem>("mem/Item");
        ASSERT_NE(item, nullptr);
    }
    void TearDown() override {
        ServicesEnvironment::TearDown();
        Assets::UnloadAll();
    }

    // The returned pointer stays good as more types are added: the vector may move its
    // unique_ptrs, but not the objects they own.
    ConstructionSettings* Type(const std::string& name, Category category) {
        auto s = std::make_unique<ConstructionSettings>();
        s->SetName(name);
        s->category = category;
        // Every type gets a sprite of its own. Buttons compares sprites by address only, so no
        // texture is needed, and an icon taken from the wrong type shows up.
        icons.push_back(Sprite::Create(nullptr, {0, 0, 8, 8}));
        s->icon = icons.back().get();
        types.push_back(std::move(s));
        return types.back().get();
    }

    // Passing fewer than four pages leaves the last categories without one, which is how the
    // missing-page case is made.
    void Build(const std::vector<ConstructionSettings*>& catalogue, int pages = 4) {
        // Nothing wakes until the Builder has its catalogue and the menu its pages and button
        // template.
        scene().BeginDeferAwake();
        SceneObject* b = scene().CreateObject("Builder");
        builder = b->AddComponent<Builder>();
        std::map<std::string, Object*> named;
        Json list = Json::array();
        for (ConstructionSettings* s : catalogue) {
            // The key comes from the list's length before the push, so the first type is
            // constructions/0 and the second constructions/1. Two types with the same name would
            // still resolve separately.
            const std::string key = "constructions/" + std::to_string(list.size());
            named[key] = s;
            list.push_back(key);
        }
        NamedObjects ctx(named);
        TypeRegistry::Of<Builder>()->ReadObject(Json{{"_constructionsSettings", list}}, *builder, ctx);
        // Makes sure the read itself reported no errors before a test judges the menu by its
        // result.
        ASSERT_EQ(ctx.errorCount(), 0);

        SceneObject* canvas = scene().CreateObject("Catalogue");
        canvas->AddComponent<Canvas>();
        screen = scene().CreateObject("ContructionMenu", canvas);
        screen->AddComponent<RectTransform>();
        // Switched off before the menu component is added, so the buttons have to wait for
        // Display.
        screen->SetActive(false);
        menu = screen->AddComponent<ContructionMenu>();
        std::vector<Ref<SceneObject>> nodes;
        page.clear();
        for (int j = 0; j < pages; ++j) {
            SceneObject* p = scene().CreateObject("Page" + std::to_string(j), screen);
            p->AddComponent<RectTransform>()->SetPivot({0, 0.5f});
            p->AddComponent<HorizontalLayoutGroup>()->spacing = 20;
            page.push_back(p);
            // Pages are added in category order, because the menu picks a page by the number of
            // the type's category.
            nodes.emplace_back(p);
        }
        CatalogueTestAccess::SetMenu(*menu, nodes, item);
        scene().EndDeferAwake();
        Frame();
    }

    // The buttons of a page, in order, as "name:label" with their icon checked.
    std::vector<std::string> Buttons(int j) {
        std::vector<std::string> out;
        for (const Transform* t : page[j]->transform().children()) {
            auto* b = t->object().GetComponent<bConstructionItem>();
            if (!b) {
                // A child that is no catalogue button is reported with a question mark, so it
                // fails the comparison by name instead of being passed over.
                out.push_back("?" + t->object().name());
                continue;
            }
            // The icon is child 0 and the label child 1, following the order in kItemTemplate;
            // changing that order there means changing it here.
            auto* icon = t->children()[0]->object().GetComponent<Image>();
            auto* label = t->children()[1]->object().GetComponent<Text>();
            // A button that was never bound has no settings, and is then expected to show no
            // sprite.
            EXPECT_EQ(icon->sprite().Get(), b->settings() ? b->settings()->icon.Get() : nullptr) << t->object().name();
            out.push_back(t->object().name() + ":" + label->text());
        }
        return out;
    }

    bConstructionItem* item = nullptr;
    Builder* builder = nullptr;
    SceneObject* screen = nullptr;
    ContructionMenu* menu = nullptr;
    std::vector<SceneObject*> page;
    std::vector<std::unique_ptr<ConstructionSettings>> types;
    std::vector<std::unique_ptr<Sprite>> icons;
};

using Names = std::vector<std::string>;

TEST_F(CatalogueTest, EachTypeGetsAButtonOnItsCategorysPageInCatalogueOrder) {
    ConstructionSettings* hut = Type("Hut", Category::Building);
    ConstructionSettings* fountain = Type("Fountain", Category::Decoration);
    ConstructionSettings* mill = Type("Mill", Category::Building);
    // The Decoration stands between the two Buildings, so page 0 must skip it and still keep Hut
    // before Mill.
    Build({hut, fountain, mill});
    // Nothing is built while the screen has never been shown.
    EXPECT_TRUE(page[0]->transform().children().empty());

    menu->Display();
    Frame();
    EXPECT_EQ(Buttons(0), (Names{"Hut:Hut", "Mill:Mill"}));
    EXPECT_EQ(Buttons(1), (Names{"Fountain:Fountain"}));
    EXPECT_TRUE(Buttons(2).empty());
    EXPECT_TRUE(Buttons(3).empty());
    // Each button is bound to its own type.
    EXPECT_EQ(page[0]->transform().children()[1]->object().GetComponent<bConstructionItem>()->settings(), mill);

    // The row lays them out side by side, the page as wide as its row.
    auto* first = page[0]->transform().children()[0]->object().GetComponent<RectTransform>();
    auto* second = page[0]->transform().children()[1]->object().GetComponent<RectTransform>();
    // A button is 300 wide and the row's spacing is 20, so the second starts 320 to the right of
    // the first.
    EXPECT_FLOAT_EQ(second->GetScreenRect().x - first->GetScreenRect().x, 320.0f);
    // Two buttons and one gap: 300 + 20 + 300 = 620.
    EXPECT_FLOAT_EQ(page[0]->GetComponent<RectTransform>()->rect().width, 620.0f);
}

TEST_F(CatalogueTest, ShowingAndHidingKeepsTheButtonsBuiltOnce) {
    Build({Type("Hut", Category::Building), Type("Well", Category::Utility)});
    menu->Display();
    Frame();
    EXPECT_TRUE(screen->activeSelf());
    menu->Hide();
    Frame();
    EXPECT_FALSE(screen->activeSelf());
    // Showing the screen again must not add a second set; if it did, page 0 would read Hut twice.
    menu->Display();
    Frame();
    EXPECT_EQ(Buttons(0), (Names{"Hut:Hut"}));
    EXPECT_EQ(Buttons(2), (Names{"Well:Well"}));
}

TEST_F(CatalogueTest, TheRunnersCallOpensAndClosesIt) {
    Build({Type("Hut", Category::Building)});
    // The menu is opened and closed here through operations looked up by name in the type
    // registry, so this fails if either name is no longer registered, even when the methods
    // themselves still work.
    const TypeInfo* type = TypeRegistry::Find("ContructionMenu");
    ASSERT_NE(type, nullptr);
    const TypeInfo::Operation* display = type->FindOperation("Display");
    const TypeInfo::Operation* hide = type->FindOperation("Hide");
    ASSERT_NE(display, nullptr);
    ASSERT_NE(hide, nullptr);
    (*display)(*menu);
    Frame();
    EXPECT_TRUE(screen->activeInHierarchy());
    EXPECT_EQ(Buttons(0), (Names{"Hut:Hut"}));
    (*hide)(*menu);
    // No frame runs after the call, so hiding has to take effect at once.
    EXPECT_FALSE(screen->activeInHierarchy());
}

TEST_F(CatalogueTest, ATypeWithoutAPageIsNamedAndLeftOut) {
    LogCapture log;
    // Three pages: the Other category has none.
    Build({Type("Hut", Category::Building), Type("Crate", Category::Other), Type("Arch", Category::Decoration)},
          /*pages*/ 3);
    // Pages 0 to 2 exist while Crate is in category 3. Crate comes before Arch in the catalogue,
    // so Arch on page 1 shows that the menu carries on after a type it cannot place.
    menu->Display();
    Frame();
    EXPECT_TRUE(
        log.Contains("Catalogue/ContructionMenu/ContructionMenu: no page for category 3 of Crate", LogLevel::Error));
    EXPECT_EQ(Buttons(0), (Names{"Hut:Hut"}));
    EXPECT_EQ(Buttons(1), (Names{"Arch:Arch"}));
    EXPECT_TRUE(Buttons(2).empty());
}

TEST_F(CatalogueTest, ATapWithoutABuilderControllerIsNamedAndChangesNothing) {
    Build({Type("Hut", Category::Building)});
    menu->Display();
    Frame();
    // Capturing starts only now, so the message found below comes from the tap and not from
    // building the page.
    LogCapture log;
    auto* hut = page[0]->transform().children()[0]->object().GetComponent<bConstructionItem>();
    hut->button()->onClick.Invoke();
    EXPECT_TRUE(log.Contains("no builder controller on the player; Hut not placed", LogLevel::Error));
    // Ghosts are made as children of the Builder, so an empty list means that none was created.
    EXPECT_TRUE(builder->object().transform().children().empty());
}

} // namespace
} // namespace th
