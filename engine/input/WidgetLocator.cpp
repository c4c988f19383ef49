#include "engine/input/WidgetLocator.h"

#include <utility>

namespace th {
namespace {
// Function-local so a registration from another file's static set-up finds it built.
WidgetLocator::Locate& Slot() {
    static WidgetLocator::Locate locate;
    return locate;
}
} // namespace

void WidgetLocator::Set(Locate locate) {
    Slot() = std::move(locate);
}
bool WidgetLocator::Available() {
    return static_cast<bool>(Slot());
}

std::optional<glm::vec2> WidgetLocator::Find(SceneObject& object, std::string& whyNot) {
    if (!Slot()) {
        whyNot = "no widget toolkit in this build";
        return std::nullopt;
    }
    return Slot()(object, whyNot);
}

} // namespace th
