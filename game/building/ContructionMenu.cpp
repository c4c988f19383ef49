/*
 * Fills the construction catalogue once at start: for each building type of the Builder it copies
 * one button template under the page node of the type's category. A type that cannot be shown
 * costs only its own button, while a missing template leaves the whole catalogue empty.
 */
#include "game/building/ContructionMenu.h"

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/scene/SceneObject.h"
#include "game/building/Builder.h"
#include "game/building/ConstructionSettings.h"
#include "game/building/bConstructionItem.h"

namespace th {

void ContructionMenu::Reflect(Fields<ContructionMenu>& f) {
    f.Field("_contents", &ContructionMenu::_contents).Field("_prefabButtonItem", &ContructionMenu::_prefabButtonItem);
}

void ContructionMenu::Start() {
    const bConstructionItem* prefab = _prefabButtonItem.Get();
    if (!prefab) {
        Log::Error(object().Path() + "/ContructionMenu: no _prefabButtonItem; the catalogue stays empty");
        return;
    }
    for (const Ref<ConstructionSettings>& ref : Builder::GetConstructionsSettings()) {
        ConstructionSettings* set = ref.Get();
        if (!set) continue;
        // The cast to an unsigned type turns a negative category into a huge index, -1 into the
        // largest one, so the single size check below rejects values under zero as well as those
        // past the last page.
        const auto page = static_cast<std::size_t>(static_cast<std::int32_t>(set->category));
        SceneObject* node = page < _contents.size() ? _contents[page].Get() : nullptr;
        if (!node) {
            // A type whose page is missing is left out; the others still show.
            Log::Error(object().Path() + "/ContructionMenu: no page for category " +
                       std::to_string(static_cast<std::int32_t>(set->category)) + " of " + set->name() +
                       "; it is not in the catalogue");
            continue;
        }
        if (bConstructionItem* item = Instantiate(*prefab, node)) {
            item->object().SetName(set->name());
            item->InitButton(set);
        }
    }
}

TH_REGISTER_TYPE(ContructionMenu, AMenu)

} // namespace th
