/*
 * Keeps the enabled virtual cameras and brains of a scene in two unordered lists and runs them
 * once a frame. Each component stores its own list index, so removal needs no search.
 * AfterLateUpdate refreshes the virtual cameras first, because a brain then asks Live for the
 * winner and reads its state.
 */
#include "engine/camera/CameraSystem.h"

#include <algorithm>
#include <memory>

#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Time.h"

namespace th {

namespace {
constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;
} // namespace

// Swap-remove keeping each entry's slot, so leaving costs the same at any size.
template <class T> void CameraSystem::AddTo(std::vector<T*>& list, T& item) {
    if (item.systemSlot_ != kNoSlot) return;
    item.systemSlot_ = static_cast<std::uint32_t>(list.size());
    list.push_back(&item);
}
template <class T> void CameraSystem::RemoveFrom(std::vector<T*>& list, T& item) {
    const std::uint32_t slot = item.systemSlot_;
    if (slot == kNoSlot || slot >= list.size() || list[slot] != &item) return;
    list[slot] = list.back();
    // With A, B, C in slots 0, 1, 2, removing A puts C in slot 0. If the item is itself last, this
    // writes its own slot, so kNoSlot must be set afterwards.
    list[slot]->systemSlot_ = slot;
    list.pop_back();
    item.systemSlot_ = kNoSlot;
}

CameraSystem& CameraSystem::Of(Scene& scene) {
    if (CameraSystem* s = scene.GetSystem<CameraSystem>()) return *s;
    return *scene.AddSystem(std::make_unique<CameraSystem>());
}

CameraSystem* CameraSystem::Current() {
    Scene* s = Scene::Current();
    return s ? s->GetSystem<CameraSystem>() : nullptr;
}

void CameraSystem::Add(VirtualCamera& v) {
    // Renewed on each enable, so a camera switched off and on again wins ties.
    v.activationSequence_ = ++nextActivation_;
    AddTo(cameras_, v);
}
void CameraSystem::Remove(VirtualCamera& v) {
    RemoveFrom(cameras_, v);
}
void CameraSystem::Add(CameraBrain& b) {
    AddTo(brains_, b);
}
void CameraSystem::Remove(CameraBrain& b) {
    RemoveFrom(brains_, b);
}

VirtualCamera* CameraSystem::Live() const {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* v : cameras_) {
        // Sequence numbers are unique, so the list order, which removal shuffles, cannot change
        // the winner.
        if (!best || v->priority > best->priority ||
            (v->priority == best->priority && v->activationSequence_ > best->activationSequence_))
            best = v;
    }
    return best;
}

void CameraSystem::AfterLateUpdate() {
    // Noise moves with the game (a shake waits game time too); the brains
    // pick their own clock for blends.
    const float gameSeconds = Time::deltaTime();
    for (VirtualCamera* v : cameras_)
        v->UpdateCameraState(gameSeconds);
    for (CameraBrain* b : brains_)
        b->ManualUpdate(b->ignoreTimeScale ? Time::unscaledDeltaTime() : gameSeconds);
}

} // namespace th
