#pragma once
#include "engine/ui/PositionConstraint.h"
#include "engine/ui/Selectable.h"
#include "game/core/QLBehaviour.h"

namespace th {

// The placement panel: four buttons that follow the held object through the
// position constraint. Its object is shown while an object is held.
class UIPlacing : public QLBehaviour {
public:
    Ref<Button> bCancel;
    Ref<Button> bTurn;
    Ref<Button> bValidate;
    Ref<Button> bTrash;
    Ref<PositionConstraint> positionConstraint;

    static void Reflect(Fields<UIPlacing>& f);
};

} // namespace th
