/*
 * Draws a search field whose tokens stand in a row before the typed text. The token list is the
 * only state added here, and tokenRects derives the row from it on demand for both drawing and
 * layout. textRect then starts the typed text after the last token, so tokens and text stay
 * aligned without stored positions.
 */
#include "ui/SearchTextField.h"

#include "ui/BezierPath.h"
#include "ui/GraphicsContext.h"
#include "ui/ImageView.h"
#include "ui/TextMeasurement.h"

#include <algorithm>

namespace ui {

namespace {

constexpr double tokenPadding = 6;
constexpr double tokenSpacing = 4;

Font tokenFont() {
    return Font::systemFont(15);
}

} // namespace

std::shared_ptr<SearchTextField> SearchTextField::create() {
    auto field = std::make_shared<SearchTextField>();
    auto glass = ImageView::create(Image::systemNamed("magnifyingglass", SymbolConfiguration::withPointSize(15)));
    glass->setFrame(Rect(0, 0, 30, 20));
    glass->setContentMode(ContentMode::center);
    glass->setTintColor(Color::secondaryLabel());
    field->setLeftView(glass);
    field->setLeftViewMode(TextFieldViewMode::always);
    field->setClearButtonMode(TextFieldViewMode::whileEditing);
    return field;
}

void SearchTextField::setTokens(std::vector<SearchToken> tokens) {
    tokens_ = std::move(tokens);
    setNeedsDisplay();
}

void SearchTextField::insertToken(SearchToken token, std::size_t index) {
    // The min turns an index past the end into an append: with two tokens, index 9 inserts at 2.
    tokens_.insert(tokens_.begin() + static_cast<std::ptrdiff_t>(std::min(index, tokens_.size())), std::move(token));
    setNeedsDisplay();
}

void SearchTextField::removeToken(std::size_t index) {
    if (index < tokens_.size()) {
        tokens_.erase(tokens_.begin() + static_cast<std::ptrdiff_t>(index));
        setNeedsDisplay();
    }
}

std::vector<Rect> SearchTextField::tokenRects(const Rect& bounds) const {
    std::vector<Rect> rects;
    // Asks the base class on purpose: the override in this class calls tokenRects, so using it
    // here would recurse without end.
    Rect text = TextField::textRect(bounds);
    double x = text.minX();
    // With a text area 36 high and a line height of 18, this is min(28, 24), so 24, and each token
    // sits 6 below the top. A token whose text measures 40 is 52 wide, and the next one starts 56
    // further right.
    double height = std::min(text.height() - 8, tokenFont().lineHeight() + 6);
    for (const auto& token : tokens_) {
        double width = measureText(token.text, tokenFont()).size.width + 2 * tokenPadding;
        rects.emplace_back(x, text.minY() + (text.height() - height) / 2, width, height);
        x += width + tokenSpacing;
    }
    return rects;
}

Rect SearchTextField::textRect(const Rect& bounds) const {
    Rect text = TextField::textRect(bounds);
    if (tokens_.empty()) {
        return text;
    }
    // The min stops the start at the right edge when the tokens fill the field, so the width below
    // falls to zero and not under it. The empty check above is what makes back() valid.
    double left = std::min(text.maxX(), tokenRects(bounds).back().maxX() + tokenSpacing);
    return {left, text.minY(), text.maxX() - left, text.height()};
}

void SearchTextField::draw(GraphicsContext& context, const Rect& rect) {
    Rect b = bounds();
    context.saveGState();
    context.setFillColor(Color::tertiarySystemFill());
    // The background and tokens are painted before the base class draws, since its drawing would
    // otherwise be covered by the fill.
    context.fill(*BezierPath::roundedRect(b, 10));
    auto rects = tokenRects(b);
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
        context.setFillColor(Color::systemGray4());
        context.fill(*BezierPath::roundedRect(rects[i], 5));
        TextAttributes attributes;
        attributes.font = tokenFont();
        attributes.foregroundColor = Color::label();
        drawText(context, AttributedString(tokens_[i].text, attributes),
                 {rects[i].minX() + tokenPadding, rects[i].minY() + (rects[i].height() - tokenFont().lineHeight()) / 2},
                 rects[i].width() - 2 * tokenPadding, 1);
    }
    context.restoreGState();
    TextField::draw(context, rect);
}

TextRange SearchTextField::textualRange() const {
    return {beginningOfDocument(), endOfDocument()};
}

void SearchTextField::replaceTextualPortion(const TextRange& range, SearchToken token, std::size_t index) {
    // The start is clamped to the document first and the end then to no earlier than the start. In
    // a text of five characters, 7 to 9 becomes 5 to 5, and a reversed 3 to 1 becomes 3 to 3; both
    // remove nothing, but the token is still inserted.
    auto from = std::clamp(range.start, beginningOfDocument(), endOfDocument());
    auto to = std::clamp(range.end, from, endOfDocument());
    applyReplacement(TextRange{from, to}.nsRange(), "");
    insertToken(std::move(token), index);
}

std::string SearchTextField::debugDetails() const {
    std::string details = TextField::debugDetails();
    for (const auto& token : tokens_) {
        details += " token=\"" + token.text + "\"";
    }
    return details;
}

} // namespace ui
