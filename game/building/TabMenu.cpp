/*
 * Keeps a row of tabs and their pages in step. Awake collects the tab buttons, Start gives each
 * its index with ChangeContent as the action, then opens page 0; a tap comes back as the index of
 * the page to show. Tabs and pages are paired by position alone, so both lists must be in the same
 * order.
 */
#include "game/building/TabMenu.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "game/building/ButtonTabMenu.h"

namespace th {

void TabMenu::Reflect(Fields<TabMenu>& f) {
    f.Field("_colorSelect", &TabMenu::_colorSelect)
        .Field("_colorUnselect", &TabMenu::_colorUnselect)
        .Field("_scrollRect", &TabMenu::_scrollRect)
        .Field("_contents", &TabMenu::_contents);
}

void TabMenu::Awake() {
    QLBehaviour::Awake();
    std::vector<ButtonTabMenu*> found;
    object().GetComponentsInChildren(found, true);
    // The order found here becomes the tab's index in Start.
    _buttonTabMenus.assign(found.begin(), found.end());
}

void TabMenu::Start() {
    if (_contents.size() > _buttonTabMenus.size())
        Log::Error(object().Path() + "/TabMenu: " + std::to_string(_contents.size()) + " pages but " +
                   std::to_string(_buttonTabMenus.size()) +
                   " tab buttons; the pages past the last tab cannot be chosen");
    // One action serves all tabs, since each passes its own index when tapped.
    const EventAction<int> onClick(this, &TabMenu::ChangeContent);
    for (std::size_t i = 0; i < _buttonTabMenus.size(); ++i) {
        if (ButtonTabMenu* b = _buttonTabMenus[i].Get()) b->InitButton(static_cast<int>(i), onClick);
    }
    ChangeContent(0);
}

void TabMenu::ChangeContent(int i) {
    ScrollRect* scroll = _scrollRect.Get();
    // Visits every page, not just the old and the new one, so the first call also hides whatever
    // was left active. An index without a page hides them all.
    for (std::size_t j = 0; j < _contents.size(); ++j) {
        RectTransform* page = _contents[j].Get();
        ButtonTabMenu* tab = j < _buttonTabMenus.size() ? _buttonTabMenus[j].Get() : nullptr;
        if (static_cast<int>(j) == i) {
            if (page) {
                page->object().SetActive(true);
                if (scroll) scroll->SetContent(page);
            }
            if (tab) tab->OnSelect(_colorSelect);
        } else {
            if (page) page->object().SetActive(false);
            if (tab) tab->UnSelect(_colorUnselect);
        }
    }
    _selected = i;
    // The switch is complete without a scroll view; only the return to the start is skipped. With
    // a horizontal scrollbar, the bar is set instead of the position.
    if (!scroll) return;
    // The newly shown page starts at its beginning.
    if (Scrollbar* bar = scroll->horizontalScrollbar())
        bar->SetValue(0);
    else
        scroll->SetHorizontalNormalizedPosition(0);
}

TH_REGISTER_TYPE(TabMenu, QLBehaviour)

} // namespace th
