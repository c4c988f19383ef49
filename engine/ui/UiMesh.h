#pragma once
#include <glm/glm.hpp>

#include "engine/render/UiDrawList.h"
#include "engine/ui/UiTypes.h"

namespace th {

// Writes widget geometry into a UiDrawList. Points are given in the widget's
// local space; `SetPlacement` maps them to the list's space (screen pixels,
// or canvas units for a world-space canvas). Consecutive geometry with the
// same texture, clip and placement shares one batch.
class UiMesh {
public:
    explicit UiMesh(UiDrawList& list) : list_(list) {}

    void SetCanvas(bool worldSpace, const glm::mat4& model);
    void SetClip(const glm::ivec4& clip) { clip_ = clip; }
    // Local -> list space; then p * postScale + postOffset (the press look).
    void SetPlacement(const glm::mat4& localToList, float postScale = 1, glm::vec2 postOffset = {0, 0});
    void SetTexture(const Texture* texture, bool alphaOnly = false);

    glm::vec2 Map(glm::vec2 local) const;
    // Counter-clockwise from the lower left.
    void Quad(const glm::vec2 (&p)[4], const glm::vec2 (&uv)[4], Color32 color);
    // An axis-aligned rectangle with uv = (u0, v0, u1, v1).
    void Rect(const UiRect& r, glm::vec4 uv, Color32 color);
    void Triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 uva, glm::vec2 uvb, glm::vec2 uvc, Color32 color);

    UiDrawList& list() { return list_; }

private:
    UiBatch& Batch();
    std::uint32_t Vertex(glm::vec2 local, glm::vec2 uv, Color32 color);

    UiDrawList& list_;
    glm::mat4 placement_{1.0f};
    float postScale_ = 1;
    glm::vec2 postOffset_{0, 0};
    const Texture* texture_ = nullptr;
    bool alphaOnly_ = false;
    glm::ivec4 clip_{0, 0, -1, -1};
    bool worldSpace_ = false;
    glm::mat4 model_{1.0f};
};

} // namespace th
