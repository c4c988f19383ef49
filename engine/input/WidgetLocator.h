#pragma once
#include <functional>
#include <optional>
#include <string>

#include <glm/vec2.hpp>

namespace th {

class SceneObject;

// Where the widget on an object is on the screen, so automation can tap it
// (the runner's `click`). The widget toolkit registers the lookup at start-up;
// input knows no widgets itself.
class WidgetLocator {
public:
    // The screen point (pixels, origin bottom left) that hits the widget on
    // `object`; nullopt with the reason in `whyNot` when it is not shown.
    using Locate = std::function<std::optional<glm::vec2>(SceneObject& object, std::string& whyNot)>;

    static void Set(Locate locate);
    static bool Available();
    // Without a registered lookup: nullopt, "no widget toolkit in this build".
    static std::optional<glm::vec2> Find(SceneObject& object, std::string& whyNot);
};

} // namespace th
