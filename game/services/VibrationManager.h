#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/device/Haptics.h"
#include "game/services/BaseManager.h"

namespace th {

// Haptic impacts through the device's haptics, honouring the configuration
// and the player's vibration switch, with repeats of one key within `delta`
// game seconds dropped.
class VibrationManager : public BaseManager {
public:
    void Selection(float delta = 0.03f, std::string_view key = "");
    void Success(float delta = 0.03f, std::string_view key = "");
    void Warning(float delta = 0.03f, std::string_view key = "");
    void Failure(float delta = 0.03f, std::string_view key = "");
    void LightImpact(float delta = 0.03f, std::string_view key = "");
    void MediumImpact(float delta = 0.03f, std::string_view key = "");
    void HeavyImpact(float delta = 0.03f, std::string_view key = "");
    void RigidImpact(float delta = 0.03f, std::string_view key = "");
    void SoftImpact(float delta = 0.03f, std::string_view key = "");
    // Heavy above 0.66, medium above 0.33, light otherwise.
    void SmartImpact(float impact, float delta = 0.03f, std::string_view key = "");

    static void Reflect(Fields<VibrationManager>& f);

private:
    void Vibrate(std::string_view prefix, HapticKind kind, float delta, std::string_view key);
    bool Offered() const;

    // Vibration key -> game-clock time before which it does not play again.
    std::map<std::string, float, std::less<>> _vibrations;
    std::string _keyBuffer; // reused, so a repeated call allocates nothing
};

} // namespace th
