/*
 * Builds the inventory screen from the resource catalogue and keeps its cells and arrows up to
 * date. InventoryResources deals the names out to pages, each GridResource then creates its cells,
 * and each named ResourceItem draws one resource by looking it up in RESManager. Building happens
 * once, from Start; after that Display only refreshes the existing cells. The arrows change
 * endvalue, the scroll position being aimed at, and both the arrows' visibility and the scroll
 * tween follow from it.
 */
#include "game/resources/InventoryResources.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/resources/RESManager.h"
#include "game/resources/RESSettings.h"

namespace th {

namespace {

constexpr float kPageScrollSeconds = 0.4f;

// Without a stock manager every resource counts as locked.
bool IsUnlocked(const std::string& resource) {
    const RESManager* m = RESManager::Instance();
    return m && m->IsUnlock(resource);
}

} // namespace

// ------------------------------------------------------------ GridResource

void GridResource::Reflect(Fields<GridResource>& f) {
    f.Field("_resourceItemPrefab", &GridResource::_resourceItemPrefab)
        .Field("resourceName", &GridResource::resourceName)
        .Field("resourceItems", &GridResource::resourceItems);
}

// Needs resourceName complete, because the list decides which cells show a resource and which are
// fillers. Meant for one call per page: each call adds another set of cells.
void GridResource::InitGrid() {
    const ResourceItem* prefab = _resourceItemPrefab.Get();
    if (!prefab) {
        Log::Error(object().Path() + "/GridResource: no _resourceItemPrefab; the page stays empty");
        return;
    }
    if (transform().children().empty()) {
        Log::Error(object().Path() + "/GridResource: the page has no grid node to hold its cells; it stays empty");
        return;
    }
    SceneObject& grid = transform().GetChild(0).object();
    for (std::size_t i = 0; i < kCells; ++i) {
        ResourceItem* item = Instantiate(*prefab, &grid);
        if (!item) continue;
        // A cell that could not be created is left out, so this list may be shorter than kCells.
        resourceItems.emplace_back(item);
        if (i < resourceName.size()) {
            item->object().SetName(resourceName[i]);
            item->InitResource(resourceName[i]);
        } else {
            // Keeps the grid's layout on a page that is not full, showing nothing.
            item->object().SetName("Filler");
            item->Enable(false);
        }
    }
}

void GridResource::UpdateUI() {
    // Named cells are created first, so stopping at the name count skips the fillers: 4 names and
    // 9 cells refresh 4. The minimum also covers a page whose cells were never built, where the
    // item list is empty.
    const std::size_t shown = std::min(resourceName.size(), resourceItems.size());
    for (std::size_t i = 0; i < shown; ++i)
        if (ResourceItem* item = resourceItems[i].Get()) item->UpdateResourceUI();
}

// ------------------------------------------------------------ ResourceItem

void ResourceItem::Reflect(Fields<ResourceItem>& f) {
    f.Field("_icon", &ResourceItem::_icon)
        .Field("_iconLock", &ResourceItem::_iconLock)
        .Field("_background", &ResourceItem::_background)
        .Field("_tNameResource", &ResourceItem::_tNameResource)
        .Field("_tAmoutResource", &ResourceItem::_tAmoutResource)
        .Field("_nResouce", &ResourceItem::_nResouce)
        .Field("_isUnlock", &ResourceItem::_isUnlock);
}

// Draws the cell from scratch, in either state, so it also serves to switch a cell to another
// resource. A name the catalogue lacks is logged and leaves the widgets as they were.
void ResourceItem::InitResource(const std::string& resourceName) {
    _nResouce = resourceName;
    RESSettings* settings = RESManager::GetSetting(resourceName);
    if (!settings) {
        Log::Error(object().Path() + "/ResourceItem: no resource " + resourceName + " in the catalogue");
        return;
    }
    if (Image* icon = _icon.Get()) icon->SetSprite(settings->icon);
    // Remembered as the state now drawn; UpdateResourceUI compares against it to notice a change.
    _isUnlock = IsUnlocked(resourceName);
    Image* lock = _iconLock.Get();
    if (_isUnlock) {
        if (lock) lock->object().SetActive(false);
        if (Text* t = _tNameResource.Get()) t->SetText(settings->name());
        if (Text* t = _tAmoutResource.Get()) t->SetText(std::to_string(settings->GetAmount()));
    } else {
        // The icon shows through the lock as a silhouette.
        if (lock) {
            lock->SetSprite(settings->icon);
            lock->object().SetActive(true);
        }
        if (Text* t = _tNameResource.Get()) t->SetText("?????");
        if (Text* t = _tAmoutResource.Get()) t->SetText("???");
    }
}

// Touches only what can have changed since the last drawing. A newly unlocked resource loses its
// lock and gets its name and count, an unlocked one gets just its count, and a locked one is left
// alone.
void ResourceItem::UpdateResourceUI() {
    RESSettings* settings = RESManager::GetSetting(_nResouce);
    if (!settings) return;
    const bool unlocked = IsUnlocked(_nResouce);
    if (unlocked != _isUnlock) {
        // Once shown, a resource stays shown: a count back at 0 reads "0"
        // until the screen is built anew.
        _isUnlock = unlocked;
        if (Image* lock = _iconLock.Get()) lock->object().SetActive(false);
        if (Text* t = _tNameResource.Get()) t->SetText(settings->name());
    } else if (!_isUnlock) {
        // Either the question marks are still right, or an earlier refresh already wrote the count
        // when the resource ran out. In both cases the text on screen stands.
        return;
    }
    if (Text* t = _tAmoutResource.Get()) t->SetText(std::to_string(settings->GetAmount()));
}

// Switches the background and the first child but never the cell's own object, which stays active
// and so keeps its place in the grid.
void ResourceItem::Enable(bool on) {
    if (Image* bg = _background.Get()) bg->SetEnabled(on);
    if (!transform().children().empty()) transform().GetChild(0).object().SetActive(on);
}

// ------------------------------------------------------ InventoryResources

void InventoryResources::Reflect(Fields<InventoryResources>& f) {
    f.Field("leftArrow", &InventoryResources::leftArrow)
        .Field("rightArrow", &InventoryResources::rightArrow)
        .Field("scrollRect", &InventoryResources::scrollRect)
        .Field("_contentGrid", &InventoryResources::_contentGrid)
        .Field("_prefabGrid", &InventoryResources::_prefabGrid)
        .Field("_allGrid", &InventoryResources::_allGrid)
        .Field("_isInit", &InventoryResources::_isInit)
        .Field("endvalue", &InventoryResources::endvalue);
}

// The bar starts at 0 to agree with endvalue's default, so that the first page shows and the first
// step to the right is counted from there.
void InventoryResources::Awake() {
    AMenu::Awake();
    if (ScrollRect* scroll = scrollRect.Get())
        if (Scrollbar* bar = scroll->horizontalScrollbar()) bar->SetValue(0);
    if (Button* b = leftArrow.Get()) b->onClick.AddListener(this, &InventoryResources::LeftMove);
    if (Button* b = rightArrow.Get()) b->onClick.AddListener(this, &InventoryResources::RightMove);
}

void InventoryResources::Start() {
    InitInventory();
}

void InventoryResources::OnDisable() {
    // A page turn still running when the screen goes away ends now, while
    // the scroll view still follows its bar: left to itself it would stop
    // part way, and the screen would reopen between two pages.
    ScrollRect* scroll = scrollRect.Get();
    // The tweens are found by their target, so this relies on DoFloat starting them on the bar
    // itself.
    if (Scrollbar* bar = scroll ? scroll->horizontalScrollbar() : nullptr) Tween::KillAll(bar, true);
    AMenu::OnDisable();
}

void InventoryResources::OnDestroy() {
    if (Button* b = leftArrow.Get()) b->onClick.RemoveListener(this, &InventoryResources::LeftMove);
    if (Button* b = rightArrow.Get()) b->onClick.RemoveListener(this, &InventoryResources::RightMove);
    AMenu::OnDestroy();
}

// Works in two passes: first all names are dealt out to pages, then each page builds its cells.
// The flag is set before anything can fail, so a failed build is not tried again.
void InventoryResources::InitInventory() {
    if (_isInit) return;
    _isInit = true;
    if (!RESManager::Instance())
        Log::Error(object().Path() + "/InventoryResources: no stock manager; no resource to show");
    const std::vector<RESSettings*> settings = RESManager::GetSettings();
    const GridResource* prefab = _prefabGrid.Get();
    SceneObject* parent = _contentGrid.Get();
    // An empty catalogue needs neither a prefab nor a parent, so their absence is reported only
    // when there is something to show.
    if (!settings.empty() && (!prefab || !parent)) {
        Log::Error(object().Path() + "/InventoryResources: " + (prefab ? "no _contentGrid" : "no _prefabGrid") +
                   "; the inventory stays empty");
    } else {
        for (std::size_t i = 0; i < settings.size(); ++i) {
            // A page opens at every ninth entry. With 20 entries that is at 0, 9 and 18, and the
            // last page gets 2 names.
            if (i % GridResource::kCells == 0) {
                GridResource* page = Instantiate(*prefab, parent);
                // Going on would put this page's names on the previous, already full page, or call
                // back() on an empty list if the first page failed.
                if (!page) break;
                page->object().SetName("Page" + std::to_string(_allGrid.size()));
                _allGrid.emplace_back(page);
            }
            // A null entry still uses up its index, so its page ends up one name short and gets
            // one more filler.
            if (GridResource* page = _allGrid.back().Get(); page && settings[i])
                page->resourceName.push_back(settings[i]->name());
        }
    }
    // Only now does every page have its full list of names, which InitGrid reads to tell resources
    // from fillers.
    for (const Ref<GridResource>& page : _allGrid)
        if (GridResource* p = page.Get()) p->InitGrid();
    UpdateArrayButton();
}

// Before Start has built the pages there is nothing to refresh, and the cells read current counts
// when they are created.
void InventoryResources::Display() {
    if (_isInit) UpdateInventory();
    AMenu::Display();
}

void InventoryResources::UpdateInventory() {
    for (const Ref<GridResource>& page : _allGrid)
        if (GridResource* p = page.Get()) p->UpdateUI();
    UpdateArrayButton();
}

void InventoryResources::LeftMove() {
    MoveBy(-1);
}

void InventoryResources::RightMove() {
    MoveBy(1);
}

// Steps from the target and not from the bar's present position, so clicks made during a page turn
// add up. With 4 pages there are 3 steps: from 1/3, one page right gives round(1) + 1 = 2, and so
// 2/3.
void InventoryResources::MoveBy(int pages) {
    if (_allGrid.size() < 2) return; // no arrow shows: nowhere to go
    // At least 1 after the check above, so the division below cannot be by zero.
    const float steps = static_cast<float>(_allGrid.size() - 1);
    // One page is 1 / (pages - 1) of the scroll. Counted in whole pages, so
    // that repeated steps land exactly on 0 and 1, where the arrows hide;
    // summing the fractions drifts past them with some page counts.
    endvalue = (std::round(endvalue * steps) + static_cast<float>(pages)) / steps;
    UpdateArrayButton();
    DoFloat();
}

// Goes by the target, so an arrow vanishes as soon as the last page is chosen, not when the scroll
// gets there. With two pages, 0 shows only the right arrow and 1 only the left.
void InventoryResources::UpdateArrayButton() {
    const bool paged = _allGrid.size() > 1;
    if (Button* b = leftArrow.Get()) b->object().SetActive(paged && endvalue > 0);
    if (Button* b = rightArrow.Get()) b->object().SetActive(paged && endvalue < 1);
}

void InventoryResources::DoFloat() {
    ScrollRect* scroll = scrollRect.Get();
    Scrollbar* bar = scroll ? scroll->horizontalScrollbar() : nullptr;
    if (!bar) return;
    // A tween still running keeps going; the newer one wins the value.
    Tween::To(
        bar, [bar] { return bar->value(); }, [bar](float v) { bar->SetValue(v); }, endvalue, kPageScrollSeconds);
}

TH_REGISTER_TYPE(GridResource, QLBehaviour)
TH_REGISTER_TYPE(ResourceItem, QLBehaviour)
TH_REGISTER_TYPE(InventoryResources, AMenu)

} // namespace th
