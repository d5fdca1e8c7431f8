/*
 * Reads one sort option of a network list from its JSON object, refusing an incomplete one.
 */
#include "Steps/NetworkList/SortFieldItem.h"

#include "Configuration/ParseError.h"
#include "foundation/Json.h"

namespace brivant {

std::expected<SortFieldItem, fnd::Error> SortFieldItem::fromDictionary(const fnd::Json& dictionary) {
    auto listItemId = fnd::jsonString(dictionary, "listItemId");
    auto name = fnd::jsonString(dictionary, "name");
    auto ascending = fnd::jsonBoolean(dictionary, "ascending");
    auto descending = fnd::jsonBoolean(dictionary, "descending");
    // This tests whether the values are present, not what they are: "ascending": false passes, a
    // missing "ascending" does not.
    if (!listItemId || !name || !ascending || !descending) {
        return std::unexpected(ParseError::invalidStepData("Mandatory sortFieldItem property not found.").toError());
    }
    return SortFieldItem{std::move(*listItemId), std::move(*name), *ascending, *descending};
}

} // namespace brivant
