#pragma once

#include "foundation/URL.h"

#include <optional>
#include <string>
#include <string_view>

namespace fnd {

// How file URLs are archived so that archives survive a move of the app's container: as a path relative to a
// base directory. Both work on decoded file-system paths, so names with blanks or non-ASCII letters come back
// as they were.

// The standardised URL's path after the standardised base's path and one "/", when both are file URLs and the
// URL lies inside the base; otherwise the URL's full absolute text, scheme included.
std::string pathRelativeToURL(const URL& url, const URL& base);
// The file URL of the path under the base directory; a directory URL (ending in "/") when isDirectory.
URL urlForRelativePath(std::string_view path, const URL& base, bool isDirectory = false);

// The same against the home directory of the shared file manager; absent in, absent out.
URL homeDirectoryURL();
std::optional<std::string> relativePathForURL(const std::optional<URL>& url);
// A directory URL when the shared file manager finds a directory there.
std::optional<URL> urlForRelativePath(const std::optional<std::string>& path);

} // namespace fnd
