/*
 * Names a material's kinds and fields for reflection and makes new materials, either from a kind
 * and a colour or as a copy of an existing one.
 */
#include "engine/render/Material.h"

namespace th {

TH_REGISTER_TYPE(Material, void)

void Material::Reflect(Fields<Material>& f) {
    f.Enum<Kind>({{"Lit", Kind::Lit},
                  {"Unlit", Kind::Unlit},
                  {"Transparent", Kind::Transparent},
                  {"Water", Kind::Water},
                  {"Particle", Kind::Particle},
                  {"Additive", Kind::Additive}})
        .Field("kind", &Material::kind)
        .Field("color", &Material::color)
        .Field("texture", &Material::texture)
        .Field("emission", &Material::emission)
        .Field("deepColor", &Material::deepColor)
        .Field("foamWidth", &Material::foamWidth)
        .Field("renderOrder", &Material::renderOrder);
}

std::unique_ptr<Material> Material::Clone() const {
    auto m = std::make_unique<Material>();
    // The fields are copied one by one, so a field added to Material must be added here as well,
    // or clones silently carry its default value. The texture reference is copied, so original and
    // clone name the same texture.
    m->kind = kind;
    m->color = color;
    m->texture = texture;
    m->emission = emission;
    m->deepColor = deepColor;
    m->foamWidth = foamWidth;
    m->renderOrder = renderOrder;
    m->SetName(name() + " (Instance)");
    return m;
}

std::unique_ptr<Material> Material::Create(Kind kind, const Color& color) {
    auto m = std::make_unique<Material>();
    m->kind = kind;
    m->color = color;
    return m;
}

} // namespace th
