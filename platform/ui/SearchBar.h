#pragma once

#include "ui/Button.h"
#include "ui/Color.h"
#include "ui/SearchTextField.h"
#include "ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class SearchBar;

// Every call is optional.
class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual void searchBarTextDidBeginEditing(SearchBar& searchBar) { (void)searchBar; }
    virtual void searchBarTextDidEndEditing(SearchBar& searchBar) { (void)searchBar; }
    virtual void searchBarTextDidChange(SearchBar& searchBar, const std::string& text) { (void)searchBar, (void)text; }
    virtual void searchBarSearchButtonClicked(SearchBar& searchBar) { (void)searchBar; }
    virtual void searchBarCancelButtonClicked(SearchBar& searchBar) { (void)searchBar; }
    virtual void searchBarBookmarkButtonClicked(SearchBar& searchBar) { (void)searchBar; }
};

// A search field with optional bookmark and cancel buttons. The user's typing in its field reaches the delegate as
// text changes; a touch on a shown button, or its tap helper, does what the button does, and the keyboard's search
// key has a helper too. The search controller that owns a bar hears of every event first, so the delegate stays free
// for the screen.
class SearchBar : public fnd::Subclass<SearchBar, View> {
public:
    static void describe(fnd::ClassBuilder<SearchBar>& builder) { builder.name("SearchBar"); }
    static std::shared_ptr<SearchBar> create();
    SearchBar();

    // The field is installed once construction is over.
    const std::shared_ptr<SearchTextField>& searchTextField();
    // None when the field is empty.
    std::optional<std::string> text() const;
    void setText(std::optional<std::string> text);
    const std::optional<std::string>& placeholder() const { return searchTextField_->placeholder(); }
    void setPlaceholder(std::optional<std::string> placeholder) {
        searchTextField_->setPlaceholder(std::move(placeholder));
    }

    std::shared_ptr<SearchBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<SearchBarDelegate>& delegate) { delegate_ = delegate; }
    // Set by the owning search controller only.
    std::shared_ptr<SearchBarDelegate> controllingDelegate() const { return controllingDelegate_.lock(); }
    void setControllingDelegate(const std::shared_ptr<SearchBarDelegate>& delegate) { controllingDelegate_ = delegate; }

    // The bookmark button stands at the end of the field, in the clear button's place while that one shows.
    bool showsBookmarkButton() const { return showsBookmarkButton_; }
    void setShowsBookmarkButton(bool shows);
    const std::shared_ptr<Image>& bookmarkImage() const { return bookmarkImage_; }
    void setBookmarkImage(std::shared_ptr<Image> image);
    // Fills the bar behind its field; none fills nothing.
    const std::optional<Color>& barTintColor() const { return barTintColor_; }
    void setBarTintColor(std::optional<Color> color);
    // The cancel button stands after the field.
    bool showsCancelButton() const { return showsCancelButton_; }
    void setShowsCancelButton(bool shows);
    const std::shared_ptr<Button>& bookmarkButton() const { return bookmarkButton_; }
    const std::shared_ptr<Button>& cancelButton() const { return cancelButton_; }

    // Nothing happens for a button that is not shown.
    void tapBookmarkButton();
    void tapCancelButton();
    void tapSearchButton();

    Size intrinsicContentSize() const override { return {noIntrinsicMetric, 56}; }
    void layoutSubviews() override;

private:
    void installField();
    // The controlling delegate, then the delegate.
    void notify(const std::function<void(SearchBarDelegate&)>& event);

    std::shared_ptr<SearchTextField> searchTextField_;
    std::weak_ptr<SearchBarDelegate> delegate_;
    std::weak_ptr<SearchBarDelegate> controllingDelegate_;
    bool showsBookmarkButton_ = false;
    bool showsCancelButton_ = false;
    std::shared_ptr<Image> bookmarkImage_;
    std::shared_ptr<Button> bookmarkButton_;
    std::shared_ptr<Button> cancelButton_;
    std::optional<Color> barTintColor_;
};

} // namespace ui
