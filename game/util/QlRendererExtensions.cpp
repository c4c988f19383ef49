/*
 * Reads or changes the look of one renderer, slot by slot. Reading the opacity goes through the
 * shared material and so creates no copy, while the colour setters work on instances.
 */
#include "game/util/QlRendererExtensions.h"

namespace th {

float QlRendererExtensions::GetOpacity(const MeshRenderer& renderer) {
    const Material* first = renderer.sharedMaterial();
    return first ? first->color.a : 0.0f;
}

void QlRendererExtensions::SetOpacity(MeshRenderer& renderer, float a) {
    for (int i = 0; i < static_cast<int>(renderer.materials.size()); ++i) {
        // An empty slot is skipped and the remaining ones are still changed.
        if (Material* m = renderer.InstanceMaterial(i)) m->color.a = a;
    }
}

void QlRendererExtensions::SetColor(MeshRenderer& renderer, const Color& color) {
    for (int i = 0; i < static_cast<int>(renderer.materials.size()); ++i) {
        if (Material* m = renderer.InstanceMaterial(i)) m->color = color;
    }
}

void QlRendererExtensions::ChangeAllMaterial(MeshRenderer& renderer, Material* m) {
    for (Ref<Material>& slot : renderer.materials)
        slot = m;
}

} // namespace th
