#pragma once
#include "engine/render/Texture.h"

namespace th {

template <class T> class Fields;

// A sprite as a data asset, so scene files can name panels and buttons:
//     { "type": "Sprite", "texture": "ui/panel", "border": [l, b, r, t] }
// `rect` [x, y, w, h] defaults to the whole texture.
class SpriteAsset : public Sprite {
public:
    static void Reflect(Fields<SpriteAsset>& f);
};

} // namespace th
