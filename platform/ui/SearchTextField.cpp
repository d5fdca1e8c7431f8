#include "ui/SearchTextField.h"

#include <algorithm>

namespace ui {

void SearchTextField::insertToken(SearchToken token, std::size_t index) {
    tokens_.insert(tokens_.begin() + static_cast<std::ptrdiff_t>(std::min(index, tokens_.size())), std::move(token));
}

void SearchTextField::removeToken(std::size_t index) {
    if (index < tokens_.size()) {
        tokens_.erase(tokens_.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

TextRange SearchTextField::textualRange() const {
    return {beginningOfDocument(), endOfDocument()};
}

void SearchTextField::replaceTextualPortion(const TextRange& range, SearchToken token, std::size_t index) {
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
