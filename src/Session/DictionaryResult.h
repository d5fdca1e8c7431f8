#pragma once

#include "Session/JSONRepresentable.h"
#include "Session/StepResult.h"
#include "Session/ValueProvider.h"
#include "Session/ValueProviders.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brivant {

// The simplest step result: an identifier with a map of values. Ready-made for plugins and host apps.
class DictionaryResult : public StepResult, public ValueProvider, public JSONRepresentable {
public:
    DictionaryResult(std::string identifier, fnd::Any::Map elements)
        : identifier_(std::move(identifier)), elements_(std::move(elements)) {}

    std::string identifier() const override { return identifier_; }
    void setIdentifier(std::string identifier) override { identifier_ = std::move(identifier); }
    const fnd::Any::Map& elements() const { return elements_.entries(); }

    fnd::Any value() const override { return elements_.value(); }
    // The elements that can be encoded and decoded.
    Content content() const override { return elements_.content(); }
    // The content as compact JSON; nothing when it cannot be written.
    std::optional<std::string> jsonContent() const override;
    // Every element, encodable or not.
    fnd::Any fetchValue(std::string_view key) const override { return elements_.fetchValue(key); }
    // An element that is itself a value provider.
    std::shared_ptr<ValueProvider> fetchProvider(std::string_view key) const override {
        return elements_.fetchProvider(key);
    }

private:
    std::string identifier_;
    DictionaryProvider elements_;
};

} // namespace brivant
