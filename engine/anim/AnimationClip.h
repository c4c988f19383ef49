#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/data/Asset.h"
#include "engine/data/Reflect.h"
#include "engine/tween/Ease.h"

namespace th {

// Keyframed curves that move the transforms of an animator's object and its
// children, and events that call an operation at a moment of the clip. A clip
// is a data asset (docs/anim.md shows the file).
class AnimationClip : public Asset {
public:
    enum class Property : std::uint8_t {
        LocalPosition,
        LocalRotation,    // keys' `rotation`, [x, y, z, w] or Euler degrees; slerped
        LocalEulerAngles, // keys' `value` in degrees, each angle interpolated (turns past 180 work)
        LocalScale,
    };

    struct Key {
        float time = 0;                 // seconds from the clip's start
        glm::vec3 value{0.0f};          // position, scale or Euler degrees
        glm::quat rotation{1, 0, 0, 0}; // LocalRotation curves
        Ease ease = Ease::Linear;       // from this key to the next
        static void Reflect(Fields<Key>& f);
    };

    struct Curve {
        std::string path; // child path from the animator's object ("Model/Axe"); empty: the object itself
        Property property = Property::LocalPosition;
        std::vector<Key> keys; // in time order
        // Values relative to the rest pose (added to a position, multiplying a
        // scale, turning from the rest rotation), so one clip fits models of
        // any size and placement.
        bool relative = false;
        static void Reflect(Fields<Curve>& f);
    };

    // Calls `operation` (an argument-free operation registered by a component
    // type) on the components of the animator's object when playback crosses
    // `time` seconds.
    struct Event {
        float time = 0;
        std::string operation;
        static void Reflect(Fields<Event>& f);
    };

    // Seconds; 0: the time of the last key or event.
    float length = 0;
    std::vector<Curve> curves;
    std::vector<Event> events;

    static void Reflect(Fields<AnimationClip>& f);

    // Sorts keys and events by time (reporting data that was out of order or
    // negative) and fixes the length. Controllers call it before first use;
    // call Changed() after editing a clip in code that was already prepared.
    void Prepare();
    bool prepared() const { return prepared_; }
    void Changed() { prepared_ = false; }
    // The playing length in seconds (after Prepare); at least a small epsilon.
    float Length() const { return length_; }

    // The value of a curve at `time` seconds (clamped to its keys).
    static glm::vec3 SampleVector(const Curve& curve, float time);
    static glm::quat SampleRotation(const Curve& curve, float time);

    // How the clip is named in messages ("anim/SourceHit.json").
    std::string DisplayName() const;

    // Whether an event's missing operation was already reported.
    bool TakeEventReport(std::size_t event) const;

private:
    float length_ = 1.0f;
    bool prepared_ = false;
    mutable std::vector<std::uint8_t> eventReported_;
};

} // namespace th
