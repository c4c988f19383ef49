#pragma once
#include "engine/scene/Component.h"

namespace th {

template <class T> class Fields;

// Fades and gates a whole subtree: its alpha multiplies every widget below
// (nested groups multiply), `interactable` false makes the buttons below
// inert, `blocksRaycasts` false lets touches through everything below.
class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

    float GetAlpha() const { return alpha; }
    void SetAlpha(float a) { alpha = a; }

    static void Reflect(Fields<CanvasGroup>& f);
};

// Clips the widgets below it to its own rectangle, for drawing and for
// touches. Masks nest (the clip is their intersection). Screen-space
// canvases only; the clip is the rectangle's screen-aligned bounds.
class RectMask : public Component {
public:
    static void Reflect(Fields<RectMask>& f);
};

} // namespace th
