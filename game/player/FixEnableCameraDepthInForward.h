#pragma once
#include "game/core/QLBehaviour.h"

namespace th {

// Makes the main camera render a depth texture for the shaders that read it
// (water shallows and foam), keeping whatever else it renders.
class FixEnableCameraDepthInForward : public QLBehaviour {
public:
    static void Reflect(Fields<FixEnableCameraDepthInForward>& f);

protected:
    void Start() override;
};

} // namespace th
