#pragma once
#include <string>

namespace th {

// Editor marker: hide the marked field while the boolean field named
// ConditionalSourceField equals HideWhenEqualToValue. The running game
// ignores it.
struct QlBoolHideAttribute {
    std::string ConditionalSourceField = "";
    bool HideWhenEqualToValue = false;

    QlBoolHideAttribute(std::string conditionalSourceField, bool hideWhenEqualToValue);
};

} // namespace th
