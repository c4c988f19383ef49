#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/UiDrawList.h"
#include "engine/scene/Scene.h"
#include "engine/ui/EventSystem.h"

namespace th {

class Canvas;

// The user interface of one scene: keeps its canvases, lays them out,
// dispatches touches (EventSystem) at the start of each frame, and builds
// the draw list the renderer draws.
//
// Added to the scene by the first Canvas enabled in it. Its BeginFrame must
// run after the InputSystem's (add the input system first, as the app does).
// It hands its draw list to the scene's Renderer, registering itself with
// it when it is made or at the first frame that finds one. Both belong to
// the scene and go with it, so it never unregisters.
class UiSystem final : public SceneSystem, public UiDrawSource {
public:
    explicit UiSystem(Scene& scene);
    ~UiSystem() override;

    // The scene's UI system, added on first use.
    static UiSystem& Of(Scene& scene);
    // The current scene's, or null.
    static UiSystem* Current();

    void Register(Canvas& canvas);
    void Unregister(Canvas& canvas);
    // The registered canvases, in no particular order.
    const std::vector<Canvas*>& canvases() const { return canvases_; }

    // Brings every RectTransform in line with its anchors.
    void Layout();
    void BuildDrawList(UiDrawList& list) override;
    // Hits in draw order (back to front); EventSystem reverses them.
    void CollectHits(glm::vec2 screenPoint, std::vector<RaycastResult>& out);

    EventSystem& eventSystem() { return events_; }
    Scene& scene() { return scene_; }

    void BeginFrame() override;

private:
    static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;
    void SortUnits();
    void ConnectRenderer();

    Scene& scene_;
    EventSystem events_;
    std::vector<Canvas*> canvases_;
    std::vector<Canvas*> units_;
    bool connected_ = false;
};

} // namespace th
