#pragma once
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"

namespace th {

// Turns the raw events queued since the last frame into the frame's input.
class InputSystem final : public SceneSystem {
public:
    void BeginFrame() override { Input::BeginFrame(); }
};

} // namespace th
