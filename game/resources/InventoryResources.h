#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "game/core/AMenu.h"

namespace th {

class Button;
class Image;
class ScrollRect;
class Text;
class ResourceItem;

// One page of the inventory: nine cells under the page's first child (the
// grid container), showing the resources named in `resourceName` and
// fillers after them.
class GridResource : public QLBehaviour {
public:
    std::vector<std::string> resourceName;
    std::vector<Ref<ResourceItem>> resourceItems;

    // The cells a page holds, filled or not.
    static constexpr std::size_t kCells = 9;

    void InitGrid();
    void UpdateUI();

    static void Reflect(Fields<GridResource>& f);

private:
    friend struct InventoryTestAccess;
    Ref<ResourceItem> _resourceItemPrefab;
};

// One cell: a resource's icon, name and count, or its icon under a lock
// with question marks while its count is 0.
class ResourceItem : public QLBehaviour {
public:
    void InitResource(const std::string& resourceName);
    void ChangeResourceType(const std::string& resourceName) { InitResource(resourceName); }
    void UpdateResourceUI();
    // Shows or hides the cell's content (a filler shows nothing).
    void Enable(bool on);

    static void Reflect(Fields<ResourceItem>& f);

private:
    friend struct InventoryTestAccess;
    Ref<Image> _icon;
    Ref<Image> _iconLock;
    Ref<Image> _background;
    Ref<Text> _tNameResource;
    Ref<Text> _tAmoutResource;
    std::string _nResouce; // empty: a filler
    bool _isUnlock = false;
};

// The inventory screen: every resource of the catalogue, nine to a page,
// pages side by side in a horizontal scroll view moved a page at a time by
// two arrows. Built the first time it starts; its counts are refreshed at
// each Display (the HUD calls it once its opening animation ends).
class InventoryResources : public AMenu {
public:
    Ref<Button> leftArrow;
    Ref<Button> rightArrow;
    Ref<ScrollRect> scrollRect;

    void Display() override;

    const std::vector<Ref<GridResource>>& pages() const { return _allGrid; }
    float endValue() const { return endvalue; }

    static void Reflect(Fields<InventoryResources>& f);

protected:
    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend struct InventoryTestAccess;
    void InitInventory();
    void UpdateInventory();
    void LeftMove();
    void RightMove();
    void UpdateArrayButton();
    void DoFloat();

    Ref<SceneObject> _contentGrid;
    Ref<GridResource> _prefabGrid;
    std::vector<Ref<GridResource>> _allGrid;
    bool _isInit = false;
    float endvalue = 0;

    // Moves the target by `pages` pages (negative: back).
    void MoveBy(int pages);
};

} // namespace th
