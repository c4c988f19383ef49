/*
 * Simulates particles in world space and writes the living ones out for drawing. They sit in a
 * preallocated pool whose first count_ entries are alive: Spawn takes the next entry, and Simulate
 * fills a dead particle's place from the end. Reserve sizes the pool and seeds the random numbers,
 * so Play and Emit call it first. Each step ages and moves the living and then, while playing,
 * emits new ones and ends or restarts the cycle; particles already out live on after a plain Stop.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace th {
namespace {
std::vector<ParticleSystem*>& EnabledSystems() {
    static std::vector<ParticleSystem*> list;
    return list;
}
constexpr float kGravity = 9.81f;
} // namespace

TH_REGISTER_TYPE(ParticleSystem, void)

void ParticleSystem::Reflect(Fields<ParticleSystem>& f) {
    f.Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("looping", &ParticleSystem::looping)
        .Field("duration", &ParticleSystem::duration)
        .Field("rateOverTime", &ParticleSystem::rateOverTime)
        .Field("burstCount", &ParticleSystem::burstCount)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("lifetimeRandomness", &ParticleSystem::lifetimeRandomness)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("speedRandomness", &ParticleSystem::speedRandomness)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("endSize", &ParticleSystem::endSize)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("endColor", &ParticleSystem::endColor)
        .Field("gravity", &ParticleSystem::gravity)
        .Field("drag", &ParticleSystem::drag)
        .Field("direction", &ParticleSystem::direction)
        .Field("spreadAngle", &ParticleSystem::spreadAngle)
        .Field("shapeRadius", &ParticleSystem::shapeRadius)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("material", &ParticleSystem::material)
        .Field("seed", &ParticleSystem::seed)
        .Operation("Play", &ParticleSystem::Play)
        .Operation("Clear", &ParticleSystem::Clear);
}

const std::vector<ParticleSystem*>& ParticleSystem::Enabled() {
    return EnabledSystems();
}

void ParticleSystem::Reserve() {
    const auto cap = static_cast<std::size_t>(std::clamp(maxParticles, 0, kMaxParticles));
    // A changed maxParticles takes effect here. Lowering it from 100 to 60 with 80 alive cuts off
    // the last 20.
    if (particles_.size() != cap) {
        particles_.resize(cap);
        count_ = std::min(count_, static_cast<int>(cap));
    }
    // A nonzero seed makes the random sequence repeatable, while 0 draws one from the global
    // generator. Replaying does not reseed, so a second Play continues the sequence.
    if (!seeded_) {
        random_.Seed(seed != 0 ? seed : static_cast<std::uint32_t>(Random::Global().Range(1, 0x7FFFFFFF)));
        seeded_ = true;
    }
}

void ParticleSystem::Awake() {
    // Reported once here; Reserve keeps to the same bound quietly.
    BoundedCount(*this, "maxParticles", maxParticles, 0, kMaxParticles);
    Reserve();
    if (playOnAwake) Play();
}

void ParticleSystem::OnEnable() {
    auto& list = EnabledSystems();
    if (enabledIndex_ != 0xFFFFFFFFu) return;
    enabledIndex_ = static_cast<std::uint32_t>(list.size());
    list.push_back(this);
}
void ParticleSystem::OnDisable() {
    // Constant time: the last system takes this one's place (they are drawn far to near anyway).
    auto& list = EnabledSystems();
    if (enabledIndex_ == 0xFFFFFFFFu) return;
    ParticleSystem* last = list.back();
    list[enabledIndex_] = last;
    // If this system is itself the last, this writes its own index back, so the reset below has to
    // come after it.
    last->enabledIndex_ = enabledIndex_;
    list.pop_back();
    enabledIndex_ = 0xFFFFFFFFu;
}

void ParticleSystem::Play() {
    Reserve();
    playing_ = true;
    // Restarts the clock and the fraction of a particle still owed, but leaves living particles in
    // place.
    cycleTime_ = 0;
    emitAccumulator_ = 0;
    if (burstCount > 0) Emit(burstCount);
}

void ParticleSystem::Stop(bool clear) {
    playing_ = false;
    if (clear) Clear();
}

void ParticleSystem::Clear() {
    count_ = 0;
}

void ParticleSystem::Spawn() {
    // With a full pool the new particle is dropped and the older ones stay.
    if (count_ >= static_cast<int>(particles_.size())) return;
    Particle& p = particles_[count_++];
    const Transform& t = transform();
    p.position = t.position() + random_.InsideUnitSphere() * shapeRadius;
    // A direction inside the cone around the emitter's axis.
    glm::vec3 axis = Math::Normalize(t.TransformDirection(direction));
    if (axis == glm::vec3(0)) axis = {0, 1, 0};
    const float cosMax = std::cos(std::clamp(spreadAngle, 0.0f, 180.0f) * Math::kDeg2Rad);
    // Interpolating the cosine rather than the angle keeps directions from crowding around the
    // axis. A spread of 60 degrees gives z from 0.5 to 1; 180 degrees gives -1 to 1, the whole
    // sphere.
    const float z = Math::Lerp(cosMax, 1.0f, random_.Value());
    const float phi = random_.Range(0.0f, 2 * Math::kPi);
    const float r = std::sqrt(std::max(0.0f, 1 - z * z));
    // The helper must not be parallel to the axis, or the cross product would vanish and
    // normalising it would give NaN.
    const glm::vec3 helper = std::abs(axis.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    const glm::vec3 u = glm::normalize(glm::cross(helper, axis));
    const glm::vec3 v = glm::cross(axis, u);
    const glm::vec3 dir = axis * z + u * (r * std::cos(phi)) + v * (r * std::sin(phi));
    const float speed = startSpeed * (1.0f + speedRandomness * random_.Range(-1.0f, 1.0f));
    p.velocity = dir * speed;
    p.age = 0;
    // The lower limit keeps the lifetime above zero, since BuildInstances divides by it.
    p.lifetime = std::max(0.01f, startLifetime * (1.0f + lifetimeRandomness * random_.Range(-1.0f, 1.0f)));
}

void ParticleSystem::Emit(int n) {
    Reserve();
    // No more than there is room for (a burst of two billion is a long loop).
    n = std::min(n, static_cast<int>(particles_.size()) - count_);
    for (int i = 0; i < n; ++i)
        Spawn();
}

void ParticleSystem::Update() {
    Simulate(Time::deltaTime());
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    // Age and move; the dead swap with the last living one (order is not kept).
    const glm::vec3 g{0, -kGravity * gravity, 0};
    // Share of the velocity kept in this step: drag 2 at dt 0.1 keeps 0.8. The limit at 0 makes
    // strong drag stop a particle instead of reversing it.
    const float keep = std::max(0.0f, 1.0f - drag * dt);
    for (int i = 0; i < count_;) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The index stays put because the particle moved in here has not been aged yet in this
            // step.
            p = particles_[--count_];
            continue;
        }
        p.velocity = (p.velocity + g * dt) * keep;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!playing_) return;
    cycleTime_ += dt;
    emitAccumulator_ += rateOverTime * dt;
    // Whole particles are emitted and the fraction is carried over. At rate 30 and dt 0.05, 1.5 is
    // due: one spawns and 0.5 stays, so the next step reaches 2.0 and spawns two.
    const int n = static_cast<int>(emitAccumulator_);
    emitAccumulator_ -= static_cast<float>(n);
    for (int i = 0; i < n; ++i)
        Spawn();
    if (cycleTime_ >= duration) {
        if (looping && duration > 0) {
            // Keeps the overshoot so that cycles do not drift. With duration 1, a time of 2.3
            // becomes 0.3, and the burst fires once even though two cycles ended.
            cycleTime_ = std::fmod(cycleTime_, duration);
            if (burstCount > 0) Emit(burstCount);
        } else {
            playing_ = false;
        }
    }
}

// The caller's array needs room for count_ entries; the particle pool's size is an upper bound.
int ParticleSystem::BuildInstances(Instance* out) const {
    for (int i = 0; i < count_; ++i) {
        const Particle& p = particles_[i];
        const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        out[i].position = p.position;
        out[i].size = Math::LerpUnclamped(startSize, endSize, t);
        out[i].color = Color32::From(Lerp(startColor, endColor, t));
    }
    return count_;
}

} // namespace th
