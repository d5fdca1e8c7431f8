/*
 * Shows the top navigation item's title, buttons and search bar, plus a back button named after
 * the item below it. setItems stores the two items and asks for layout; layoutSubviews then reads
 * everything afresh from them, so a changed item needs only another layout pass. restyle settles
 * the background colour, while draw adds the background image and the line at the bottom. The
 * items are held as plain pointers, so whoever sets them must keep them alive while they are on
 * the bar.
 */
#include "ui/NavigationBar.h"

#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/GraphicsContext.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/SearchController.h"
#include "ui/TextMeasurement.h"

#include <algorithm>

namespace ui {

namespace {

// Runs in each layout pass, so it sets only what differs; a setter that asks for layout or
// redrawing would otherwise start another round each time. The font and colour in the attributes
// win over the defaults.
void styleTitle(Label& label, const std::optional<std::string>& text, const TextAttributes& attributes,
                const Font& defaultFont) {
    if (label.text() != text) {
        label.setText(text);
    }
    auto font = attributes.font.value_or(defaultFont);
    if (!(label.font() == font)) {
        label.setFont(font);
    }
    auto color = attributes.foregroundColor.value_or(Color::label());
    if (!(label.textColor() == color)) {
        label.setTextColor(color);
    }
}

} // namespace

constexpr double barEdgeMargin = 16;
constexpr double barItemSpacing = 8;
constexpr double backButtonMargin = 8;
// At this factor the default 34 point title goes down to 23.8 points before it is cut.
constexpr double largeTitleMinimumScale = 0.7;

NavigationBar::NavigationBar()
    : titleLabel_(Label::create()), largeTitleLabel_(Label::create()), backButton_(Button::create(ButtonType::system)) {
    titleLabel_->setTextAlignment(TextAlignment::center);
    // A screen's title is the definition's own text: on a small phone a long one shrinks before it is cut.
    largeTitleLabel_->setAdjustsFontSizeToFitWidth(true);
    largeTitleLabel_->setMinimumScaleFactor(largeTitleMinimumScale);
    backButton_->setImage(
        Image::systemNamed("chevron.left", SymbolConfiguration::withPointSize(17, FontWeight::semibold)),
        ControlState::normal);
    // The equal and opposite insets move the title 6 away from the chevron without changing its
    // width. The content inset on the next line widens the button by the same 6, so that the moved
    // title stays inside.
    backButton_->setTitleEdgeInsets({0, 6, 0, -6});
    backButton_->setContentEdgeInsets({0, 0, 0, 6});
    backButton_->setAccessibilityIdentifier("BackButton");
    // Sets the background before the first layout pass comes.
    restyle();
}

// Picks the back item's bar button title first, then its back button title, then its own title.
// The first one present decides even if it is empty, and an empty one turns into "Back". Gives
// nothing when there is no back button.
std::optional<std::string> NavigationBar::displayedBackTitle() const {
    if (!showsBackButton()) {
        return std::nullopt;
    }
    std::optional<std::string> title;
    if (const auto& item = backItem_->backBarButtonItem(); item && item->title()) {
        title = item->title();
    } else if (backItem_->backButtonTitle()) {
        title = backItem_->backButtonTitle();
    } else {
        title = backItem_->title();
    }
    if (!title || title->empty()) {
        return "Back";
    }
    // What is left of the bar beside a centred title, less the chevron.
    auto measure = [](const std::string& text, const Font& font) {
        TextAttributes attributes;
        attributes.font = font;
        return measureText(AttributedString(text, attributes)).size.width;
    };
    // A large title sits below the button row and takes no room beside the back button, so it
    // counts as 0.
    double titleWidth = displayedTitle() && !showsLargeTitle() ? measure(*displayedTitle(), titleLabel_->font()) : 0;
    // For a bar 375 wide and a title of 100 this leaves 137.5 - 8 - 26 - 8 = 95.5; a longer back
    // title is replaced by "Back" as a whole, not cut. A bar that has no width yet leaves negative
    // room and gives "Back" too.
    double room = (bounds().width() - titleWidth) / 2 - backButtonMargin - 26 - barItemSpacing;
    // Measured in the same font that layoutSubviews sets on the button; the two must change
    // together.
    return measure(*title, Font::systemFont(17)) <= room ? *title : std::string("Back");
}

bool NavigationBar::showsLeftItems() const {
    return topItem_ != nullptr && !topItem_->leftBarButtonItems().empty();
}

// Relies on items and views running in parallel. The result is null for an item that is not on the
// bar, and also for one that is there without a view.
std::shared_ptr<View> NavigationBar::viewForItem(const std::shared_ptr<BarButtonItem>& item) const {
    for (const ShownItems* shown : {&left_, &right_}) {
        auto it = std::find(shown->items.begin(), shown->items.end(), item);
        if (it != shown->items.end()) {
            return shown->views[std::size_t(it - shown->items.begin())];
        }
    }
    return nullptr;
}

void NavigationBar::showItems(ShownItems& shown, const std::vector<std::shared_ptr<BarButtonItem>>& items) {
    // With the same items the views stay in place, so a button is not replaced under the user's
    // finger by a layout pass. Buttons are only configured again, to follow changes in their item;
    // custom views are left as their owner set them.
    if (shown.items == items) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (auto button = std::dynamic_pointer_cast<Button>(shown.views[i]); button && !items[i]->customView()) {
                configureBarButton(*button, *items[i], traitCollection());
            }
        }
        return;
    }
    for (const auto& view : shown.views) {
        if (view) {
            view->removeFromSuperview();
        }
    }
    shown.items = items;
    // Null entries are dropped before the views are made, since the loop below passes each item on
    // and placeItems reads its width.
    std::erase(shown.items, nullptr);
    shown.views.clear();
    for (const auto& item : shown.items) {
        auto view = makeBarButtonView(item, traitCollection());
        if (view) {
            addSubview(view);
        }
        // A missing view is stored as well, to keep both vectors in step.
        shown.views.push_back(view);
    }
}

