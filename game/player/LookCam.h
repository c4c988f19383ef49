#pragma once
#include "game/core/QLBehaviour.h"

namespace th {

// A billboard: once the camera is placed for the frame, its object's forward
// points back at the camera (the camera's forward reversed, world up).
class LookCam : public QLBehaviour {
public:
    static void Reflect(Fields<LookCam>& f);

protected:
    void PreRender() override;
};

} // namespace th
