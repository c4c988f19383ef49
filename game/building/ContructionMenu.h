#pragma once
#include <vector>

#include "game/core/AMenu.h"

namespace th {

class bConstructionItem;

// The construction catalogue, open while the player builds: one button per
// building type of the Builder's catalogue, on the page of its category.
// Shown and hidden as every screen is (Display / Hide).
class ContructionMenu : public AMenu {
public:
    const std::vector<Ref<SceneObject>>& contents() const { return _contents; }

    static void Reflect(Fields<ContructionMenu>& f);

protected:
    // Builds the pages, once: the buttons stay for the rest of the scene.
    void Start() override;

private:
    friend struct CatalogueTestAccess;

    // One node per category, indexed by the category's value.
    std::vector<Ref<SceneObject>> _contents;
    Ref<bConstructionItem> _prefabButtonItem;
};

} // namespace th
