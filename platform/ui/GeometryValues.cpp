#include "ui/GeometryValues.h"

#include <fmt/format.h>

namespace ui::detail {

std::string describeTwoNumbers(double first, double second) {
    return fmt::format("{{{:g}, {:g}}}", first, second);
}

} // namespace ui::detail
