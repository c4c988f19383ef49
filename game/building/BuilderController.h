#pragma once
#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Geometry.h"
#include "engine/physics/Physics.h"
#include "engine/tween/Tween.h"
#include "game/player/ControlHandler.h"

namespace th {

class AConstruction;
class ConstructionPlacer;
class ConstructionSettings;
class UIPlacing;

// The builder's one-finger controller, on in Build mode. A pan that starts on
// a building or site picks it up and drags it over the grid; one that starts
// on empty ground pans the builder camera; dragging a held object near a
// screen edge scrolls the camera that way. It also makes the ghost of a
// building chosen in the catalogue and serves the placement panel's buttons.
class BuilderController : public ControlHandler {
public:
    enum class Mode : std::int32_t { None = 0, Selection = 1, Create = 2 };

    // Layers tested at the start of a pan for an object to pick up.
    LayerMask objectMask = LayerMask::Nothing();
    // Layers tested for the ground height under the finger.
    LayerMask planeMask = LayerMask::Nothing();
    // Gain of the camera pan.
    float dragSpeed = 1;
    // Largest camera step of edge scrolling, world units per gesture update.
    float dragCam = 0.5f;
    // Width of the edge-scrolling bands as a fraction of the screen (x: width, y: height).
    glm::vec2 dragPercent{0.1f, 0.1f};
    Ref<ConstructionPlacer> placer;
    Ref<UIPlacing> uIPlacing;

    // Puts a ghost of `constructionSettings` at the screen centre, on the grid, and takes it.
    void AddConstruction(ConstructionSettings* constructionSettings);
    // Abandons the placement in progress.
    void Cancel();

    Mode mode() const { return _mode; }
    bool dragMode() const { return _dragMode; }
    bool isTurning() const { return _isTurning; }

    // The panel's buttons.
    void Validate();
    void Turn();
    void Trash();

    static void Reflect(Fields<BuilderController>& f);

protected:
    void Awake() override;
    std::unique_ptr<Gesture> InitGesture() override;
    void OnGestureUpdated(Gesture& g) override;

private:
    void Select();
    void SelectObject(AConstruction* cObject);
    void DragCamera(glm::vec2 delta);
    void DragGhostObject();
    void DragCameraWithObject();
    Plane GetPlane();
    void HidePanel();
    // The cancel button: ignored while a turn runs.
    void CancelButton();
    // Lands a running turn at once.
    void FinishTurn();

    glm::vec2 _focus{0};
    bool _dragMode = false;
    bool _isTurning = false;
    Mode _mode = Mode::None;
    Tween _turnTween;
};

} // namespace th
