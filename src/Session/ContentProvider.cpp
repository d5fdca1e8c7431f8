/*
 * Gives a content provider its file lookup by dotted key and its template filling, built on the
 * fetchFilesForResult and valueFormatter that the concrete class supplies.
 */
#include "Session/ContentProvider.h"

namespace brivant {

std::optional<FileInformation> FileKeyResolvingContentProvider::fetchFilesWithKey(std::string_view key) const {
    // Empty components do not count: ".jpg" names the result "jpg".
    std::size_t first = key.find_first_not_of('.');
    // A key that is empty or all dots names nothing; past this check both ends of the trimmed key
    // exist.
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t last = key.find_last_not_of('.');
    std::string_view result = key.substr(first, key.find('.', first) - first);
    // Searching back from the last non-dot character skips trailing dots: "photo.raw.jpg." gives
    // result "photo" and file "jpg". Without a dot before it, the file part starts at 0.
    std::size_t fileStart = key.rfind('.', last);
    std::string_view file = key.substr(fileStart == std::string_view::npos ? 0 : fileStart + 1,
                                       last + 1 - (fileStart == std::string_view::npos ? 0 : fileStart + 1));
    // The first file with a matching identifier wins if a result lists duplicates.
    for (auto& information : fetchFilesForResult(result)) {
        if (information.identifier == file) {
            return std::move(information);
        }
    }
    return std::nullopt;
}

std::string FileKeyResolvingContentProvider::resolveValue(std::string_view text) const {
    auto replaced = valueFormatter().parse(text, this);
    return replaced ? std::move(*replaced) : std::string(text);
}

} // namespace brivant
