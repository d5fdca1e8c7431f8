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

// The text field of a search bar: a filled rounded field with a magnifying glass, tokens before the typed text.
class SearchTextField : public fnd::Subclass<SearchTextField, TextField> {
public:
    static void describe(fnd::ClassBuilder<SearchTextField>& builder) { builder.name("SearchTextField"); }
    // With the magnifying glass as its left view and a clear button while editing.
    static std::shared_ptr<SearchTextField> create();
    SearchTextField() = default;

    const std::vector<SearchToken>& tokens() const { return tokens_; }
    void setTokens(std::vector<SearchToken> tokens);
    // At an index clamped to the end.
    void insertToken(SearchToken token, std::size_t index);
    // Out of range does nothing.
    void removeToken(std::size_t index);
    // The range of the typed text (tokens are not part of it).
    TextRange textualRange() const;
    // Replaces the typed text in the range with a token inserted at the index.
    void replaceTextualPortion(const TextRange& range, SearchToken token, std::size_t index);

    // The typed text follows the tokens.
    Rect textRect(const Rect& bounds) const override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    std::string debugDetails() const override;

protected:
    bool showsPlaceholder() const override { return TextField::showsPlaceholder() && tokens_.empty(); }

private:
    // Where each token is drawn, in order.
    std::vector<Rect> tokenRects(const Rect& bounds) const;

    std::vector<SearchToken> tokens_;
};

} // namespace ui
