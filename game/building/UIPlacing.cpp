/*
 * Keeps the placement buttons on screen over a point in the world. Follow runs when the object is
 * enabled and again before rendering, moving this object first and then projecting its position
 * through the main camera to place the panel.
 */
#include "game/building/UIPlacing.h"

#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "game/player/Cam.h"

namespace th {

void UIPlacing::Reflect(Fields<UIPlacing>& f) {
    f.Field("bCancel", &UIPlacing::bCancel)
        .Field("bTurn", &UIPlacing::bTurn)
        .Field("bValidate", &UIPlacing::bValidate)
        .Field("bTrash", &UIPlacing::bTrash)
        .Field("positionConstraint", &UIPlacing::positionConstraint)
        .Field("panel", &UIPlacing::panel);
}

void UIPlacing::Follow() {
    // The constraint goes first so that the projection below reads the updated position.
    if (PositionConstraint* pc = positionConstraint.Get()) pc->Apply();
    RectTransform* rt = panel.Get();
    Camera* cam = CAM ? CAM->qlCamera.Get() : nullptr;
    if (!rt || !cam) return;
    const glm::vec3 s = cam->WorldToScreenPoint(transform().position());
    // Behind the camera the point has no place on the screen.
    rt->object().SetActive(s.z > 0);
    // Only x and y carry over: a point projected to (540, 960, 7) puts the panel at (540, 960, 0).
    if (s.z > 0) rt->transform().SetPosition({s.x, s.y, 0});
}

TH_REGISTER_TYPE(UIPlacing, QLBehaviour)

} // namespace th
