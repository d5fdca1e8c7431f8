#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <string>

namespace ui {

// A row (or item) in a section of a table or collection view; ordered section first.
struct IndexPath {
    long section = 0;
    long row = 0;

    static IndexPath forRow(long row, long section) { return {section, row}; }
    static IndexPath forItem(long item, long section) { return {section, item}; }
    long item() const { return row; }

    friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
    std::string description() const { return "[" + std::to_string(section) + ", " + std::to_string(row) + "]"; }
};

} // namespace ui

template <> struct std::hash<ui::IndexPath> {
    std::size_t operator()(const ui::IndexPath& path) const noexcept {
        return std::hash<long>()(path.section) * 31 + std::hash<long>()(path.row);
    }
};
