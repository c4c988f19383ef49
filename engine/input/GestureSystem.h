#pragma once
#include "engine/input/Gesture.h"
#include "engine/scene/Scene.h"

namespace th {

// Steps the shared gesture recogniser at the start of each frame. The
// recogniser puts one into the current scene when a gesture is first added
// there, which is after the scene's user interface came up, so the frame's
// touches have been offered to the widgets (and claimed by them) first.
class GestureSystem final : public SceneSystem {
public:
    void BeginFrame() override { GestureRecognizer::Shared().Step(); }
};

} // namespace th
