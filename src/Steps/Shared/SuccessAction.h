#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace brivant {

// What a screen does once a button's action has succeeded. Coded as its raw value, a JSON string.
enum class SuccessAction {
    // Nothing further.
    none,
    // Refreshes what the screen shows.
    reload,
    // Finishes the step going backward.
    backward,
    // Finishes the step going forward.
    forward
};

// "none", "reload", "backward", "forward".
std::string rawValue(SuccessAction action);
// Only the exact lower-case raw values.
std::optional<SuccessAction> fromRawValue(std::type_identity<SuccessAction>, std::string_view raw);

// A screen that carries out success actions.
class SuccessActionHandler {
public:
    virtual ~SuccessActionHandler() = default;
    virtual void handleSuccessAction(SuccessAction action) = 0;
};

} // namespace brivant
