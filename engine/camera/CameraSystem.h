#pragma once
#include <cstdint>
#include <vector>

#include "engine/scene/Scene.h"

namespace th {

class CameraBrain;
class VirtualCamera;

// Places the scene's cameras for the frame, after every LateUpdate and
// before PreRender and drawing: each enabled virtual camera follows and looks,
// then each brain picks its live camera and writes the main camera. Added to
// a scene by its first enabled virtual camera or brain.
class CameraSystem final : public SceneSystem {
public:
    // The scene's camera system, added when it has none yet.
    static CameraSystem& Of(Scene& scene);
    // The current scene's; nullptr when there is no scene or it has none.
    static CameraSystem* Current();

    void AfterLateUpdate() override;

    // The live camera as a brain sees it: the highest priority among the
    // enabled ones, the most recently enabled winning a tie.
    VirtualCamera* Live() const;
    const std::vector<VirtualCamera*>& cameras() const { return cameras_; }

private:
    friend class VirtualCamera;
    friend class CameraBrain;
    void Add(VirtualCamera& v);
    void Remove(VirtualCamera& v);
    void Add(CameraBrain& b);
    void Remove(CameraBrain& b);
    template <class T> static void AddTo(std::vector<T*>& list, T& item);
    template <class T> static void RemoveFrom(std::vector<T*>& list, T& item);

    std::vector<VirtualCamera*> cameras_; // enabled, any order
    std::vector<CameraBrain*> brains_;    // enabled, any order
    std::uint64_t nextActivation_ = 0;
};

} // namespace th
