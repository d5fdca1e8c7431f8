/*
 * Turns a parse error into readable text and into the foundation's general error, whose message is
 * that same text.
 */
#include "Configuration/ParseError.h"

namespace brivant {

namespace {
std::string_view prefix(ParseError::Kind kind) {
    // There is no default case, so compilers can warn when a new kind lacks its prefix.
    switch (kind) {
    case ParseError::Kind::invalidStepData:
        return "Invalid step data: ";
    case ParseError::Kind::invalidWorkflowData:
        return "Invalid workflow data: ";
    case ParseError::Kind::invalidServerData:
        return "Invalid server data: ";
    case ParseError::Kind::invalidAppName:
        return "Invalid name data: ";
    case ParseError::Kind::invalidAppData:
        return "Invalid app data: ";
    case ParseError::Kind::invalidNavigationStyle:
        return "Invalid navigation style data: ";
    case ParseError::Kind::invalidNavigationRule:
        return "Invalid navigation rule data: ";
    }
    return {};
}
} // namespace

std::string ParseError::description() const {
    return std::string(prefix(kind_)) + cause_;
}

fnd::Error ParseError::toError() const {
    // The code is the enumerator's position, so inserting or reordering kinds changes the codes of
    // existing errors.
    return fnd::errorFromEnumeration("ParseError", static_cast<long>(kind_), description());
}

} // namespace brivant