// Lays the items out from one edge towards the middle: with direction 1, x is the left edge of the
// next item, with -1 its right edge. Returns the distance covered, including the spacing after the
// last item. Items 40 and 30 wide from 16 land at 16 and 64, and the result is 86. Without items
// it is 0.
double NavigationBar::placeItems(const ShownItems& shown, double from, double direction, const Rect& row) {
    double x = from;
    for (std::size_t i = 0; i < shown.items.size(); ++i) {
        const auto& view = shown.views[i];
        // An item without a view still takes up its own width, as a gap.
        double width = view ? view->frame().width() : shown.items[i]->width();
        if (view) {
            double height = std::min(view->frame().height(), row.height());
            double left = direction > 0 ? x : x - width;
            view->setFrame(Rect(left, row.minY() + (row.height() - height) / 2, width, height));
        }
        x += direction * (width + barItemSpacing);
    }
    return std::abs(x - from);
}

// Titles get their text first, but their frames come late: the centred title needs to know how far
// the items reach on both sides, and the left items in turn start after the back button.
void NavigationBar::layoutSubviews() {
    View::layoutSubviews();
    // The top item may have changed its appearance since it came on the bar.
    restyle();
    // Added here: a view cannot take subviews while it is being made.
    if (!titleLabel_->superview()) {
        addSubview(titleLabel_);
        addSubview(largeTitleLabel_);
        addSubview(backButton_);
        // The bar owns the button and the button its action, so a strong reference here would keep
        // the bar alive for good.
        std::weak_ptr<View> weak = weak_from_this();
        backButton_->addAction(Action("back",
                                      [weak] {
                                          auto self = std::static_pointer_cast<NavigationBar>(weak.lock());
                                          if (self && self->backAction_) {
                                              self->backAction_();
                                          }
                                      }),
                               ControlEvents::touchUpInside);
    }
    // The appearance's text attributes win over the bar's own.
    auto appearance = effectiveAppearance();
    // The title goes to exactly one of the two labels; the other gets no text.
    bool large = showsLargeTitle();
    auto title = displayedTitle();
    styleTitle(*titleLabel_, large ? std::nullopt : title,
               titleTextAttributes_.merged(appearance.titleTextAttributes()), Font::boldSystemFont(17));
    styleTitle(*largeTitleLabel_, large ? title : std::nullopt,
               largeTitleTextAttributes_.merged(appearance.largeTitleTextAttributes()), Font::boldSystemFont(34));
    auto b = bounds();
    // The buttons and the small title use only the top strip. Whatever height is left below it
    // belongs to the large title and the search bar.
    Rect row(b.minX(), b.minY(), b.width(), std::min(b.height(), defaultHeight));
    auto search = searchBar();
    bool searchOnly = showsSearchOnly();
    placeSearchBar(search, searchOnly);

    bool leftItems = showsLeftItems();
    // Left items take the back button's place unless the top item says they supplement it.
    // leftItems is true only with a top item, so the pointer can be followed.
    bool back = showsBackButton() && (!leftItems || topItem_->leftItemsSupplementBackButton());
    showItems(left_, leftItems ? topItem_->leftBarButtonItems() : std::vector<std::shared_ptr<BarButtonItem>>{});
    showItems(right_, topItem_ ? topItem_->rightBarButtonItems() : std::vector<std::shared_ptr<BarButtonItem>>{});
    double leftEdge = row.minX() + barEdgeMargin;
    if (back) {
        // Set anew in each pass because the title that fits depends on the bar's width. The title
        // and font must be in place before sizeToFit measures them.
        backButton_->setTitle(displayedBackTitle(), ControlState::normal);
        backButton_->titleLabel()->setFont(Font::systemFont(17));
        backButton_->sizeToFit();
        Size size = backButton_->frame().size;
        backButton_->setFrame(Rect(row.minX() + backButtonMargin, row.minY() + (row.height() - size.height) / 2,
                                   size.width, size.height));
        leftEdge = backButton_->frame().maxX() + barItemSpacing;
    }
    // placeItems counts from leftEdge, so the stretch before it is added to get the reach from the
    // bar's own edge. A single item 40 wide without a back button gives 48 + 16 = 64.
    double leftReach = placeItems(left_, leftEdge, 1, row) + (leftEdge - row.minX());
    double rightReach = placeItems(right_, row.maxX() - barEdgeMargin, -1, row) + barEdgeMargin;
    // The title stays centred in the bar, between the items.
    double side = std::max({leftReach, rightReach, barEdgeMargin});
    // The larger reach is kept free on both sides, which is what keeps the title centred: with 64
    // on the left and 16 on the right, a bar 375 wide gives the title 247 starting at 64. When the
    // items meet, the width stops at 0.
    titleLabel_->setFrame(Rect(row.minX() + side, row.minY(), std::max(0.0, row.width() - 2 * side), row.height()));
    // Fills what lies between the button row and the search bar, down to a height of 0 when the
    // bar is only a standard row high.
    largeTitleLabel_->setFrame(Rect(b.minX() + barEdgeMargin, b.minY() + defaultHeight,
                                    std::max(0.0, b.width() - 2 * barEdgeMargin),
                                    std::max(0.0, b.height() - defaultHeight - (search ? searchBarHeight : 0))));
    // An active search that hides the bar leaves only its search bar.
    for (const auto& view : {titleLabel_, largeTitleLabel_}) {
        view->setHidden(searchOnly);
    }
    // The flags are written in each pass in both directions, so everything comes back once the
    // search ends.
    backButton_->setHidden(!back || searchOnly);
    for (const ShownItems* shown : {&left_, &right_}) {
        for (const auto& view : shown->views) {
            if (view) {
                view->setHidden(searchOnly);
            }
        }
    }
}

