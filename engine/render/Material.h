#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/Color.h"
#include "engine/data/Asset.h"
#include "engine/data/Reflect.h"
#include "engine/render/Texture.h"

namespace th {

// How a surface is drawn. A material is a shared asset: every renderer that
// names it draws with it (and batches with the others). A renderer that needs
// its own copy asks MeshRenderer::InstanceMaterial.
class Material : public Asset {
public:
    enum class Kind : std::uint8_t {
        Lit,         // sun + sky light, shadows, fog; opaque
        Unlit,       // colour x texture x vertex colour; opaque
        Transparent, // lit, alpha blended, no depth write, drawn back to front
        Water,       // animated, transparent, shallows and foam from the camera's depth texture
        Particle,    // unlit, alpha blended, camera-facing quads
        Additive,    // unlit, added onto what is behind
    };

    Kind kind = Kind::Lit;
    Color color = Color::White();
    Ref<Texture> texture; // none: white
    // Lit and Transparent: how much of the colour is added unlit (a glow).
    float emission = 0.0f;
    // Water: the deep colour, and the band of foam at the shore in world units.
    Color deepColor = Color::FromHex(0x1B9AAA);
    float foamWidth = 0.6f;
    // Opaque kinds: drawn before the others of the same kind with a lower value.
    int renderOrder = 0;

    static void Reflect(Fields<Material>& f);

    bool transparent() const {
        return kind == Kind::Transparent || kind == Kind::Water || kind == Kind::Particle || kind == Kind::Additive;
    }
    std::unique_ptr<Material> Clone() const;
    static std::unique_ptr<Material> Create(Kind kind, const Color& color);
};

} // namespace th
