/*
 * Prints two or four doubles as a brace-wrapped, comma-separated list; doubled braces in the
 * patterns print as single ones.
 */
#include "ui/GeometryValues.h"

#include <fmt/format.h>

namespace ui::detail {

std::string describeTwoNumbers(double first, double second) {
    return fmt::format("{{{:g}, {:g}}}", first, second);
}

std::string describeEdgeInsets(const EdgeInsets& insets) {
    return fmt::format("{{{:g}, {:g}, {:g}, {:g}}}", insets.top, insets.left, insets.bottom, insets.right);
}

} // namespace ui::detail
