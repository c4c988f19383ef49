/*
 * Builds the editor marker, moving the field name in to avoid a second copy.
 */
#include "game/util/QlBoolHideAttribute.h"

#include <utility>

namespace th {

QlBoolHideAttribute::QlBoolHideAttribute(std::string conditionalSourceField, bool hideWhenEqualToValue)
    : ConditionalSourceField(std::move(conditionalSourceField)), HideWhenEqualToValue(hideWhenEqualToValue) {}

} // namespace th
