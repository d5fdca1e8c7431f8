#pragma once

#include "ui/Geometry.h"
#include "ui/LayoutGuide.h"
#include "ui/View.h"

#include <memory>
#include <variant>

namespace brivant {

// Where a new subview goes among the existing ones.
struct ViewOrder {
    struct Above {
        std::shared_ptr<ui::View> view;
    };
    struct Below {
        std::shared_ptr<ui::View> view;
    };
    struct Top {};

    static ViewOrder above(std::shared_ptr<ui::View> view) { return {Above{std::move(view)}}; }
    static ViewOrder below(std::shared_ptr<ui::View> view) { return {Below{std::move(view)}}; }
    static ViewOrder top() { return {Top{}}; }

    std::variant<Above, Below, Top> value;
};

// Adds the subview at the given place and pins its four edges, inset inward, to the guides (each axis to its own,
// or to the view itself where none is given).
void addPinnedSubview(ui::View& view, const std::shared_ptr<ui::View>& subview,
                      const ViewOrder& order = ViewOrder::top(),
                      const std::shared_ptr<ui::LayoutGuide>& horizontalLayoutGuide = nullptr,
                      const std::shared_ptr<ui::LayoutGuide>& verticalLayoutGuide = nullptr,
                      const ui::DirectionalEdgeInsets& insets = {});

} // namespace brivant
