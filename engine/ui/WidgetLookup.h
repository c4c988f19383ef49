#pragma once
#include <optional>
#include <string>

#include <glm/glm.hpp>

namespace th {

class SceneObject;

// Where a widget is on the screen for automation (the runner's `click`):
// the centre of its rectangle in screen pixels, or nullopt with the reason
// when a tap there would not reach it: the object is inactive, is not a
// widget, is not on an enabled screen-space canvas, is off-screen, is fully
// transparent (its alpha or a CanvasGroup's), or is covered by another
// widget. Registered with WidgetLocator at start-up.
std::optional<glm::vec2> LocateWidget(SceneObject& object, std::string& whyNot);

} // namespace th
