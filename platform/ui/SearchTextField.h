#pragma once

#include "foundation/Any.h"
#include "ui/Image.h"
#include "ui/TextField.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

// A token in a search field: an icon, a text, and the object it stands for.
struct SearchToken {
    std::shared_ptr<Image> icon;
    std::string text;
    fnd::Any representedObject;
};

// The text field of a search bar: tokens before the typed text.
class SearchTextField : public fnd::Subclass<SearchTextField, TextField> {
public:
    static void describe(fnd::ClassBuilder<SearchTextField>& builder) { builder.name("SearchTextField"); }
    static std::shared_ptr<SearchTextField> create() { return std::make_shared<SearchTextField>(); }
    SearchTextField() = default;

    const std::vector<SearchToken>& tokens() const { return tokens_; }
    void setTokens(std::vector<SearchToken> tokens) { tokens_ = std::move(tokens); }
    // At an index clamped to the end.
    void insertToken(SearchToken token, std::size_t index);
    // Out of range does nothing.
    void removeToken(std::size_t index);
    // The range of the typed text (tokens are not part of it).
    TextRange textualRange() const;
    // Replaces the typed text in the range with a token inserted at the index.
    void replaceTextualPortion(const TextRange& range, SearchToken token, std::size_t index);

    std::string debugDetails() const override;

private:
    std::vector<SearchToken> tokens_;
};

} // namespace ui
