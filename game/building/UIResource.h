#pragma once
#include "game/core/QLBehaviour.h"

namespace th {

class Text;
class Image;

// One line of a site's cost panel: the resource's icon and "delivered/needed".
class UIResource : public QLBehaviour {
public:
    Ref<Text> tAmount;
    Ref<Image> iIcon;

    static void Reflect(Fields<UIResource>& f);
};

} // namespace th
