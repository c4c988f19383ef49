#pragma once
#include <cstdint>
#include <vector>

#include "engine/tween/Tween.h"
#include "game/building/Construction.h"
#include "game/building/UIResource.h"
#include "game/core/QLBehaviour.h"
#include "game/player/Player.h"

namespace th {

class RectTransform;

// The cost panel floating over a construction site: one UIResource line
// per price line. It blinks and turns its face on every mode switch.
class UICost : public QLBehaviour {
public:
    // Parent of the cost lines.
    Ref<SceneObject> content;
    // The part of the panel turned by mode (half a turn in Build).
    Ref<RectTransform> canvas;
    // Template of one cost line.
    Ref<UIResource> pfUiRes;

    // Creates one line per price line; `amounts` are the remaining amounts.
    void Setup(const std::vector<Construction::Cost>& costs, const std::vector<std::int32_t>& amounts);
    // Rewrites one line for `amount` still missing.
    void UpdateResource(int index, const Construction::Cost& costs, std::int32_t amount);

    const std::vector<Ref<UIResource>>& resources() const { return _resources; }

    static void Reflect(Fields<UICost>& f);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnModeChanged(Player::Mode mode);

    std::vector<Ref<UIResource>> _resources;
    bool _listening = false;
};

} // namespace th
