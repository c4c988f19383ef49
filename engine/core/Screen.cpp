/*
 * Keeps the surface size in two file-level integers, starting at the reference size and never
 * below one pixel.
 */
#include "engine/core/Screen.h"

#include <algorithm>

namespace th {
namespace {
int g_width = Screen::kReferenceWidth;
int g_height = Screen::kReferenceHeight;
} // namespace

int Screen::width() {
    return g_width;
}
int Screen::height() {
    return g_height;
}
void Screen::SetSize(int width, int height) {
    g_width = std::max(1, width);
    g_height = std::max(1, height);
}

} // namespace th
