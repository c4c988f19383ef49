/*
 * Lets tests assign the underscore-named widget fields of the tab menu, its buttons, the catalogue
 * menu and its items directly, with no scene file to read.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/data/Reflect.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/building/ButtonTabMenu.h"
#include "game/building/ContructionMenu.h"
#include "game/building/TabMenu.h"
#include "game/building/bConstructionItem.h"

namespace th {

// The scene values of the catalogue's widgets, set as a scene file would.
struct CatalogueTestAccess {
    static void SetTabs(TabMenu& t, Color select, Color unselect, ScrollRect* scroll,
                        std::vector<Ref<RectTransform>> pages) {
        t._colorSelect = select;
        t._colorUnselect = unselect;
        t._scrollRect = scroll;
        t._contents = std::move(pages);
    }
    static void SetTab(ButtonTabMenu& b, Image* icon, Image* line) {
        b._icon = icon;
        b._line = line;
    }
    static void SetMenu(ContructionMenu& m, std::vector<Ref<SceneObject>> pages, bConstructionItem* prefab) {
        // The position in this list is the category number: a type of category 2 gets its button
        // under the third node, and a category past the end has no page.
        m._contents = std::move(pages);
        m._prefabButtonItem = prefab;
    }
    static void SetItem(bConstructionItem& i, Image* icon, Text* text) {
        i._icon = icon;
        i._text = text;
    }
};

} // namespace th
