// The interface pass: every registered UI source's draw list, in
// registration order, into the frame target over the 3D picture.
#include <algorithm>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RendererInternal.h"

namespace th {

using rendering::Gpu;

// Merges the lists of all sources into one vertex and one index array, so that DrawUi needs a
// single pair of buffers. It makes no GL calls of its own and has to run before DrawUi in the same
// frame. Sources are appended in registration order, which becomes the painting order.
void Renderer::GatherUi() {
    Impl& m = *impl_;
    m.uiVertices.clear();
    m.uiIndices.clear();
    m.uiDraws.clear();
    for (UiDrawSource* src : uiSources_) {
        m.scratchList.Clear();
        src->BuildDrawList(m.scratchList);
        const UiDrawList& l = m.scratchList;
        // A list that points outside itself is skipped whole rather than read past its end.
        bool valid = true;
        for (std::uint32_t i : l.indices) {
            if (i >= l.vertices.size()) {
                valid = false;
                break;
            }
        }
        for (const UiBatch& b : l.batches) {
            // Added in 64 bits because a 32-bit sum could wrap and pass the test: 4294967295 + 6
            // would come out as 5.
            if (static_cast<std::uint64_t>(b.firstIndex) + b.indexCount > l.indices.size()) valid = false;
        }
        if (!valid) {
            Log::Error("Renderer: a UI draw list indexes past its vertices or indices; it is not drawn");
            continue;
        }
        // Both bases are taken before this list is appended. If 100 vertices and 150 indices are
        // already there, the list's index 2 becomes 102 and a batch starting at index 6 starts at
        // 156.
        const auto base = static_cast<std::uint32_t>(m.uiVertices.size());
        const auto indexBase = static_cast<std::uint32_t>(m.uiIndices.size());
        m.uiVertices.insert(m.uiVertices.end(), l.vertices.begin(), l.vertices.end());
        for (std::uint32_t i : l.indices)
            m.uiIndices.push_back(i + base);
        for (const UiBatch& b : l.batches) {
            if (b.indexCount > 0) m.uiDraws.push_back({b, indexBase + b.firstIndex});
        }
    }
}

// Uploads the merged lists if they differ from the last upload, then paints them over the frame
// target without depth, later batches on top. GatherUi must have run, and the frame target must
// exist at the screen's size.
void Renderer::DrawUi(const glm::mat4& viewProj, glm::vec3 camPos, glm::vec2 bend) {
    Impl& m = *impl_;
    const int W = Screen::width(), H = Screen::height();
    if (m.uiDraws.empty()) return;

    // The index uploads below never bind the index buffer: it is part of this vertex array, so
    // this bind has to come first.
    glBindVertexArray(m.uiVao);
    // The sizes are compared first, so memcmp runs on arrays of equal length. An unchanged
    // interface costs this comparison and no upload.
    const bool vertsChanged =
        m.uiVertices.size() != m.uploadedUiVertices.size() ||
        std::memcmp(m.uiVertices.data(), m.uploadedUiVertices.data(), m.uiVertices.size() * sizeof(UiVertex)) != 0;
    const bool indicesChanged =
        m.uiIndices.size() != m.uploadedUiIndices.size() ||
        std::memcmp(m.uiIndices.data(), m.uploadedUiIndices.data(), m.uiIndices.size() * sizeof(std::uint32_t)) != 0;
    if (vertsChanged) {
        glBindBuffer(GL_ARRAY_BUFFER, m.uiVbo);
        if (m.uiVertices.size() > m.uiVboCapacity) {
            // Grows to twice the need so that a slowly growing interface doesn't reallocate each
            // frame: 300 vertices reserve 1024, 1500 reserve 3000. Allocating drops the old
            // contents, which is fine because the whole array is written next.
            m.uiVboCapacity = std::max<std::size_t>(m.uiVertices.size() * 2, 1024);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.uiVboCapacity * sizeof(UiVertex)), nullptr,
                         GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m.uiVertices.size() * sizeof(UiVertex)),
                        m.uiVertices.data());
        m.uploadedUiVertices.assign(m.uiVertices.begin(), m.uiVertices.end());
        ++stats_.uiUploads;
    }
    if (indicesChanged) {
        if (m.uiIndices.size() > m.uiIboCapacity) {
            m.uiIboCapacity = std::max<std::size_t>(m.uiIndices.size() * 2, 2048);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.uiIboCapacity * sizeof(std::uint32_t)),
                         nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m.uiIndices.size() * sizeof(std::uint32_t)),
                        m.uiIndices.data());
        m.uploadedUiIndices.assign(m.uiIndices.begin(), m.uiIndices.end());
        ++stats_.uiUploads;
    }

    glBindFramebuffer(GL_FRAMEBUFFER, m.frame.fbo);
    glViewport(0, 0, W, H);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 =
    // 0.75, where the colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(m.ui.id);
    glUniform3fv(m.uiCameraPos, 1, glm::value_ptr(camPos));
    glUniform2fv(m.uiBend, 1, glm::value_ptr(bend));
    // Screen batches are in pixels with the origin at the bottom left and y upwards, the same
    // convention glScissor uses for the clip below.
    const glm::mat4 ortho = glm::ortho(0.0f, static_cast<float>(W), 0.0f, static_cast<float>(H), -1.0f, 1.0f);
    const glm::mat4 identity(1.0f);
    const bool haveCamera = Camera::MainOf(*scene_) != nullptr;
    glActiveTexture(GL_TEXTURE0);
    for (const Impl::UiDraw& d : m.uiDraws) {
        const UiBatch& b = d.batch;
        // Without a camera viewProj is the identity, which would put world-space batches in
        // meaningless places.
        if (b.worldSpace && !haveCamera) continue;
        // A negative width or height means no clipping. Zero is a real rectangle that hides the
        // whole batch.
        if (b.clip.z >= 0 && b.clip.w >= 0) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(b.clip.x, b.clip.y, b.clip.z, b.clip.w);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glUniformMatrix4fv(m.uiModel, 1, GL_FALSE, glm::value_ptr(b.worldSpace ? b.model : identity));
        glUniformMatrix4fv(m.uiViewProj, 1, GL_FALSE, glm::value_ptr(b.worldSpace ? viewProj : ortho));
        glUniform1f(m.uiWorld, b.worldSpace ? 1.0f : 0.0f);
        glUniform1f(m.uiAlphaOnly, b.alphaOnlyTexture ? 1.0f : 0.0f);
        glBindTexture(GL_TEXTURE_2D, Gpu::Texture(m, b.texture, stats_));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::size_t>(d.indexOffset) * 4));
        ++stats_.uiDrawCalls;
    }
    stats_.drawCalls += stats_.uiDrawCalls;
    // The scissor and the depth mask also limit glClear, so they are put back for whatever clears
    // next.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

} // namespace th
