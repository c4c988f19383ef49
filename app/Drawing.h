#pragma once
#include <memory>

#include "app/Application.h"
#include "engine/render/Window.h"

namespace th {

// Gives every scene of `app` a renderer drawing into `window` (which must
// outlive the application's scenes). Offscreen windows draw on demand: only
// when a screenshot asks for the frame.
void AttachRenderer(Application& app, Window& window);

// The offscreen drawing surface of a headless run, th::Screen sized; nullptr
// (and screenshots answer why) when this machine has no OpenGL 3.3 context.
std::unique_ptr<Window> CreateOffscreenWindow(const RunOptions& options);

} // namespace th
