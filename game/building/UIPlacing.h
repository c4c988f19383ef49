#pragma once
#include "engine/ui/PositionConstraint.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/core/QLBehaviour.h"

namespace th {

// The placement panel: four buttons that follow the held object. The
// position constraint keeps this object at the held object's position plus
// its uiOffset; the buttons sit on a screen canvas (only screen canvases take
// touches), so `panel` is put each frame where this object shows on screen.
// Its object is shown while an object is held.
class UIPlacing : public QLBehaviour {
public:
    Ref<Button> bCancel;
    Ref<Button> bTurn;
    Ref<Button> bValidate;
    Ref<Button> bTrash;
    Ref<PositionConstraint> positionConstraint;
    // The buttons' group on the screen canvas.
    Ref<RectTransform> panel;

    // Places the panel over the followed point now (PreRender does it each frame).
    void Follow();

    static void Reflect(Fields<UIPlacing>& f);

protected:
    void OnEnable() override { Follow(); }
    void PreRender() override { Follow(); }
};

} // namespace th