// Swaps the search bar when the top item brings another one or none, then places the current one.
void NavigationBar::placeSearchBar(const std::shared_ptr<SearchBar>& search, bool searchOnly) {
    if (shownSearchBar_ != search) {
        // The old search bar is removed only if it still sits here; another view may have taken it
        // in the meantime, and then it must stay there.
        if (shownSearchBar_ && shownSearchBar_->superview().get() == this) {
            // Its field stops taking the keyboard's typing once it is off the screen.
            shownSearchBar_->endEditing(true);
            shownSearchBar_->removeFromSuperview();
        }
        shownSearchBar_ = search;
        if (search) {
            addSubview(search);
        }
    }
    if (!search) {
        return;
    }
    // Its field lines up with the title's margin.
    auto b = bounds();
    // 16 - 8 = 8 on each side, so a bar 375 wide gives a search bar of 359. It sits at the bottom
    // of the bar, or at the top when it is the only thing shown.
    double inset = barEdgeMargin - backButtonMargin;
    search->setFrame(Rect(b.minX() + inset, searchOnly ? b.minY() : b.maxY() - searchBarHeight,
                          std::max(0.0, b.width() - 2 * inset), searchBarHeight));
}

std::shared_ptr<SearchBar> NavigationBar::searchBar() const {
    const auto* search = topItem_ ? topItem_->searchController().get() : nullptr;
    return search ? search->searchBar() : nullptr;
}

