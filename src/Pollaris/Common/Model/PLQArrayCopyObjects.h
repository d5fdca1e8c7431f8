#pragma once

#include "foundation/Object.h"

#include <memory>
#include <optional>
#include <vector>

namespace pollaris {

// A new array holding a copy of each element, in order (an absent element stays absent).
template <class T> std::vector<std::shared_ptr<T>> PLQArrayCopyObjects(const std::vector<std::shared_ptr<T>>& array) {
    std::vector<std::shared_ptr<T>> copies;
    copies.reserve(array.size());
    for (const auto& element : array) {
        copies.push_back(element ? std::dynamic_pointer_cast<T>(element->copy()) : nullptr);
    }
    return copies;
}

// None for none.
template <class T>
std::optional<std::vector<std::shared_ptr<T>>>
PLQArrayCopyObjects(const std::optional<std::vector<std::shared_ptr<T>>>& array) {
    return array ? std::optional(PLQArrayCopyObjects(*array)) : std::nullopt;
}

} // namespace pollaris
