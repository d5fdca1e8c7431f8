#pragma once

#include "Session/JSONRepresentable.h"
#include "Session/Selection.h"
#include "Session/StepResult.h"
#include "Session/ValueProvider.h"
#include "foundation/Coding.h"

#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brivant {

// Which item the user picked from a list. Later steps read the item's fields through the path
// step.selected.field. Coded as {"identifier": ..., "selected": <the item's coded form>}, "selected" only when an
// item was picked.
template <class T>
requires std::derived_from<T, SelectionItem> && std::copy_constructible<T>
class SelectionResult : public StepResult,
                        public Selection,
                        public NavigationTriggerResult,
                        public ValueProvider,
                        public JSONRepresentable {
public:
    SelectionResult(std::string identifier, std::shared_ptr<T> selected)
        : identifier_(std::move(identifier)), selected_(std::move(selected)) {}
    // Errors are recorded in the container: a missing or non-text "identifier", or a "selected" that is no item.
    explicit SelectionResult(fnd::KeyedDecodingContainer& container)
        : identifier_(container.decode<std::string>("identifier")) {
        if (auto item = container.decodeIfPresent<T>("selected")) {
            selected_ = std::make_shared<T>(std::move(*item));
        }
    }

    static SelectionResult decode(fnd::KeyedDecodingContainer& container) { return SelectionResult(container); }
    void encode(fnd::KeyedEncodingContainer& container) const {
        container.encode("identifier", identifier_);
        if (selected_) {
            container.encode("selected", *selected_);
        }
    }

    std::string identifier() const override { return identifier_; }
    void setIdentifier(std::string identifier) override { identifier_ = std::move(identifier); }
    const std::shared_ptr<T>& selected() const { return selected_; }

    std::optional<std::string> resultKey() const override { return selected_ ? selected_->resultKey() : std::nullopt; }
    std::optional<std::string> navigationDestinationKey() const override { return resultKey(); }

    // The coded result as JSON text; nothing without a selected item.
    std::optional<std::string> jsonContent() const override {
        if (!selected_) {
            return std::nullopt;
        }
        auto data = fnd::JSONEncoder().encode(*this);
        if (!data) {
            return std::nullopt;
        }
        return std::string(data->begin(), data->end());
    }

    // No plain value of its own: a path reaches the item through "selected".
    fnd::Any value() const override { return {}; }
    Content content() const override {
        if (!selected_) {
            return {};
        }
        return {{identifier_, fnd::Any::Map{{"selected", selected_->value()}}}};
    }
    fnd::Any fetchValue(std::string_view key) const override {
        return key == "selected" && selected_ ? selected_->value() : fnd::Any();
    }
    std::shared_ptr<ValueProvider> fetchProvider(std::string_view key) const override {
        return key == "selected" ? selected_ : nullptr;
    }

private:
    std::string identifier_;
    std::shared_ptr<T> selected_;
};

} // namespace brivant
