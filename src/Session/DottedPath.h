#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brivant {

// The components of a dotted path; empty components stay ("a..b" gives "a", "", "b"; "" gives one "").
std::vector<std::string> pathComponents(std::string_view path);

// The first components of the paths: the keys a filter of dotted paths selects.
std::set<std::string, std::less<>> firstComponents(const std::vector<std::string>& paths);

} // namespace brivant
