#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fnd {

// The user's preferred languages as BCP-47 tags ("en-GB", "de"), most preferred first.
// Read from LANGUAGE, then LC_ALL, then LANG; "C"/"POSIX" or nothing set means ["en"].
std::vector<std::string> preferredLanguages();

// Replaces what the environment says until called again with nullopt (tests and hosts).
void setPreferredLanguagesOverride(std::optional<std::vector<std::string>> languages);

// "de_CH.UTF-8@euro" -> "de-CH"; empty when the text names no language.
std::string languageTagFromPosixLocale(const std::string& posix);

} // namespace fnd
