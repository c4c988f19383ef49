#pragma once
#include <glm/vec2.hpp>

namespace th {

// The drawable surface in pixels. The window (or the runner's --size) sets it.
class Screen {
public:
    static constexpr int kReferenceWidth = 1248;
    static constexpr int kReferenceHeight = 2688;

    static int width();
    static int height();
    static glm::vec2 size() { return {static_cast<float>(width()), static_cast<float>(height())}; }
    static void SetSize(int width, int height);
};

} // namespace th
