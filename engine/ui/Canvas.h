#pragma once
#include <glm/glm.hpp>

#include "engine/scene/Component.h"

namespace th {

template <class T> class Fields;
class RectTransform;

// The root of a tree of widgets.
//
// Screen space (the default): the canvas covers the screen. Its object is
// placed at the screen centre with a uniform scale, the scale factor, so its
// children are laid out in reference units (the 1248 x 2688 reference
// screen) and their Transform positions are screen pixels.
//
// The scale factor, with ScaleWithScreenSize (the default): by default the
// smaller of width / 1248 and height / 2688 (Shrink), so the whole reference
// layout always fits on the screen; on a screen of another aspect the canvas
// gains room along the other axis, where stretched anchors use it. Expand
// takes the larger factor; MatchWidthOrHeight blends the two
// logarithmically with matchWidthOrHeight (0 = width, 1 = height).
// ConstantPixelSize uses `scaleFactor` as it stands.
//
// World space: the canvas's RectTransform (sizeDelta) is its size in canvas
// units and its Transform places it in the world; it is drawn in 3D.
//
// Drawing order: world-space canvases first, then screen-space canvases by
// sortingOrder, ties in the order they were enabled (the scene's order); a
// canvas nested in another is part of the outer one unless overrideSorting
// gives it its own sortingOrder.
class Canvas : public Component {
public:
    enum class RenderMode { ScreenSpaceOverlay, WorldSpace };
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    bool overrideSorting = false;
    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    glm::vec2 referenceResolution{1248, 2688};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::Shrink;
    float matchWidthOrHeight = 0;
    float scaleFactor = 1; // ConstantPixelSize only

    static float ComputeScale(ScaleMode mode, ScreenMatchMode match, glm::vec2 reference, glm::vec2 screen,
                              float matchWidthOrHeight, float constantScale);

    // No enabled canvas above this one.
    bool isRootCanvas() const;
    Canvas* rootCanvas();
    bool isScreenSpace() const { return renderMode == RenderMode::ScreenSpaceOverlay; }
    // Draws and sorts on its own: a root canvas, or a nested one with overrideSorting.
    bool isSortingUnit() const { return isRootCanvas() || overrideSorting; }
    // The sorting order in force: its own for a sorting unit, else the unit's above.
    int effectiveSortingOrder() const;

    // The screen-space scale factor for the current screen.
    float currentScaleFactor() const;
    // Size of a screen-space root canvas in canvas units (screen / scale).
    glm::vec2 screenSize() const;
    // Places a screen-space root canvas over the screen.
    void UpdateRootTransform();

    RectTransform* rectTransform() const;
    std::uint64_t enableOrder() const { return enableOrder_; }

    static void Reflect(Fields<Canvas>& f);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UiSystem;
    std::uint64_t enableOrder_ = 0;
    std::uint32_t uiSlot_ = 0xFFFFFFFFu; // place in its UiSystem's list while registered
};

} // namespace th
