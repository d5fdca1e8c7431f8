#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace net {

// Header names compare without letter case, as HTTP says.
struct CaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

using HTTPHeaderFields = std::map<std::string, std::string, CaseInsensitiveLess>;

std::optional<std::string> headerValue(const HTTPHeaderFields& fields, std::string_view name);

} // namespace net
