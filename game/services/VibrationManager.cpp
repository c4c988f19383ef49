/*
 * Turns each named haptic into one platform call, unless vibration is not offered or the same key
 * played too recently. The public methods only choose a prefix and a kind; Vibrate does the
 * checks, the timing and the play.
 */
#include "game/services/VibrationManager.h"

#include "engine/core/Time.h"
#include "game/services/QLManager.h"

namespace th {

void VibrationManager::Reflect(Fields<VibrationManager>&) {}

// Needs the manager, its configuration and its data manager to exist, and both switches to be on;
// anything absent counts as off.
bool VibrationManager::Offered() const {
    QLManager* m = QLMANAGER.Get();
    if (!m) return false;
    const QLConfig* config = m->qlConfig.Get();
    QLDataManager* data = m->dataManager();
    return config && config->Vibration && data && data->GetVibration();
}

void VibrationManager::Vibrate(std::string_view prefix, HapticKind kind, float delta, std::string_view key) {
    if (!Offered()) return;
    // The prefix keeps the kinds apart: Success and Warning called with the same key do not block
    // each other.
    _keyBuffer.assign(prefix);
    _keyBuffer.append(key);
    const float now = Time::time();
    auto it = _vibrations.find(_keyBuffer);
    if (it != _vibrations.end()) {
        // With delta 0.03, a play at 10.00 stores 10.03, so a call at 10.02 is dropped. The
        // dropped call leaves the stored time alone, so steady repeats cannot postpone the next
        // play.
        if (now < it->second) return;
        it->second = now + delta;
    } else {
        _vibrations.emplace(_keyBuffer, now + delta);
    }
    Haptics::Platform().Play(kind);
}

void VibrationManager::Selection(float delta, std::string_view key) {
    Vibrate("Selection-", HapticKind::Selection, delta, key);
}
void VibrationManager::Success(float delta, std::string_view key) {
    Vibrate("Success-", HapticKind::Success, delta, key);
}
void VibrationManager::Warning(float delta, std::string_view key) {
    Vibrate("Warning-", HapticKind::Warning, delta, key);
}
void VibrationManager::Failure(float delta, std::string_view key) {
    Vibrate("Failure-", HapticKind::Failure, delta, key);
}
void VibrationManager::LightImpact(float delta, std::string_view key) {
    Vibrate("LightImpact-", HapticKind::LightImpact, delta, key);
}
void VibrationManager::MediumImpact(float delta, std::string_view key) {
    Vibrate("MediumImpact-", HapticKind::MediumImpact, delta, key);
}
void VibrationManager::HeavyImpact(float delta, std::string_view key) {
    Vibrate("HeavyImpact-", HapticKind::HeavyImpact, delta, key);
}
void VibrationManager::RigidImpact(float delta, std::string_view key) {
    Vibrate("RigidImpact-", HapticKind::RigidImpact, delta, key);
}
void VibrationManager::SoftImpact(float delta, std::string_view key) {
    Vibrate("SoftImpact-", HapticKind::SoftImpact, delta, key);
}

// The bounds are exclusive, so 0.66 itself gives a medium impact. Each strength throttles under
// its own prefix: 0.5 followed at once by 0.7 plays both.
void VibrationManager::SmartImpact(float impact, float delta, std::string_view key) {
    if (impact > 0.66f)
        HeavyImpact(delta, key);
    else if (impact > 0.33f)
        MediumImpact(delta, key);
    else
        LightImpact(delta, key);
}

TH_REGISTER_TYPE(VibrationManager, BaseManager)

} // namespace th
