/*
 * Turns a one-finger pan into either a building drag or a camera pan, and carries a placement from
 * pick-up or catalogue choice to validate, cancel or trash. Select runs when the pan begins and
 * sets `_dragMode`, which the following updates obey. The ConstructionPlacer holds the object, and
 * its transform is what gets dragged and turned. `_mode` records whether that object was picked up
 * or newly made, and is handed to the placer when the placement is cancelled or validated. While a
 * turn tween runs, `_isTurning` makes the cancel, validate and turn buttons do nothing.
 */
#include "game/building/BuilderController.h"

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/data/Assets.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "game/building/AConstruction.h"
#include "game/building/Builder.h"
#include "game/building/Construction.h"
#include "game/building/ConstructionPlacer.h"
#include "game/building/ConstructionSettings.h"
#include "game/building/ConstructionSite.h"
#include "game/building/UIPlacing.h"
#include "game/persistence/DataManager.h"
#include "game/player/Cam.h"

namespace th {

namespace {

// Reach, in world units, of both the pick-up ray and the ground-height ray.
constexpr float kRayLength = 200.0f;

Camera* MainCamera() {
    return QLBehaviour::CAM ? QLBehaviour::CAM->qlCamera.Get() : nullptr;
}

Transform* BuilderCamNode() {
    VirtualCamera* v = QLBehaviour::CAM ? QLBehaviour::CAM->vCamBuilder.Get() : nullptr;
    return v ? &v->transform() : nullptr;
}

// How far into an edge band a screen fraction is: 1 at the edge, 0 at the
// band's inner side; the sign gives the direction, 0 outside both bands.
float EdgeFactor(float f, float band) {
    // A band of zero or less turns edge scrolling off for that axis and keeps the divisions below
    // away from zero.
    if (band <= 0) return 0;
    if (f >= 1 - band) {
        // With a band of 0.1, f = 0.95 gives d = 0.05 and a factor of 0.5, while f = 0.02 in the
        // lower band gives -0.8. A negative d means the finger is off the screen, which scrolls
        // nothing.
        const float d = 1 - f;
        return d < 0 ? 0 : 1 - d / band;
    }
    if (f < band) {
        const float d = f;
        return d < 0 ? 0 : -(1 - d / band);
    }
    return 0;
}

template <class List> void RemoveFrom(List& list, const Object* o) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->Get() == o) {
            // Erasing invalidates the iterator, so the loop must stop here; only the first match
            // is removed.
            list.erase(it);
            return;
        }
}

} // namespace

void BuilderController::Reflect(Fields<BuilderController>& f) {
    f.Enum<Mode>({{"None", Mode::None}, {"Selection", Mode::Selection}, {"Create", Mode::Create}});
    f.Field("objectMask", &BuilderController::objectMask)
        .Field("planeMask", &BuilderController::planeMask)
        .Field("dragSpeed", &BuilderController::dragSpeed)
        .Field("dragCam", &BuilderController::dragCam)
        .Field("dragPercent", &BuilderController::dragPercent)
        .Field("placer", &BuilderController::placer)
        .Field("uIPlacing", &BuilderController::uIPlacing)
        .Field("_focus", &BuilderController::_focus)
        .Field("_dragMode", &BuilderController::_dragMode)
        .Field("_isTurning", &BuilderController::_isTurning)
        .Field("_mode", &BuilderController::_mode);
}

void BuilderController::Awake() {
    ControlHandler::Awake();
    // A missing panel or button is skipped, and the rest are still connected.
    if (UIPlacing* ui = uIPlacing.Get()) {
        if (Button* b = ui->bCancel.Get()) b->onClick.AddListener(this, &BuilderController::CancelButton);
        if (Button* b = ui->bTurn.Get()) b->onClick.AddListener(this, &BuilderController::Turn);
        if (Button* b = ui->bValidate.Get()) b->onClick.AddListener(this, &BuilderController::Validate);
        if (Button* b = ui->bTrash.Get()) b->onClick.AddListener(this, &BuilderController::Trash);
    }
}

std::unique_ptr<Gesture> BuilderController::InitGesture() {
    auto pan = std::make_unique<PanGesture>();
    pan->movementThreshold = 0;
    pan->allowSimultaneous = true;
    return pan;
}