// Both the layout and intrinsicContentSize ask this, so the bar's height shrinks in the same cases
// in which its other parts are hidden.
bool NavigationBar::showsSearchOnly() const {
    const auto* search = topItem_ ? topItem_->searchController().get() : nullptr;
    return search && search->isActive() && search->hidesNavigationBarDuringPresentation();
}

void NavigationBar::draw(GraphicsContext& context, const Rect& rect) {
    (void)rect;
    Rect b = bounds();
    auto appearance = effectiveAppearance();
    // Drawn first, so that the line at the bottom stays on top of it. A transparent appearance
    // still shows this image but leaves out the line.
    if (auto image = shownBackgroundImage(appearance)) {
        context.drawImage(*image, b);
    }
    if (appearance.background() == NavigationBarAppearance::Background::transparent) {
        return;
    }
    // The hairline below the bar.
    Rect hairline(b.minX(), b.maxY() - 0.5, b.width(), 0.5);
    // A shadow image replaces the coloured line and is drawn into the same strip, half a point
    // high.
    if (shadowImage_) {
        context.drawImage(*shadowImage_, hairline);
        return;
    }
    // Saved and restored so that the fill colour does not carry over into later drawing.
    context.saveGState();
    context.setFillColor(appearance.shadowColor().value_or(Color::separator()));
    context.fill(hairline);
    context.restoreGState();
}

void NavigationBar::setBackgroundImage(std::shared_ptr<Image> image) {
    backgroundImage_ = std::move(image);
    restyle();
    // Asked for explicitly, as restyle redraws only when the colour changes, and one image may
    // replace another.
    setNeedsDisplay();
}

void NavigationBar::setShadowImage(std::shared_ptr<Image> image) {
    shadowImage_ = std::move(image);
    setNeedsDisplay();
}

void NavigationBar::setBarTintColor(std::optional<Color> color) {
    barTintColor_ = std::move(color);
    restyle();
}

