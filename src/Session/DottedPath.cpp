/*
 * Splits dotted paths into components and collects the leading ones as a set of keys.
 */
#include "Session/DottedPath.h"

namespace brivant {

std::vector<std::string> pathComponents(std::string_view path) {
    std::vector<std::string> components;
    for (std::size_t start = 0;;) {
        std::size_t dot = path.find('.', start);
        // At the last component dot is npos, so the count is far too large and substr cuts it at
        // the end of the text.
        components.emplace_back(path.substr(start, dot - start));
        if (dot == std::string_view::npos) {
            return components;
        }
        start = dot + 1;
    }
}

std::set<std::string, std::less<>> firstComponents(const std::vector<std::string>& paths) {
    std::set<std::string, std::less<>> keys;
    for (const auto& path : paths) {
        // The set merges repeats: "user.name" and "user.age" together select just "user". A path
        // without a dot is kept whole.
        keys.emplace(std::string_view(path).substr(0, path.find('.')));
    }
    return keys;
}

} // namespace brivant
