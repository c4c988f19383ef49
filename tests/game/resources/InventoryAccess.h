#pragma once
#include <string>

#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/resources/InventoryResources.h"

namespace th {

// What the inventory's widgets show, and its scene values, read and set as
// a scene file would.
struct InventoryTestAccess {
    // "name count", with " locked" while the lock shows; "-" for a filler.
    static std::string Look(const ResourceItem& c) {
        const bool content = c.transform().GetChild(0).object().activeSelf();
        const bool background = c._background && c._background->enabled();
        if (!content && !background) return "-";
        if (!content || !background) return "half shown";
        std::string s = c._tNameResource->text() + " " + c._tAmoutResource->text();
        if (c._iconLock->object().activeSelf()) s += " locked";
        return s;
    }
    static const std::string& Resource(const ResourceItem& c) { return c._nResouce; }
    static Image* Icon(const ResourceItem& c) { return c._icon.Get(); }
    static Image* Lock(const ResourceItem& c) { return c._iconLock.Get(); }
    static SceneObject* Content(const InventoryResources& s) { return s._contentGrid.Get(); }
    static void SetPrefabGrid(InventoryResources& s, GridResource* page) { s._prefabGrid = page; }
    static void SetPrefabCell(GridResource& g, ResourceItem* cell) { g._resourceItemPrefab = cell; }
    static bool Built(const InventoryResources& s) { return s._isInit; }
};

} // namespace th
