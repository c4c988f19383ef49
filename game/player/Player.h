#pragma once
#include <cstdint>

#include "engine/core/Event.h"
#include "engine/tween/Tween.h"
#include "game/core/QLBehaviour.h"
#include "game/player/Character.h"

namespace th {

class BuilderController;
class Joystick;
class ScaleController;

// The player's root: its mode and what switching it does. In Base the
// character walks under the joystick; in Build the joystick is off, the
// builder's controllers are on, the camera blends to the builder camera and
// the bent world flattens. Registers itself in PLAYER at its creation.
class Player : public QLBehaviour {
public:
    enum class Mode : std::int32_t { Base = 0, Build = 1 };

    Mode mode = Mode::Base;
    // The walking character; it may live on another object.
    Ref<Character> character;

    // The controllers on the player's own object, found at creation.
    Joystick* joystick() const;
    BuilderController* builderController() const;
    ScaleController* scaleController() const;

    // Fired at the end of every SwitchMode, with the requested mode.
    Event<Mode>& onModeChanged() { return _onModeChanged; }

    // Every step runs even when `mode` is the current one.
    void SwitchMode(Mode mode);
    // Linear tweens of the world bend from its value when the tween starts,
    // over the camera brain's default blend duration.
    Tween TweenCurvatureSize(float size);
    Tween TweenCurvatureOffset(float offset);

    static void Reflect(Fields<Player>& f);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    Ref<Joystick> _joystick;
    Ref<BuilderController> _builderController;
    Ref<ScaleController> _scaleController;
    Event<Mode> _onModeChanged;
    Tween _tweenSize;
    Tween _tweenOffset;
    float _baseCurvatureSize = 0.0f;
    float _baseCurvatureOffset = 0.0f;
};

} // namespace th
