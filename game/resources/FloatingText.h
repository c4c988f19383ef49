#pragma once
#include <glm/vec3.hpp>

#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/QLBehaviour.h"

namespace th {

// The gain shown over a gathered source: "+n" and the resource's icon, which
// fade to a quarter and travel one arc, then the object goes.
class FloatingText : public QLBehaviour {
public:
    glm::vec3 finalPosition{0, 1, 0};
    float jumpPower = 1.0f;
    float lifeTime = 1.0f;

    // "+n" for 1 or more, the bare number otherwise; the icon's sprite.
    void Set(int value, Sprite* icon);

    static void Reflect(Fields<FloatingText>& f);

protected:
    void Start() override;

private:
    Ref<Text> _tValue;
    Ref<Image> _iIcon;
};

} // namespace th
