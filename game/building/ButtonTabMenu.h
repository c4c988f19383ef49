#pragma once
#include "engine/core/Color.h"
#include "engine/core/Event.h"
#include "game/core/QLBehaviour.h"

namespace th {

class Button;
class Image;

// One tab of a TabMenu: an icon and an underline shown only while selected.
class ButtonTabMenu : public QLBehaviour {
public:
    using OnClick = EventAction<int>;

    // Binds the click of the button on the tab's own object to onClick(nb).
    void InitButton(int nb, OnClick onClick);
    void OnSelect(const Color& colour);
    void UnSelect(const Color& colour);

    int index() const { return _nb; }
    Image* icon() const;
    Image* line() const;

    static void Reflect(Fields<ButtonTabMenu>& f);

protected:
    void OnDestroy() override;

private:
    friend struct CatalogueTestAccess;

    void Clicked();
    void Tint(const Color& colour);

    Ref<Image> _icon;
    Ref<Image> _line;
    Ref<Button> _button;
    OnClick _onClick;
    int _nb = -1;
};

} // namespace th
