/*
 * Presents stored values as providers and walks dotted paths through them. asValueProvider chooses
 * the adapter by the value's type, and both dictionary adapters call it again for what they hold
 * under a key, so nesting is opened one level at a time as walkProviderPath asks for it. A walk
 * asks for a nested provider first and reads a plain value only when there is none.
 */
#include "Session/ValueProviders.h"

#include "Session/PollarisResultBridge.h"
#include "foundation/Boxed.h"

namespace brivant {

namespace {

ValueProvider::Content encodableEntries(const fnd::Any::Map& entries) {
    ValueProvider::Content content;
    for (const auto& [key, value] : entries) {
        if (value.isEncodable()) {
            content.emplace(key, value);
        }
    }
    return content;
}

} // namespace

std::shared_ptr<ValueProvider> asValueProvider(const fnd::Any& value) {
    if (auto* text = value.getIf<std::string>()) {
        return std::make_shared<TextProvider>(*text);
    }
    // The map is copied into its provider, so later changes to the original do not show; a
    // platform dictionary below is shared instead.
    if (auto* map = value.getIf<fnd::Any::Map>()) {
        return std::make_shared<DictionaryProvider>(*map);
    }
    if (const fnd::Id* object = value.object()) {
        if (auto* text = dynamic_cast<const fnd::String*>(object->get())) {
            return std::make_shared<TextProvider>(text->value());
        }
        if (auto dictionary = std::dynamic_pointer_cast<fnd::Dictionary>(*object)) {
            return std::make_shared<PlatformDictionaryProvider>(std::move(dictionary));
        }
        if (auto question = std::dynamic_pointer_cast<pollaris::PLQQuestionResult>(*object)) {
            return std::dynamic_pointer_cast<ValueProvider>(asStepResult(question));
        }
        return std::dynamic_pointer_cast<ValueProvider>(*object);
    }
    return nullptr;
}

fnd::Any walkProviderPath(const std::vector<std::string>& components, const ValueProvider& provider,
                          ValueReading reading) {
    const ValueProvider* current = &provider;
    // Owns the provider `current` points to. The next one is fetched before this is replaced,
    // because replacing it may destroy the provider just asked.
    std::shared_ptr<ValueProvider> nested;
    for (std::size_t i = 0; i < components.size(); ++i) {
        auto next = current->fetchProvider(components[i]);
        if (!next) {
            // A text is a provider too, without nested ones: for profile.name.first with a text
            // under name, the text is entered and then answers "first" with itself.
            return reading == ValueReading::comparable ? current->fetchComparableValue(components[i])
                                                       : current->fetchValue(components[i]);
        }
        // A path that ends at a provider gives that provider's plain value, whichever reading was
        // asked for.
        if (i + 1 == components.size()) {
            return next->value();
        }
        nested = std::move(next);
        current = nested.get();
    }
    return {};
}

ValueProvider::Content DictionaryProvider::content() const {
    return encodableEntries(entries_);
}

fnd::Any DictionaryProvider::fetchValue(std::string_view key) const {
    auto found = entries_.find(std::string(key));
    return found == entries_.end() ? fnd::Any() : found->second;
}

std::shared_ptr<ValueProvider> DictionaryProvider::fetchProvider(std::string_view key) const {
    return asValueProvider(fetchValue(key));
}

std::optional<std::string> DictionaryProvider::jsonContent() const {
    // All entries are passed on, not just the encodable ones content() keeps. The namespace is
    // spelled out because this method hides the free function of the same name.
    return brivant::jsonContent(fnd::Any(entries_));
}

ValueProvider::Content PlatformDictionaryProvider::content() const {
    fnd::Any::Map entries;
    for (const auto& entry : dictionary_->entries()) {
        if (auto* key = dynamic_cast<const fnd::String*>(entry.key.get())) {
            entries.emplace(key->value(), fnd::Any(entry.value));
        }
    }
    return encodableEntries(entries);
}

fnd::Any PlatformDictionaryProvider::fetchValue(std::string_view key) const {
    return fnd::Any(dictionary_->objectForKey(key));
}

std::shared_ptr<ValueProvider> PlatformDictionaryProvider::fetchProvider(std::string_view key) const {
    return asValueProvider(fetchValue(key));
}

} // namespace brivant
