/*
 * Registers a cost line's amount text and icon by name; UICost fills in both.
 */
#include "game/building/UIResource.h"

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace th {

void UIResource::Reflect(Fields<UIResource>& f) {
    f.Field("tAmount", &UIResource::tAmount).Field("iIcon", &UIResource::iIcon);
}

TH_REGISTER_TYPE(UIResource, QLBehaviour)

} // namespace th
