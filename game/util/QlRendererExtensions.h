#pragma once
#include "engine/core/Color.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace th {

// Colour and material changes on one renderer.
//
// Materials are shared assets, so the colour setters never write into the
// material a slot names: each slot first gets this renderer's own copy
// (MeshRenderer::InstanceMaterial; later calls reuse it) and the copy is
// changed. Other renderers on the same material keep their look. A renderer
// with its own copies no longer batches with the ones on the shared material.
struct QlRendererExtensions {
    // The alpha of the first material's colour; 0 when the renderer has no
    // material (or its first slot is empty).
    static float GetOpacity(const MeshRenderer& renderer);
    // Every material's alpha set to `a`, red, green and blue kept. Empty
    // slots stay empty.
    static void SetOpacity(MeshRenderer& renderer, float a);
    // Every material gets `color`. Empty slots stay empty.
    static void SetColor(MeshRenderer& renderer, const Color& color);
    // Every slot names `m` (shared: later colour changes instance it again).
    static void ChangeAllMaterial(MeshRenderer& renderer, Material* m);
};

} // namespace th
