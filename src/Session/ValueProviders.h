#pragma once

#include "Session/JSONRepresentable.h"
#include "Session/ValueProvider.h"
#include "foundation/Dictionary.h"

#include <memory>
#include <string>

namespace brivant {

// A text stored in a session: it answers every key with itself.
class TextProvider final : public ValueProvider {
public:
    explicit TextProvider(std::string text) : text_(std::move(text)) {}

    const std::string& text() const { return text_; }

    fnd::Any value() const override { return text_; }
    Content content() const override { return {}; }
    fnd::Any fetchValue(std::string_view) const override { return text_; }
    std::shared_ptr<ValueProvider> fetchProvider(std::string_view) const override { return nullptr; }

private:
    std::string text_;
};

// A map with text keys stored in a session.
class DictionaryProvider final : public ValueProvider, public JSONRepresentable {
public:
    explicit DictionaryProvider(fnd::Any::Map entries) : entries_(std::move(entries)) {}

    const fnd::Any::Map& entries() const { return entries_; }

    fnd::Any value() const override { return entries_; }
    Content content() const override;
    fnd::Any fetchValue(std::string_view key) const override;
    std::shared_ptr<ValueProvider> fetchProvider(std::string_view key) const override;
    // Compact JSON; nothing when an entry cannot be written as JSON.
    std::optional<std::string> jsonContent() const override;

private:
    fnd::Any::Map entries_;
};

// A platform dictionary object stored in a session; lookups use the key as a platform string.
class PlatformDictionaryProvider final : public ValueProvider {
public:
    explicit PlatformDictionaryProvider(std::shared_ptr<fnd::Dictionary> dictionary)
        : dictionary_(std::move(dictionary)) {}

    const std::shared_ptr<fnd::Dictionary>& dictionary() const { return dictionary_; }

    fnd::Any value() const override { return dictionary_; }
    // Entries under keys that are not texts are left out.
    Content content() const override;
    fnd::Any fetchValue(std::string_view key) const override;
    std::shared_ptr<ValueProvider> fetchProvider(std::string_view key) const override;

private:
    std::shared_ptr<fnd::Dictionary> dictionary_;
};

} // namespace brivant
