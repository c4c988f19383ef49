/*
 * Appends quads and triangles to a draw list as vertices, indices and batches. The setters just
 * store state; a shape asks Batch() for a batch matching that state, then maps its points through
 * the placement and adds indices that refer to them. State must be set before the shape it is for,
 * since vertices already written keep their old mapping.
 */
#include "engine/ui/UiMesh.h"

namespace th {

void UiMesh::SetCanvas(bool worldSpace, const glm::mat4& model) {
    worldSpace_ = worldSpace;
    model_ = model;
}

void UiMesh::SetPlacement(const glm::mat4& localToList, float postScale, glm::vec2 postOffset) {
    placement_ = localToList;
    postScale_ = postScale;
    postOffset_ = postOffset;
}

void UiMesh::SetTexture(const Texture* texture, bool alphaOnly) {
    texture_ = texture;
    alphaOnly_ = alphaOnly;
}

glm::vec2 UiMesh::Map(glm::vec2 local) const {
    const glm::vec4 p = placement_ * glm::vec4(local.x, local.y, 0, 1);
    return glm::vec2(p.x, p.y) * postScale_ + postOffset_;
}

// Compares with the last batch alone: joining an earlier one would change the draw order. The
// model counts only for world-space batches.
UiBatch& UiMesh::Batch() {
    auto& b = list_.batches;
    if (!b.empty()) {
        UiBatch& last = b.back();
        if (last.texture == texture_ && last.alphaOnlyTexture == alphaOnly_ && last.clip == clip_ &&
            last.worldSpace == worldSpace_ && (!worldSpace_ || last.model == model_)) {
            return last;
        }
    }
    UiBatch nb;
    nb.texture = texture_;
    nb.alphaOnlyTexture = alphaOnly_;
    nb.clip = clip_;
    nb.worldSpace = worldSpace_;
    nb.model = model_;
    nb.firstIndex = static_cast<std::uint32_t>(list_.indices.size());
    b.push_back(nb);
    return b.back();
}

std::uint32_t UiMesh::Vertex(glm::vec2 local, glm::vec2 uv, Color32 color) {
    list_.vertices.push_back({Map(local), uv, color});
    return static_cast<std::uint32_t>(list_.vertices.size() - 1);
}

void UiMesh::Quad(const glm::vec2 (&p)[4], const glm::vec2 (&uv)[4], Color32 color) {
    // The reference stays valid because nothing below adds to list_.batches.
    UiBatch& b = Batch();
    const std::uint32_t i0 = Vertex(p[0], uv[0], color);
    Vertex(p[1], uv[1], color);
    Vertex(p[2], uv[2], color);
    Vertex(p[3], uv[3], color);
    // Both triangles share the diagonal from p[0] to p[2]: with i0 = 8 the indices are 8, 9, 10
    // and 8, 10, 11.
    const std::uint32_t idx[6] = {i0, i0 + 1, i0 + 2, i0, i0 + 2, i0 + 3};
    list_.indices.insert(list_.indices.end(), idx, idx + 6);
    b.indexCount += 6;
}

void UiMesh::Rect(const UiRect& r, glm::vec4 uv, Color32 color) {
    // Returning before Batch() keeps an empty rectangle from starting a batch.
    if (r.width <= 0 || r.height <= 0) return;
    const glm::vec2 p[4] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    const glm::vec2 t[4] = {{uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}, {uv.x, uv.w}};
    Quad(p, t, color);
}

void UiMesh::Triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 uva, glm::vec2 uvb, glm::vec2 uvc,
                      Color32 color) {
    UiBatch& bt = Batch();
    const std::uint32_t i0 = Vertex(a, uva, color);
    Vertex(b, uvb, color);
    Vertex(c, uvc, color);
    const std::uint32_t idx[3] = {i0, i0 + 1, i0 + 2};
    list_.indices.insert(list_.indices.end(), idx, idx + 3);
    bt.indexCount += 3;
}

} // namespace th
