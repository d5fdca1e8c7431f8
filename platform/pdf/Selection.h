#pragma once

#include "ui/Color.h"
#include "ui/Geometry.h"

#include <memory>
#include <optional>
#include <string>

namespace pdf {

class Page;

// Text found on a page: its bounds in page space (y upwards) and the text as the page has it.
struct Selection {
    std::shared_ptr<Page> page;
    ui::Rect bounds;
    std::string text;
    // How a view highlights it; its own selection colour when none.
    std::optional<ui::Color> color;
};

} // namespace pdf
