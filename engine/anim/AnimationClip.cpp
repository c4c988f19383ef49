/*
 * Repairs keyframe clip data and samples its curves at a given time. Prepare puts keys and events
 * in time order, makes key rotations unit length and fixes the playing length, writing the
 * corrections back into the public data. The two samplers are static and read only the curve they
 * are given; they find the segment by binary search, so keys must be sorted before sampling. Code
 * that edits a prepared clip has to call Changed and let Prepare run again.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Math.h"

namespace th {

TH_REGISTER_TYPE(AnimationClip, void)

namespace {
// Shortest playing length: a clip of one key still advances and loops.
constexpr float kMinLength = 1.0f / 1000.0f;

std::string FloatText(float v) {
    return detail::FloatJson(v).dump();
}

// Index of the last key at or before `time` (keys sorted, at least one).
std::size_t KeyBefore(const std::vector<AnimationClip::Key>& keys, float time) {
    // upper_bound finds the first key later than `time`, so among keys at 0, 1 and 1 a time of 1
    // gives index 2: the last of equal keys wins. A time before the first key gives 0, not a
    // wrapped index.
    auto it = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const AnimationClip::Key& k) { return t < k.time; });
    return it == keys.begin() ? 0 : static_cast<std::size_t>(it - keys.begin()) - 1;
}

// Where `time` falls between key i and the next one, eased by key i.
float SegmentFraction(const std::vector<AnimationClip::Key>& keys, std::size_t i, float time) {
    const float span = keys[i + 1].time - keys[i].time;
    // Key i + 1 must exist. Keys at 1 and 3 with time 1.5 give 0.25 before easing; a zero span
    // counts as finished instead of dividing by zero.
    const float t = span > 0 ? std::clamp((time - keys[i].time) / span, 0.0f, 1.0f) : 1.0f;
    return EvaluateEase(keys[i].ease, t);
}
} // namespace

void AnimationClip::Key::Reflect(Fields<Key>& f) {
    f.Enum<Ease>({{"Linear", Ease::Linear},
                  {"InQuad", Ease::InQuad},
                  {"OutQuad", Ease::OutQuad},
                  {"InOutQuad", Ease::InOutQuad},
                  {"InCubic", Ease::InCubic},
                  {"OutCubic", Ease::OutCubic},
                  {"InOutCubic", Ease::InOutCubic},
                  {"InQuart", Ease::InQuart},
                  {"OutQuart", Ease::OutQuart},
                  {"InOutQuart", Ease::InOutQuart},
                  {"InQuint", Ease::InQuint},
                  {"OutQuint", Ease::OutQuint},
                  {"InOutQuint", Ease::InOutQuint},
                  {"InBack", Ease::InBack},
                  {"OutBack", Ease::OutBack},
                  {"InOutBack", Ease::InOutBack}})
        .Field("time", &Key::time)
        .Field("value", &Key::value)
        .Field("rotation", &Key::rotation)
        .Field("ease", &Key::ease);
}

void AnimationClip::Curve::Reflect(Fields<Curve>& f) {
    f.Enum<Property>({{"LocalPosition", Property::LocalPosition},
                      {"LocalRotation", Property::LocalRotation},
                      {"LocalEulerAngles", Property::LocalEulerAngles},
                      {"LocalScale", Property::LocalScale}})
        .Field("path", &Curve::path)
        .Field("property", &Curve::property)
        .Field("keys", &Curve::keys)
        .Field("relative", &Curve::relative);
}

void AnimationClip::Event::Reflect(Fields<Event>& f) {
    f.Field("time", &Event::time).Field("operation", &Event::operation);
}

// The playing length, the prepared flag and the report flags are left out because Prepare derives
// them.
void AnimationClip::Reflect(Fields<AnimationClip>& f) {
    f.Field("length", &AnimationClip::length)
        .Field("curves", &AnimationClip::curves)
        .Field("events", &AnimationClip::events);
}

std::string AnimationClip::DisplayName() const {
    if (!assetPath().empty()) return assetPath() + ".json";
    return name().empty() ? std::string("AnimationClip") : name();
}

void AnimationClip::Prepare() {
    const std::string file = DisplayName();
    float last = 0;
    for (std::size_t c = 0; c < curves.size(); ++c) {
        auto& keys = curves[c].keys;
        const std::string where = file + ": curves[" + std::to_string(c) + "]/keys";
        for (auto& k : keys) {
            // Written as a negated test so that NaN is caught too; a NaN time would break the
            // ordering that the sort and the binary search rely on.
            if (!(k.time >= 0)) {
                Log::Error(where + ": expected times of 0 or more, got " + FloatText(k.time) + "; 0 is used");
                k.time = 0;
            }
        }
        if (!std::is_sorted(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; })) {
            Log::Warning(where + ": keys are out of time order; they are played sorted");
            // Stable, so keys that share a time keep their given order, which decides the value
            // that holds from that time on.
            std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
        }
        if (keys.empty()) Log::Warning(where + ": a curve without keys moves nothing");
        for (auto& k : keys) {
            // Slerp expects unit quaternions. A rotation too short to divide by becomes the
            // identity.
            const float len = glm::length(k.rotation);
            k.rotation = len > 1e-6f ? k.rotation / len : glm::quat(1, 0, 0, 0);
        }
        if (!keys.empty()) last = std::max(last, keys.back().time);
    }
    for (std::size_t e = 0; e < events.size(); ++e) {
        auto& ev = events[e];
        if (!(ev.time >= 0)) {
            Log::Error(file + ": events[" + std::to_string(e) + "]/time: expected 0 or more, got " +
                       FloatText(ev.time) + "; 0 is used");
            ev.time = 0;
        }
        last = std::max(last, ev.time);
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
    if (!(length >= 0)) {
        Log::Error(file + ": length: expected 0 or more, got " + FloatText(length) + "; the last key's time is used");
        length = 0;
    }
    // A given length wins even over later keys: length 2 with a last key at 3 plays 2 seconds,
    // length 0 plays 3. The minimum keeps callers that divide by the length away from zero.
    length_ = std::max(length > 0 ? length : last, kMinLength);
    // Events past the end play at the end.
    for (auto& ev : events)
        ev.time = std::min(ev.time, length_);
    // Sized after the sort, so the flags match the sorted event indices. Preparing again lets each
    // event be reported once more.
    eventReported_.assign(events.size(), 0);
    prepared_ = true;
}

bool AnimationClip::TakeEventReport(std::size_t event) const {
    if (event >= eventReported_.size() || eventReported_[event]) return false;
    eventReported_[event] = 1;
    return true;
}

glm::vec3 AnimationClip::SampleVector(const Curve& curve, float time) {
    const auto& keys = curve.keys;
    if (keys.empty()) return glm::vec3(0.0f);
    const std::size_t i = KeyBefore(keys, time);
    // Times outside the keys hold the first or last value, and SegmentFraction is reached only
    // when a next key exists. Linear keys 0 at 0 s and 10 at 2 s give 2.5 at 0.5 s.
    if (i + 1 >= keys.size() || time <= keys[i].time) return keys[i].value;
    return glm::mix(keys[i].value, keys[i + 1].value, SegmentFraction(keys, i, time));
}

glm::quat AnimationClip::SampleRotation(const Curve& curve, float time) {
    const auto& keys = curve.keys;
    if (keys.empty()) return glm::quat(1, 0, 0, 0);
    // The angles are interpolated before the conversion, so keys of 0 and 360 degrees make a full
    // turn; as quaternions the two ends would be the same rotation.
    if (curve.property == Property::LocalEulerAngles) return Math::Euler(SampleVector(curve, time));
    const std::size_t i = KeyBefore(keys, time);
    if (i + 1 >= keys.size() || time <= keys[i].time) return keys[i].rotation;
    // Unclamped because the Back eases go outside 0 to 1 and the overshoot should show.
    return Math::SlerpUnclamped(keys[i].rotation, keys[i + 1].rotation, SegmentFraction(keys, i, time));
}

} // namespace th
