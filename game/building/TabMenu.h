#pragma once
#include <vector>

#include "engine/core/Color.h"
#include "game/core/QLBehaviour.h"

namespace th {

class ButtonTabMenu;
class RectTransform;
class ScrollRect;

// A row of tabs over pages that share one scroll view: the selected tab is
// tinted and underlined, its page is the only one shown and is the view's
// content. Page j goes with tab button j.
class TabMenu : public QLBehaviour {
public:
    // Selects tab and page i.
    void ChangeContent(int i);

    int selected() const { return _selected; }
    const std::vector<Ref<ButtonTabMenu>>& buttonTabMenus() const { return _buttonTabMenus; }
    const std::vector<Ref<RectTransform>>& contents() const { return _contents; }

    static void Reflect(Fields<TabMenu>& f);

protected:
    void Awake() override;
    void Start() override;

private:
    friend struct CatalogueTestAccess;

    Color _colorSelect = Color::White();
    Color _colorUnselect{0.6f, 0.6f, 0.6f, 1};
    Ref<ScrollRect> _scrollRect;
    std::vector<Ref<RectTransform>> _contents;
    std::vector<Ref<ButtonTabMenu>> _buttonTabMenus;
    int _selected = -1;
};

} // namespace th
