#pragma once

#include "Session/ContentProvider.h"
#include "Session/Server.h"

#include <optional>

namespace brivant {

// A content provider that knows the app's active server: the session and its snapshot.
class EnvironmentProvider {
public:
    virtual ~EnvironmentProvider() = default;
    virtual std::optional<Server> environment() const = 0;
};

// The provider's active server; nothing for a provider that knows none.
std::optional<Server> environment(const ContentProvider& provider);

} // namespace brivant