void BuilderController::OnGestureUpdated(Gesture& g) {
    // Stored before the switch because Select and the object drag read the finger position from
    // here.
    _focus = g.focus();
    switch (g.state()) {
    case GestureState::Began:
        Select();
        break;
    case GestureState::Executing:
        if (_dragMode)
            DragCamera(g.focusDelta());
        else
            DragGhostObject();
        break;
    case GestureState::Ended:
        // Only the camera drag ends with the gesture. The held object and `_mode` stay, so the
        // panel can still act on them and another pan can move the object again.
        _dragMode = false;
        break;
    default:
        break;
    }
}

void BuilderController::Select() {
    Camera* cam = MainCamera();
    if (!cam) return;
    RaycastHit hit;
    if (!Physics::Raycast(cam->ScreenPointToRay(_focus), hit, kRayLength, objectMask)) {
        // Nothing to pick up under the finger, so this pan moves the camera, even while an object
        // is held.
        _dragMode = true;
        return;
    }
    // The collider may sit on a child, so the construction is searched for upwards from it.
    AConstruction* touched = hit.collider ? hit.collider->object().GetComponentInParent<AConstruction>() : nullptr;
    if (!touched) return;
    _dragMode = false;
    ConstructionPlacer* p = placer.Get();
    // A held object is not swapped for the touched one. Since `_dragMode` is already off, the pan
    // goes on to drag the held object, whichever building was touched.
    if (!p || p->construction()) return;
    if (_mode != Mode::Create) _mode = Mode::Selection;
    SelectObject(touched);
}

void BuilderController::SelectObject(AConstruction* cObject) {
    // A turn still running would carry on turning the new object.
    FinishTurn();
    if (UIPlacing* ui = uIPlacing.Get()) {
        if (PositionConstraint* pc = ui->positionConstraint.Get()) pc->translationOffset = cObject->uiOffset;
        ui->object().SetActive(true);
    }
    if (ConstructionPlacer* p = placer.Get()) p->SetObject(cObject);
}

Plane BuilderController::GetPlane() {
    float h = 0;
    // Fallback height when the ground ray hits nothing: the placer's own height, or 0 without a
    // placer.
    if (ConstructionPlacer* p = placer.Get()) h = p->transform().position().y;
    if (Camera* cam = MainCamera()) {
        RaycastHit hit;
        if (Physics::Raycast(cam->ScreenPointToRay(_focus), hit, kRayLength, planeMask)) h = hit.point.y;
    }
    // A horizontal plane at height h: with the normal pointing down, -y + h = 0 holds where y = h.
    return Plane({0, -1, 0}, h);
}

void BuilderController::DragGhostObject() {
    Camera* cam = MainCamera();
    ConstructionPlacer* p = placer.Get();
    if (!cam || !p) return;
    const Plane plane = GetPlane();
    const Ray ray = cam->ScreenPointToRay(_focus);
    float enter = 0;
    if (!plane.Raycast(ray, enter)) return;
    // The placer is moved, not the construction itself, and the snapped point makes it advance a
    // whole cell at a time.
    p->transform().SetPosition(Builder::GetPositionInGrid(ray.GetPoint(enter)));
    DragCameraWithObject();
}

void BuilderController::DragCamera(glm::vec2 delta) {
    Transform* node = BuilderCamNode();
    if (!node) return;
    const float s = ScreenScaleH();
    const glm::vec3 p = node->position();
    // Subtracting moves the camera against the finger, so the ground seems to follow it. Screen y
    // maps to world z and the height stays fixed. With delta.x = 30, a scale of 2 and dragSpeed
    // 0.1, x drops by 1.5.
    node->SetPosition({p.x - delta.x / s * dragSpeed, p.y, p.z - delta.y / s * dragSpeed});
}

void BuilderController::DragCameraWithObject() {
    Transform* node = BuilderCamNode();
    const float w = static_cast<float>(Screen::width());
    const float h = static_cast<float>(Screen::height());
    // The screen size is a divisor below, so an empty screen must leave before that.
    if (!node || w <= 0 || h <= 0) return;
    const float x = EdgeFactor(_focus.x / w, dragPercent.x);
    const float z = EdgeFactor(_focus.y / h, dragPercent.y);
    if (x == 0 && z == 0) return;
    // The step is taken once per gesture update, not scaled by time. With dragCam 0.5 and a band
    // of 0.1, a finger at 95% of the width moves the camera by 0.25 along x.
    node->SetPosition(node->position() + glm::vec3(x * dragCam, 0, z * dragCam));
}

