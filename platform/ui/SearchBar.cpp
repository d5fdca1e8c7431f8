/*
 * Builds a search field with bookmark and cancel buttons and turns their control events into
 * delegate calls. The actions need a weak pointer to the bar, which does not exist while the
 * constructor runs, so the constructor only prepares the parts and installField joins them later.
 * Each action then locks that pointer and ends in notify, which calls the controlling delegate
 * before the plain one. The two shows flags decide both what is visible and whether a tap is
 * reported, and layoutSubviews gives the field the width that the cancel button leaves.
 */
#include "ui/SearchBar.h"

namespace ui {

std::shared_ptr<SearchBar> SearchBar::create() {
    auto bar = std::make_shared<SearchBar>();
    bar->installField();
    return bar;
}

namespace {

constexpr double fieldHeight = 36;
constexpr double barMargin = 8;

} // namespace

SearchBar::SearchBar()
    : Subclass(Rect(0, 0, 0, 56)), searchTextField_(SearchTextField::create()),
      bookmarkButton_(Button::create(ButtonType::system)), cancelButton_(Button::create(ButtonType::system)) {
    searchTextField_->setPlaceholder("Search");
    searchTextField_->setRightViewMode(TextFieldViewMode::never);
    bookmarkButton_->setFrame(Rect(0, 0, 32, fieldHeight));
    bookmarkButton_->setTintColor(Color::secondaryLabel());
    bookmarkButton_->setAccessibilityLabel("Bookmarks");
    cancelButton_->setTitle("Cancel", ControlState::normal);
    cancelButton_->titleLabel()->setFont(Font::systemFont(17));
    cancelButton_->setHidden(true);
}

const std::shared_ptr<SearchTextField>& SearchBar::searchTextField() {
    installField();
    return searchTextField_;
}

void SearchBar::installField() {
    // The superview check makes repeated calls harmless, so no action is added twice. The expired
    // check holds during construction, before a shared pointer owns the bar, when shared_from_this
    // below would throw. A bar made without create is completed by the first searchTextField or
    // layoutSubviews call.
    if (searchTextField_->superview() || weak_from_this().expired()) {
        return;
    }
    addSubview(searchTextField_);
    addSubview(cancelButton_);
    searchTextField_->setRightView(bookmarkButton_);
    // The bar owns the field and both buttons, so an action holding a strong pointer back to it
    // would form a cycle and keep the bar alive for good.
    std::weak_ptr<SearchBar> weak = std::static_pointer_cast<SearchBar>(shared_from_this());
    cancelButton_->addAction(Action("cancel",
                                    [weak] {
                                        if (auto bar = weak.lock()) {
                                            bar->tapCancelButton();
                                        }
                                    }),
                             ControlEvents::touchUpInside);
    bookmarkButton_->addAction(Action("bookmark",
                                      [weak] {
                                          if (auto bar = weak.lock()) {
                                              bar->tapBookmarkButton();
                                          }
                                      }),
                               ControlEvents::touchUpInside);
    // Makes an action body for delegate calls that take only the bar. The text change is written
    // out above its use of notify because it also passes the text.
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
    // An empty field gives none, which lets callers test the result itself for a running search,
    // as SearchController::showsResults does.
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

void SearchBar::setShowsBookmarkButton(bool shows) {
    showsBookmarkButton_ = shows;
    searchTextField_->setRightViewMode(shows ? TextFieldViewMode::always : TextFieldViewMode::never);
}

void SearchBar::setBookmarkImage(std::shared_ptr<Image> image) {
    bookmarkImage_ = std::move(image);
    bookmarkButton_->setImage(bookmarkImage_, ControlState::normal);
}

void SearchBar::setShowsCancelButton(bool shows) {
    showsCancelButton_ = shows;
    cancelButton_->setHidden(!shows);
    setNeedsLayout();
}

void SearchBar::notify(const std::function<void(SearchBarDelegate&)>& event) {
    // Both are taken first: the controller's answer may change who the delegate is.
    auto controlling = controllingDelegate();
    // Locking both delegates also keeps them alive until the calls are over. One object in both
    // roles is called once, through the first branch.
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
    // The row is laid out from its right edge inwards. In a bar 320 by 56 at the origin with a
    // cancel button 54 wide, end starts at 312, the button stands at 258, and end drops to 250.
    // The field then gets x 8, y 10, width 242 and height 36.
    double end = b.maxX() - barMargin;
    if (showsCancelButton_) {
        cancelButton_->sizeToFit();
        Size size = cancelButton_->frame().size;
        cancelButton_->setFrame(
            Rect(end - size.width, b.minY() + (b.height() - size.height) / 2, size.width, size.height));
        end -= size.width + barMargin;
    }
    double height = std::min(fieldHeight, b.height());
    // The max keeps the width at zero when the bar is too narrow for the margins and the button.
    searchTextField_->setFrame(Rect(b.minX() + barMargin, b.minY() + (b.height() - height) / 2,
                                    std::max(0.0, end - b.minX() - barMargin), height));
}

} // namespace ui
