/*
 * Converts success actions to and from their JSON strings through one constant table, so both
 * directions read the same pairs.
 */
#include "Steps/Shared/SuccessAction.h"

#include "foundation/RawValueTable.h"

namespace brivant {

namespace {
// A new enumerator needs its own row here, as neither function looks anywhere else.
constexpr auto successActionNames = fnd::rawValueTable<SuccessAction>({
    {SuccessAction::none, "none"},
    {SuccessAction::reload, "reload"},
    {SuccessAction::backward, "backward"},
    {SuccessAction::forward, "forward"},
});
} // namespace

std::string rawValue(SuccessAction action) {
    return std::string(successActionNames.rawValue(action));
}

std::optional<SuccessAction> fromRawValue(std::type_identity<SuccessAction>, std::string_view raw) {
    return successActionNames.value(raw);
}

} // namespace brivant