void NavigationBar::setPrefersLargeTitles(bool prefers) {
    prefersLargeTitles_ = prefers;
    // Large titles change the height the bar asks for, so its surroundings have to measure it
    // again before the new layout fits.
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void NavigationBar::setStandardAppearance(NavigationBarAppearance appearance) {
    standardAppearance_ = std::move(appearance);
    restyle();
}

void NavigationBar::setScrollEdgeAppearance(std::optional<NavigationBarAppearance> appearance) {
    scrollEdgeAppearance_ = std::move(appearance);
    restyle();
}

// Either pointer may be null: no top item leaves the bar without title and items, no back item
// leaves it without a back button. The top item gets a weak reference to the bar, so it does not
// keep the bar alive.
void NavigationBar::setItems(NavigationItem* top, NavigationItem* back) {
    topItem_ = top;
    backItem_ = back;
    if (top != nullptr) {
        top->setShowingBar(weak_from_this());
    }
    invalidateIntrinsicContentSize();
    restyle();
    setNeedsLayout();
}

void NavigationBar::pushItem(NavigationItem& item, bool animated) {
    (void)animated;
    items_.push_back(&item);
    // The item pushed before becomes the back item: after pushing A and then B, B is on top and
    // the back button leads to A. The first one pushed has none.
    setItems(&item, items_.size() > 1 ? items_[items_.size() - 2] : nullptr);
}

bool NavigationBar::showsBackButton() const {
    return backItem_ != nullptr && topItem_ != nullptr && !topItem_->hidesBackButton();
}

std::optional<std::string> NavigationBar::displayedTitle() const {
    return topItem_ ? topItem_->title() : std::nullopt;
}

bool NavigationBar::showsLargeTitle() const {
    if (!prefersLargeTitles_ || topItem_ == nullptr) {
        return false;
    }
    // Every mode but never counts as large once the bar prefers large titles.
    return topItem_->largeTitleDisplayMode() != NavigationItem::LargeTitleDisplayMode::never;
}

// The top item's appearance replaces the bar's as a whole; fields it leaves unset are not filled
// in from the bar's.
NavigationBarAppearance NavigationBar::effectiveAppearance() const {
    if (topItem_ != nullptr && topItem_->standardAppearance()) {
        return *topItem_->standardAppearance();
    }
    return standardAppearance_;
}

// Must match what layoutSubviews places: the search bar alone, or the title area with the search
// bar's height added below. The width is left to the constraints.
Size NavigationBar::intrinsicContentSize() const {
    if (showsSearchOnly()) {
        return {noIntrinsicMetric, searchBarHeight};
    }
    double height = showsLargeTitle() ? largeTitleHeight : defaultHeight;
    return {noIntrinsicMetric, searchBar() ? height + searchBarHeight : height};
}

Size NavigationBar::sizeThatFits(Size size) const {
    // Takes the offered width as it is and ignores the offered height.
    return {size.width, intrinsicContentSize().height};
}

// Each later step overrides the earlier ones: the appearance's style, the bar tint, then the
// appearance's own colour. An opaque style with a red tint and a blue appearance colour ends up
// blue, and a transparent style with a tint shows the tint. A background image clears the colour
// altogether.
void NavigationBar::restyle() {
    // The appearance's colour wins over the bar tint; a transparent appearance shows nothing.
    auto appearance = effectiveAppearance();
    std::optional<Color> background;
    switch (appearance.background()) {
    case NavigationBarAppearance::Background::transparent:
        break;
    case NavigationBarAppearance::Background::opaque:
        background = Color::systemBackground();
        break;
    case NavigationBarAppearance::Background::default_:
        background = Color::secondarySystemBackground();
        break;
    }
    if (barTintColor_) {
        background = barTintColor_;
    }
    if (appearance.backgroundColor()) {
        background = appearance.backgroundColor();
    }
    if (shownBackgroundImage(appearance)) {
        background.reset();
    }
    // Layout calls this every time, so an unchanged colour must not ask for another redraw.
    if (backgroundColor() != background) {
        setBackgroundColor(background);
        setNeedsDisplay();
    }
}

// The appearance's image wins over the bar's own. restyle and draw both ask here, so the colour is
// dropped exactly when an image is drawn.
std::shared_ptr<Image> NavigationBar::shownBackgroundImage(const NavigationBarAppearance& appearance) const {
    return appearance.backgroundImage() ? appearance.backgroundImage() : backgroundImage_;
}

std::string NavigationBar::debugDetails() const {
    auto title = displayedTitle();
    return title ? "title=" + *title : std::string();
}

} // namespace ui