void BuilderController::AddConstruction(ConstructionSettings* constructionSettings) {
    // Runs before the null check, so even an empty choice ends the placement in progress.
    Cancel();
    if (!constructionSettings) return;
    Construction* prefab = constructionSettings->prefab.Get();
    Camera* cam = MainCamera();
    if (!prefab) {
        Log::Error("BuilderController: the building type " + constructionSettings->name() + " has no template");
        return;
    }
    if (!cam) return;
    const Plane plane = GetPlane();
    const Ray ray = cam->ScreenPointToRay({Screen::width() * 0.5f, Screen::height() * 0.5f});
    float enter = 0;
    if (!plane.Raycast(ray, enter)) return;
    Builder* builder = Builder::Instance();
    Construction* ghost = Instantiate(*prefab, Builder::GetPositionInGrid(ray.GetPoint(enter)), glm::quat(1, 0, 0, 0),
                                      builder ? &builder->object() : nullptr);
    if (!ghost) return;
    ghost->object().SetName(constructionSettings->name());
    // Set before the ghost is taken, so a later Cancel or Validate tells the placer that this
    // object is new.
    _mode = Mode::Create;
    Tween::PunchScale(ghost->transform(), glm::vec3(0.3f), 0.5f, 1, 1.0f);
    SelectObject(ghost);
}

void BuilderController::FinishTurn() {
    // Completing the tween lands the turn where it was going and clears
    // _isTurning through its callback.
    if (_isTurning) _turnTween.Kill(true);
    // Cleared here as well, so the flag is down on return whether or not the callback ran.
    _isTurning = false;
}

void BuilderController::Cancel() {
    // A placement that ends (a new catalogue pick, the switch back to Base)
    // while the held object is turning: the turn is finished first, so the
    // object is put back and nothing stays on the placer.
    FinishTurn();
    HidePanel();
    // The placer needs the mode the placement ran under, so `_mode` is reset only after this call;
    // Validate keeps the same order.
    if (ConstructionPlacer* p = placer.Get()) p->Cancel(_mode);
    _mode = Mode::None;
}

void BuilderController::CancelButton() {
    if (_isTurning) return;
    Cancel();
}

void BuilderController::Validate() {
    if (_isTurning) return;
    HidePanel();
    if (ConstructionPlacer* p = placer.Get()) p->Place(_mode);
    _mode = Mode::None;
}

void BuilderController::Turn() {
    if (_isTurning) return;
    ConstructionPlacer* p = placer.Get();
    if (!p) return;
    // Raised before the tween is created, so a completion callback can only clear it afterwards.
    _isTurning = true;
    Transform& t = p->transform();
    const glm::vec3 e = t.eulerAngles();
    // A quarter turn in 0.25 seconds. From y = 0 the target is -90, the same heading as 270, and
    // Shortest takes the 90-degree way round.
    _turnTween = Tween::LocalRotate(t, {e.x, e.y - 90, e.z}, 0.25f, RotateMode::Shortest)
                     .SetEase(Ease::InOutBack)
                     .OnComplete([self = Ref<BuilderController>(this)] {
                         // The callback holds a Ref instead of a bare `this`, because the
                         // controller may be gone when the tween completes.
                         if (BuilderController* c = self.Get()) c->_isTurning = false;
                     });
    // A turn that cannot run (no scene to tween in) leaves nothing pending.
    if (!_turnTween.IsActive()) _isTurning = false;
}

void BuilderController::Trash() {
    ConstructionPlacer* p = placer.Get();
    // Fetched before Reset, as the object is still needed for the list removal and the destruction
    // below.
    AConstruction* obj = p ? p->construction() : nullptr;
    if (p) p->Reset();
    if (obj && DATAMANAGER) {
        // The concrete type decides which list holds the object: finished buildings and sites are
        // kept apart.
        if (dynamic_cast<Construction*>(obj))
            RemoveFrom(DATAMANAGER->constructions, obj);
        else
            RemoveFrom(DATAMANAGER->constructionSites, obj);
    }
    HidePanel();
    _mode = Mode::None;
    // Destroyed last, once the cast and the list removal are done with the pointer.
    if (obj) Destroy(&obj->object());
}

void BuilderController::HidePanel() {
    if (UIPlacing* ui = uIPlacing.Get()) ui->object().SetActive(false);
}

TH_REGISTER_TYPE(BuilderController, ControlHandler)

} // namespace th
