/*
 * Names the fields of CanvasGroup for reflection and registers it and RectMask, which has no
 * fields, as types.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/data/Reflect.h"

namespace th {

void CanvasGroup::Reflect(Fields<CanvasGroup>& f) {
    f.Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}
TH_REGISTER_TYPE(CanvasGroup, void)

void RectMask::Reflect(Fields<RectMask>&) {}
TH_REGISTER_TYPE(RectMask, void)

} // namespace th
