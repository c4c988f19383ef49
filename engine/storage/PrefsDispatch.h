#pragma once
#include "engine/scene/Scene.h"

namespace th {

// Commits everything written during one pause, resume or quit dispatch as one
// transaction, so a crash never leaves half a save point.
class PrefsDispatch final : public SceneSystem {
public:
    void BeginDispatch(LifecycleDispatch kind) override;
    void EndDispatch(LifecycleDispatch kind) override;
};

} // namespace th
