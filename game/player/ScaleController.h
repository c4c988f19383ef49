#pragma once
#include "game/player/ControlHandler.h"

namespace th {

// The builder's two-finger pinch: spreading lowers the builder camera,
// pinching raises it, between minHeight and maxHeight.
class ScaleController : public ControlHandler {
public:
    float maxHeight = 45;
    float minHeight = 25;

    static void Reflect(Fields<ScaleController>& f);

protected:
    std::unique_ptr<Gesture> InitGesture() override;
    void OnGestureUpdated(Gesture& g) override;

private:
    ScaleGesture* _scaleG = nullptr; // the same object as gesture()
};

} // namespace th
