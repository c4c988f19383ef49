#pragma once
#include "game/core/QLBehaviour.h"

namespace th {

class Button;
class ConstructionSettings;
class Image;
class Text;

// One button of the construction catalogue: the building type's icon and
// name; a tap asks the builder controller for a ghost of that type.
class bConstructionItem : public QLBehaviour {
public:
    // Shows `set` and binds the click to it. Called once, right after the copy.
    void InitButton(ConstructionSettings* set);

    ConstructionSettings* settings() const;
    Button* button() const;

    static void Reflect(Fields<bConstructionItem>& f);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    friend struct CatalogueTestAccess;

    void OnClick();

    Ref<Image> _icon;
    Ref<Text> _text;
    Ref<Button> _button;
    Ref<ConstructionSettings> _settings;
    bool _bound = false;
};

} // namespace th
