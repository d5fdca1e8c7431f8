#pragma once

#include "foundation/Error.h"

#include "foundation/Json.h"

#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace brivant {

// The one error of every app definition reader: a kind naming the data that failed and an English cause.
class ParseError {
public:
    // In declaration order: the position is the bridged error code.
    enum class Kind {
        invalidStepData,
        invalidWorkflowData,
        invalidServerData,
        invalidAppName,
        invalidAppData,
        invalidNavigationStyle,
        invalidNavigationRule,
    };

    ParseError(Kind kind, std::string cause) : kind_(kind), cause_(std::move(cause)) {}

    static ParseError invalidStepData(std::string cause) { return {Kind::invalidStepData, std::move(cause)}; }
    static ParseError invalidWorkflowData(std::string cause) { return {Kind::invalidWorkflowData, std::move(cause)}; }
    static ParseError invalidServerData(std::string cause) { return {Kind::invalidServerData, std::move(cause)}; }
    static ParseError invalidAppName(std::string cause) { return {Kind::invalidAppName, std::move(cause)}; }
    static ParseError invalidAppData(std::string cause) { return {Kind::invalidAppData, std::move(cause)}; }
    static ParseError invalidNavigationStyle(std::string cause) {
        return {Kind::invalidNavigationStyle, std::move(cause)};
    }
    static ParseError invalidNavigationRule(std::string cause) {
        return {Kind::invalidNavigationRule, std::move(cause)};
    }

    Kind kind() const { return kind_; }
    const std::string& cause() const { return cause_; }

    // The kind's prefix ("Invalid app data: ") directly followed by the cause; also the localised description.
    std::string description() const;
    // Public but read by nothing; the bridged error's domain is the type name instead.
    std::string domain() const { return "Brivant.AppConfigurationManager"; }

    // Domain "BrivantCore.ParseError", the kind's position as code, the description as localised description.
    fnd::Error toError() const;

    bool operator==(const ParseError&) const = default;

private:
    Kind kind_;
    std::string cause_;
};

// Reads every element of a JSON array in order with `parse` (element -> std::expected<T, ParseError>); the first
// error ends the read unchanged.
template <class Parse>
auto parseEach(const fnd::Json& array, Parse parse)
    -> std::expected<std::vector<typename std::invoke_result_t<Parse, const fnd::Json&>::value_type>, ParseError> {
    std::vector<typename std::invoke_result_t<Parse, const fnd::Json&>::value_type> values;
    for (const auto& element : array) {
        auto value = parse(element);
        if (!value) {
            return std::unexpected(std::move(value.error()));
        }
        values.push_back(std::move(*value));
    }
    return values;
}

} // namespace brivant
