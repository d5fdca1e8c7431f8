#pragma once

#include <string>
#include <string_view>

namespace fnd {

// A name from outside input (an identifier, a server's answer) made into one file-name component that stays in
// its directory: "/", "\" and NUL become "_", and so do leading dots, so that it is never "", "." or ".." and never
// hidden. Any other text is kept as it is.
std::string safeFileNameComponent(std::string_view name);

} // namespace fnd
