#include "game/resources/InventoryResources.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace th {

void GridResource::Reflect(Fields<GridResource>& f) {
    f.Field("_resourceItemPrefab", &GridResource::_resourceItemPrefab);
}

void ResourceItem::Reflect(Fields<ResourceItem>& f) {
    f.Field("_icon", &ResourceItem::_icon)
        .Field("_iconLock", &ResourceItem::_iconLock)
        .Field("_background", &ResourceItem::_background)
        .Field("_tNameResource", &ResourceItem::_tNameResource)
        .Field("_tAmoutResource", &ResourceItem::_tAmoutResource);
}

void InventoryResources::Reflect(Fields<InventoryResources>& f) {
    f.Field("leftArrow", &InventoryResources::leftArrow)
        .Field("rightArrow", &InventoryResources::rightArrow)
        .Field("scrollRect", &InventoryResources::scrollRect)
        .Field("_contentGrid", &InventoryResources::_contentGrid)
        .Field("_prefabGrid", &InventoryResources::_prefabGrid);
}

void InventoryResources::Display() {
    AMenu::Display();
}

TH_REGISTER_TYPE(GridResource, QLBehaviour)
TH_REGISTER_TYPE(ResourceItem, QLBehaviour)
TH_REGISTER_TYPE(InventoryResources, AMenu)

} // namespace th
