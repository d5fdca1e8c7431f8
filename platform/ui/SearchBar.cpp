#include "ui/SearchBar.h"

namespace ui {

std::shared_ptr<SearchBar> SearchBar::create() {
    auto bar = std::make_shared<SearchBar>();
    bar->installField();
    return bar;
}

SearchBar::SearchBar() : Subclass(Rect(0, 0, 0, 56)), searchTextField_(SearchTextField::create()) {
    searchTextField_->setPlaceholder("Search");
    searchTextField_->setBorderStyle(TextFieldBorderStyle::roundedRect);
}

const std::shared_ptr<SearchTextField>& SearchBar::searchTextField() {
    installField();
    return searchTextField_;
}

void SearchBar::installField() {
    if (searchTextField_->superview() || weak_from_this().expired()) {
        return;
    }
    addSubview(searchTextField_);
    std::weak_ptr<SearchBar> weak = std::static_pointer_cast<SearchBar>(shared_from_this());
    auto forward = [weak](void (SearchBarDelegate::*call)(SearchBar&)) {
        return [weak, call] {
            if (auto bar = weak.lock()) {
                bar->notify([&](SearchBarDelegate& d) { (d.*call)(*bar); });
            }
        };
    };
    searchTextField_->addAction(Action("searchBarTextDidChange",
                                       [weak] {
                                           if (auto bar = weak.lock()) {
                                               bar->notify([&](SearchBarDelegate& d) {
                                                   d.searchBarTextDidChange(*bar, bar->text().value_or(""));
                                               });
                                           }
                                       }),
                                ControlEvents::editingChanged);
    searchTextField_->addAction(
        Action("searchBarTextDidBeginEditing", forward(&SearchBarDelegate::searchBarTextDidBeginEditing)),
        ControlEvents::editingDidBegin);
    searchTextField_->addAction(
        Action("searchBarTextDidEndEditing", forward(&SearchBarDelegate::searchBarTextDidEndEditing)),
        ControlEvents::editingDidEnd);
}

std::optional<std::string> SearchBar::text() const {
    const auto& text = searchTextField_->text();
    return text.empty() ? std::nullopt : std::optional(text);
}

void SearchBar::setText(std::optional<std::string> text) {
    searchTextField_->setText(text.value_or(""));
}

void SearchBar::setBarTintColor(std::optional<Color> color) {
    barTintColor_ = color;
    setBackgroundColor(std::move(color));
}

void SearchBar::notify(const std::function<void(SearchBarDelegate&)>& event) {
    // Both are taken first: the controller's answer may change who the delegate is.
    auto controlling = controllingDelegate();
    auto d = delegate();
    if (controlling) {
        event(*controlling);
    }
    if (d && d != controlling) {
        event(*d);
    }
}

void SearchBar::tapBookmarkButton() {
    if (showsBookmarkButton_) {
        notify([&](SearchBarDelegate& d) { d.searchBarBookmarkButtonClicked(*this); });
    }
}

void SearchBar::tapCancelButton() {
    if (showsCancelButton_) {
        notify([&](SearchBarDelegate& d) { d.searchBarCancelButtonClicked(*this); });
    }
}

void SearchBar::tapSearchButton() {
    notify([&](SearchBarDelegate& d) { d.searchBarSearchButtonClicked(*this); });
}

void SearchBar::layoutSubviews() {
    installField();
    View::layoutSubviews();
    Rect b = bounds();
    double trailing = (showsBookmarkButton_ ? 32 : 0) + (showsCancelButton_ ? 70 : 0);
    searchTextField_->setFrame(Rect(8, 10, std::max(0.0, b.width() - 16 - trailing), std::max(0.0, b.height() - 20)));
}

} // namespace ui
