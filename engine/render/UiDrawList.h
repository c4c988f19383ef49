#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Texture.h"

namespace th {

struct UiVertex {
    glm::vec2 position; // pixels (screen-space canvas) or canvas units (world-space)
    glm::vec2 uv;
    Color32 color;
};

// A run of indexed triangles with one texture and one clip rectangle.
struct UiBatch {
    const Texture* texture = nullptr; // nullptr: plain white
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    glm::ivec4 clip{0, 0, -1, -1}; // x, y, width, height in pixels; width < 0: no clip
    bool worldSpace = false;       // world-space canvas: `model` places it, the camera projects it
    glm::mat4 model{1.0f};
    bool alphaOnlyTexture = false; // font atlases: the texture's alpha masks the vertex colour
};

// What the widgets hand the renderer each frame, drawn after the 3D scene in
// order. Reused across frames: Clear keeps the capacity.
struct UiDrawList {
    std::vector<UiVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<UiBatch> batches;
    void Clear() {
        vertices.clear();
        indices.clear();
        batches.clear();
    }
};

// Anything that draws widgets (the UI's canvases) registers one source with
// the renderer.
class UiDrawSource {
public:
    virtual ~UiDrawSource() = default;
    virtual void BuildDrawList(UiDrawList& list) = 0;
};

} // namespace th
