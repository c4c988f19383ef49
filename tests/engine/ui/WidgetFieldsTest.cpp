// Screen and template files name widget fields; each name must reach its
// field, or a file's value is silently left at the default.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/Reflect.h"

namespace th::test {
namespace {

// The check runs one way: a listed name with no registered field fails, while a registered field
// absent from the list goes unnoticed, so a new field needs its name added here to be covered.
TEST(WidgetFields, EveryNameAFileUsesIsAField) {
    struct Case {
        // Type and field names are plain strings, so a rename in the engine still compiles and
        // shows up only when the test runs.
        const char* type;
        std::vector<std::string> fields;
    };
    // These are the registered names, which can differ from the C++ members: Image's "imageType"
    // is the member type in code.
    const Case cases[] = {
        {"Canvas",
         {"renderMode", "sortingOrder", "overrideSorting", "scaleMode", "referenceResolution", "screenMatchMode",
          "matchWidthOrHeight", "scaleFactor"}},
        {"CanvasGroup", {"alpha", "interactable", "blocksRaycasts"}},
        {"Graphic", {"color", "raycastTarget"}},
        {"Image",
         {"sprite", "imageType", "fillMethod", "fillOrigin", "fillClockwise", "fillAmount", "fillCenter",
          "preserveAspect", "borderScale"}},
        {"PositionConstraint", {"source", "translationOffset", "weight", "constraintActive"}},
        {"RectTransform", {"anchorMin", "anchorMax", "anchoredPosition", "sizeDelta", "pivot"}},
        {"Scrollbar", {"handleRect", "direction", "value", "size", "numberOfSteps"}},
        {"ScrollRect",
         {"content", "viewport", "horizontal", "vertical", "movementType", "elasticity", "inertia", "decelerationRate",
          "horizontalScrollbar", "verticalScrollbar"}},
        {"Selectable",
         {"interactable", "transition", "targetGraphic", "normalColor", "pressedColor", "disabledColor",
          "pressedScale"}},
        {"Toggle",
         {"isOn", "graphic", "background", "knob", "knobOffPosition", "knobOnPosition", "offColor", "onColor"}},
        {"Text",
         {"text", "font", "fontSize", "alignment", "wrap", "bestFit", "minSize", "lineSpacing", "outlineColor",
          "outlineSize", "shadowColor", "shadowOffset"}},
        {"Sprite", {"texture", "rect", "pivot", "border", "pixelsPerUnit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const TypeInfo* info = TypeRegistry::Find(c.type);
        // A null info would be dereferenced below, so this ends the whole test: if "Image" is not
        // found, the rows from "PositionConstraint" on go unchecked.
        ASSERT_NE(info, nullptr);
        // A missing field does not stop the loop, so one run reports them all for this type.
        for (const std::string& name : c.fields)
            EXPECT_NE(info->FindField(name), nullptr) << name;
    }
}

} // namespace
} // namespace th::test
