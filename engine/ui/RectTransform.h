#pragma once
#include <array>

#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/ui/UiTypes.h"

namespace th {

template <class T> class Fields;

// The rectangle of a widget, laid out inside its parent's rectangle.
//
// The anchors are fractions of the parent's rectangle (0,0 lower left, 1,1
// upper right). The rectangle's lower-left edge sits `offsetMin` from the
// anchorMin point and its upper-right edge `offsetMax` from the anchorMax
// point. Equivalently: `sizeDelta` is the size beyond the anchors' span and
// `anchoredPosition` places the pivot relative to the anchor point
// interpolated at the pivot. Units are canvas units: reference pixels on a
// screen-space canvas, the canvas's own units on a world-space one.
//
// The object's Transform follows: its local position is the pivot in the
// parent's rectangle space (parent pivot at the origin), so rotations and
// scales (tweens) turn and grow a widget about its pivot, and on a
// screen-space canvas transform().position() is the pivot in screen pixels.
// Moving the Transform directly (game code does) moves anchoredPosition with
// it; resizing the parent keeps anchoredPosition.
class RectTransform : public Component {
public:
    glm::vec2 anchorMin() const { return anchorMin_; }
    glm::vec2 anchorMax() const { return anchorMax_; }
    glm::vec2 pivot() const { return pivot_; }
    glm::vec2 sizeDelta() const { return sizeDelta_; }
    glm::vec2 anchoredPosition() const;
    glm::vec2 offsetMin() const { return anchoredPosition() - sizeDelta_ * pivot_; }
    glm::vec2 offsetMax() const { return anchoredPosition() + sizeDelta_ * (glm::vec2(1) - pivot_); }

    void SetAnchorMin(glm::vec2 v);
    void SetAnchorMax(glm::vec2 v);
    void SetAnchors(glm::vec2 min, glm::vec2 max);
    void SetPivot(glm::vec2 v);
    void SetSizeDelta(glm::vec2 v);
    void SetAnchoredPosition(glm::vec2 v);
    void SetOffsetMin(glm::vec2 v);
    void SetOffsetMax(glm::vec2 v);
    // Size along an axis regardless of anchors (changes sizeDelta).
    void SetSize(glm::vec2 size);

    // The rectangle in this object's local space (pivot at the origin).
    UiRect rect() const;
    // The four corners in world space: lower left, upper left, upper right,
    // lower right. On a screen-space canvas world space is screen pixels.
    std::array<glm::vec3, 4> GetWorldCorners();
    // The axis-aligned bounds of the world corners, in screen pixels, for a
    // widget on a screen-space canvas.
    UiRect GetScreenRect();

    // The RectTransform of the parent object, or nullptr for a root.
    RectTransform* parentRect() const;

    // Brings the Transform in line with the layout (top-down passes call it
    // with the parent already synced; SyncUp syncs the chain above first).
    void Sync(const RectTransform* parent);
    void SyncUp();

    static void Reflect(Fields<RectTransform>& f);

protected:
    void Awake() override;
    void OnEnable() override;

private:
    glm::vec2 AnchorReference(const RectTransform& parent) const;
    void Absorb();

    glm::vec2 anchorMin_{0.5f, 0.5f};
    glm::vec2 anchorMax_{0.5f, 0.5f};
    glm::vec2 anchoredPosition_{0, 0};
    glm::vec2 sizeDelta_{100, 100};
    glm::vec2 pivot_{0.5f, 0.5f};

    // What the layout last wrote into the Transform's local position; a
    // difference found later is a move by someone else.
    glm::vec2 appliedLocal_{0, 0};
    bool applied_ = false;
};

} // namespace th
