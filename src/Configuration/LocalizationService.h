#pragma once

#include "Configuration/AppData.h"
#include "Configuration/Translation.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brivant {

// Translates the definition's texts through the table chosen for the user's language.
struct LocalizationService {
    TranslationTable translations;

    // The non-empty translation of the text, else the text itself; the lookup is exact.
    std::optional<std::string> translate(const std::optional<std::string>& text) const;
};

// For each preferred tag in the user's order: the first locale whose id equals it, else the first whose id's first
// two characters equal the tag's. The first tag that finds one gives the pair of that tag and that locale.
std::optional<std::pair<std::string, TranslationLocale>>
matchingLocale(const std::vector<std::string>& preferredLanguages, const std::vector<TranslationLocale>& locales);

} // namespace brivant
