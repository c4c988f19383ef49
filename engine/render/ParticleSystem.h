#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/Random.h"
#include "engine/data/Reflect.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

namespace th {

// A particle effect simulated on the CPU in world space and drawn as
// camera-facing quads, one draw call per system. Particles leave from a
// sphere of `shapeRadius` around the object, inside a cone of `spreadAngle`
// degrees around the object's `direction` (local), and fall with `gravity`
// (a multiple of 9.81). Size and colour go linearly from start to end over
// each particle's life. Storage is allocated once (maxParticles); stepping
// and drawing allocate nothing.
class ParticleSystem : public Component {
public:
    bool playOnAwake = true;
    bool looping = true;
    float duration = 1.0f;      // seconds of one cycle
    float rateOverTime = 10.0f; // particles per second while playing
    int burstCount = 0;         // emitted at the start of every cycle
    float startLifetime = 1.0f;
    float lifetimeRandomness = 0.2f; // 0..1 of startLifetime
    float startSpeed = 2.0f;
    float speedRandomness = 0.3f;
    float startSize = 0.3f;
    float endSize = 0.0f;
    Color startColor = Color::White();
    Color endColor = Color(1, 1, 1, 0);
    float gravity = 1.0f;
    float drag = 0.0f; // velocity lost per second, 0..1 of it
    glm::vec3 direction{0, 1, 0};
    float spreadAngle = 25.0f;
    float shapeRadius = 0.1f;
    static constexpr int kMaxParticles = 100000;
    int maxParticles = 200; // 0 to kMaxParticles
    Ref<Material> material; // none: soft round dots
    std::uint32_t seed = 0; // 0: from the engine's generator

    static void Reflect(Fields<ParticleSystem>& f);

    void Play();
    // Ends emission; the living particles finish their lives (clear: gone now).
    void Stop(bool clear = false);
    void Emit(int count);
    void Clear();
    bool isPlaying() const { return playing_; }
    bool isAlive() const { return playing_ || count_ > 0; }
    int particleCount() const { return count_; }
    // Advances by dt seconds (Update does this with the game's delta).
    void Simulate(float dt);

    struct Particle {
        glm::vec3 position;
        glm::vec3 velocity;
        float age;
        float lifetime;
    };
    // What the renderer draws: position and size, colour.
    struct Instance {
        glm::vec3 position;
        float size;
        Color32 color;
    };
    const Particle* particles() const { return particles_.data(); }
    // Fills `out` (capacity maxParticles) and returns the count.
    int BuildInstances(Instance* out) const;

    static const std::vector<ParticleSystem*>& Enabled();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Reserve();
    void Spawn();

    std::vector<Particle> particles_;
    std::uint32_t enabledIndex_ = 0xFFFFFFFFu; // place in Enabled()
    Random random_;
    int count_ = 0;
    float cycleTime_ = 0;
    float emitAccumulator_ = 0;
    bool playing_ = false;
    bool seeded_ = false;
};

} // namespace th
