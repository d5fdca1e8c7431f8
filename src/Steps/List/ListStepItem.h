#pragma once

#include "Session/Selection.h"
#include "foundation/Coding.h"
#include "foundation/JsonFwd.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brivant {

struct LocalizationService;

// One row of a list step. Its text is also its result key. Coded as {"id", "text", "detailText", "sfSymbolName",
// "imageURL"}: "id" read as an integer (kept as its decimal text) or else as a string, always written as a string;
// the optional keys written only when present.
class ListStepItem final : public SelectionItem {
public:
    ListStepItem(std::string id, std::string text, std::optional<std::string> detailText = std::nullopt,
                 std::optional<std::string> sfSymbolName = std::nullopt,
                 std::optional<std::string> imageURL = std::nullopt);

    // One object of a "list" step's "items": "text" and "detailText" translated, the rest as written. Fails with
    // invalidStepData when "id" (checked first) or "text" is missing.
    static std::expected<ListStepItem, fnd::Error> build(const fnd::Json& object,
                                                         const LocalizationService& localization);

    static ListStepItem decode(fnd::KeyedDecodingContainer& container);
    void encode(fnd::KeyedEncodingContainer& container) const;

    const std::string& id() const { return id_; }
    const std::string& text() const { return text_; }
    const std::optional<std::string>& detailText() const { return detailText_; }
    const std::optional<std::string>& sfSymbolName() const { return sfSymbolName_; }
    const std::optional<std::string>& imageURL() const { return imageURL_; }

    std::optional<std::string> resultKey() const override { return text_; }

    fnd::Any value() const override;
    Content content() const override;
    fnd::Any fetchValue(std::string_view key) const override;
    // An item ends every template path.
    std::shared_ptr<ValueProvider> fetchProvider(std::string_view key) const override;

    bool operator==(const ListStepItem& other) const;

private:
    std::string id_;
    std::string text_;
    std::optional<std::string> detailText_;
    std::optional<std::string> sfSymbolName_;
    std::optional<std::string> imageURL_;
};

} // namespace brivant
