#pragma once

#include "Session/ValueProvider.h"

#include <optional>
#include <string>

namespace brivant {

// A result that names what was picked; the next step's screen takes the trimmed key as its title.
class Selection {
public:
    virtual ~Selection() = default;

    virtual std::optional<std::string> resultKey() const = 0;
};

// An item that a selection result can hold. Item types are also codable with the platform coders (members
// `encode(fnd::KeyedEncodingContainer&) const` and `static T decode(fnd::KeyedDecodingContainer&)`).
class SelectionItem : public Selection, public ValueProvider {};

// A result that names where navigation should go after it. Offered to plugins and host apps.
class NavigationTriggerResult {
public:
    virtual ~NavigationTriggerResult() = default;

    virtual std::optional<std::string> navigationDestinationKey() const = 0;
};

} // namespace brivant
