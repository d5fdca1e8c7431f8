/*
 * Shows a PDF under a search bar and a row of action buttons, with a thumbnail strip, text search
 * and freehand drawing. Setting a URL loads the document into pdfView_, and the document then
 * reports unlocking, failure and search matches back to the page. Drawing mode swaps the icon
 * buttons for clear, apply and exit and lays a drawing view over the document; applying turns the
 * strokes into an ink annotation on the current page. The state of the buttons is derived from
 * which views are hidden and whether drawing is active, so it is refreshed after those change. The
 * page must be made through create(), because its set-up needs an owning shared pointer.
 */
#include "Pollaris/Common/Screens/PLQPDFViewerStepView.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "pdf/Annotation.h"
#include "pdf/Page.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/KeyboardNotifications.h"
#include "ui/LayoutConstraint.h"

#include <algorithm>

namespace pollaris {

namespace {

// Wraps a button so that the stack view can stretch the wrapper while the button keeps its own
// size. The caller must add constraints for the content, whose automatic ones are switched off
// here.
std::shared_ptr<ui::View> pdfViewerContainer(const std::shared_ptr<ui::View>& content) {
    auto container = std::make_shared<ui::View>();
    content->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(content);
    return container;
}

std::shared_ptr<ui::Button> pdfViewerIconButton(const std::string& imageName) {
    auto button = ui::Button::create(ui::ButtonType::custom);
    // A missing image still yields a button, only without a picture. Template rendering makes the
    // picture take the button's tint in place of its own colours.
    if (auto image = ui::Image::named(imageName, PLQAssetsBundle())) {
        button->setImage(image->withRenderingMode(ui::Image::RenderingMode::alwaysTemplate), ui::ControlState::normal);
    }
    return button;
}

// Runs `action` on the page while it lives.
ui::Action pdfViewerPageAction(const std::string& name, const std::weak_ptr<PLQPDFViewerStepView>& weak,
                               void (PLQPDFViewerStepView::*action)()) {
    // The page holds the buttons that hold these actions, so a strong pointer would keep the page
    // alive through its own buttons. Once the page is gone, the action does nothing.
    return ui::Action(name, [weak, action] {
        if (auto page = weak.lock()) {
            ((*page).*action)();
        }
    });
}

} // namespace

// --- Action bar

std::shared_ptr<PLQPDFViewerActionsView> PLQPDFViewerActionsView::create() {
    auto bar = std::make_shared<PLQPDFViewerActionsView>();
    bar->build();
    return bar;
}

// The group that is enabled and disabled together with the document. Clear, apply and exit are not
// part of it, as they depend on the drawing.
std::vector<std::shared_ptr<ui::Button>> PLQPDFViewerActionsView::iconButtons() const {
    return {thumbnailActionButton_, annotationActionButton_, searchActionButton_, shareActionButton_};
}

// Creates seven wrapped buttons in one row. Which of them show is decided by the page, which hides
// and shows the wrappers and so frees or takes up their room.
void PLQPDFViewerActionsView::build() {
    stackView_ = ui::StackView::create();
    stackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    stackView_->setAxis(ui::LayoutAxis::horizontal);
    stackView_->setSpacing(0);
    // The visible wrappers share the width equally. In a bar 400 wide the side margins leave 360,
    // so four icons get 90 each and the three drawing buttons 120 each.
    stackView_->setDistribution(ui::StackView::Distribution::fillEqually);
    stackView_->setLayoutMargins({0, 20, 0, 20});
    stackView_->setLayoutMarginsRelativeArrangement(true);
    addSubview(stackView_);

    std::vector<ui::LayoutConstraintPtr> constraints{
        stackView_->topAnchor().constraintEqualTo(topAnchor()),
        stackView_->leftAnchor().constraintEqualTo(leftAnchor()),
        stackView_->rightAnchor().constraintEqualTo(rightAnchor()),
        stackView_->bottomAnchor().constraintEqualTo(bottomAnchor()),
    };
    // Centres a button in its wrapper at a fixed size, so that it does not stretch when the
    // wrappers grow wider.
    auto centreSquare = [&](const std::shared_ptr<ui::View>& content, const std::shared_ptr<ui::View>& container) {
        constraints.push_back(content->centerXAnchor().constraintEqualTo(container->centerXAnchor()));
        constraints.push_back(content->centerYAnchor().constraintEqualTo(container->centerYAnchor()));
        constraints.push_back(content->widthAnchor().constraintEqualToConstant(iconSize));
        constraints.push_back(content->heightAnchor().constraintEqualToConstant(iconSize));
    };

    // Holds pointers to the members so that the loop can fill in both button and wrapper. The
    // image names below are matched by position, so the two lists must keep the same order and
    // length.
    const std::pair<std::shared_ptr<ui::Button>*, std::shared_ptr<ui::View>*> icons[] = {
        {&thumbnailActionButton_, &thumbnailActionView_},
        {&annotationActionButton_, &annotationActionView_},
        {&searchActionButton_, &searchActionView_},
        {&shareActionButton_, &shareActionView_},
    };
    const char* imageNames[] = {"pdfThumbnail", "annotation", "search", "share"};
    for (std::size_t i = 0; i < std::size(icons); ++i) {
        *icons[i].first = pdfViewerIconButton(imageNames[i]);
        *icons[i].second = pdfViewerContainer(*icons[i].first);
        centreSquare(*icons[i].first, *icons[i].second);
    }

    // These two carry words, so no fixed width is set: it follows from the title and the 6-point
    // side insets. Their height follows the wrapper.
    for (auto [button, container, key] : {std::tuple{&clearAnnotationsButton_, &clearButtonView_, "BUTTON_CLEAR"},
                                          std::tuple{&applyAnnotationsButton_, &applyButtonView_, "BUTTON_APPLY"}}) {
        *button = PLQBorderedButton::create();
        (*button)->setContentEdgeInsets({0, 6, 0, 6});
        (*button)->setTitle(PLQLocalizedString(key), ui::ControlState::normal);
        *container = pdfViewerContainer(*button);
        constraints.push_back((*button)->centerXAnchor().constraintEqualTo((*container)->centerXAnchor()));
        constraints.push_back((*button)->centerYAnchor().constraintEqualTo((*container)->centerYAnchor()));
        constraints.push_back((*button)->heightAnchor().constraintEqualTo((*container)->heightAnchor()));
    }

    exitAnnotationsButton_ = ui::Button::create(ui::ButtonType::system);
    exitAnnotationsButton_->setTitle("X", ui::ControlState::normal);
    exitAnnotationsButton_->titleLabel()->setFont(ui::Font::boldSystemFont(ui::Font::systemFontSize));
    exitAnnotationsButton_->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    exitAnnotationsButton_->setTitleColor(ui::Color::white(), ui::ControlState::normal);
    exitAnnotationsButton_->setBackgroundColor(tintColor().withAlphaComponent(0.5));
    // Half the side of the square as corner radius turns the button into a circle.
    exitAnnotationsButton_->layer()->setCornerRadius(iconSize / 2);
    exitButtonView_ = pdfViewerContainer(exitAnnotationsButton_);
    centreSquare(exitAnnotationsButton_, exitButtonView_);

    // The order here is the order on screen from left to right. The wrappers have to exist by now,
    // as the stack view takes them as they are.
    for (const auto& container : {thumbnailActionView_, annotationActionView_, searchActionView_, shareActionView_,
                                  clearButtonView_, applyButtonView_, exitButtonView_}) {
        stackView_->addArrangedSubview(container);
    }
    ui::LayoutConstraint::activate(constraints);
}

// --- Page

std::shared_ptr<PLQPDFViewerStepView> PLQPDFViewerStepView::create() {
    // build() calls shared_from_this(), which works only once the object is owned, so the set-up
    // can't move into the constructor.
    auto page = std::make_shared<PLQPDFViewerStepView>();
    page->build();
    return page;
}

PLQPDFViewerStepView::~PLQPDFViewerStepView() {
    // The observer is registered only after the search field has been edited once.
    // shared_from_this() is no longer usable in a destructor, so the object is identified by its
    // address.
    if (observesKeyboard_) {
        fnd::NotificationCenter::defaultCenter()->removeObserver(static_cast<const void*>(this));
    }
}

// Stacks the search bar, the action bar, the document row and a keyboard spacer from top to
// bottom. Hidden members take no room, so showing the search bar moves the rest down. Constraints
// are gathered on the way and activated once the views are in place.
void PLQPDFViewerStepView::build() {
    auto self = std::static_pointer_cast<PLQPDFViewerStepView>(shared_from_this());
    std::weak_ptr<PLQPDFViewerStepView> weak = self;

    parentStackView_ = ui::StackView::create();
    parentStackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    parentStackView_->setAxis(ui::LayoutAxis::vertical);
    parentStackView_->setSpacing(10);
    parentStackView_->setDistribution(ui::StackView::Distribution::fill);
    addSubview(parentStackView_);
    std::vector<ui::LayoutConstraintPtr> constraints{
        parentStackView_->topAnchor().constraintEqualTo(topAnchor()),
        parentStackView_->leftAnchor().constraintEqualTo(leftAnchor()),
        parentStackView_->rightAnchor().constraintEqualTo(rightAnchor()),
        parentStackView_->bottomAnchor().constraintEqualTo(bottomAnchor()),
    };

    searchBar_ = ui::SearchBar::create();
    searchBar_->setHidden(true);
    searchBar_->setDelegate(self);
    searchBar_->setBarTintColor(ui::Color::lightGray().withAlphaComponent(0.3));
    constraints.push_back(searchBar_->heightAnchor().constraintEqualToConstant(40));
    parentStackView_->addArrangedSubview(searchBar_);

    pdfActionsView_ = PLQPDFViewerActionsView::create();
    // The page starts outside drawing mode, so the wrappers of the three drawing buttons are
    // hidden and the icons share the bar.
    for (const auto& container :
         {pdfActionsView_->clearButtonView(), pdfActionsView_->applyButtonView(), pdfActionsView_->exitButtonView()}) {
        container->setHidden(true);
    }
    const std::pair<std::shared_ptr<ui::Control>, ui::Action> targets[] = {
        {pdfActionsView_->clearAnnotationsButton(),
         pdfViewerPageAction("clearAnnotations", weak, &PLQPDFViewerStepView::clearAnnotationsAction)},
        {pdfActionsView_->applyAnnotationsButton(),
         pdfViewerPageAction("applyAnnotations", weak, &PLQPDFViewerStepView::applyAnnotationsAction)},
        {pdfActionsView_->exitAnnotationsButton(),
         pdfViewerPageAction("exitAnnotations", weak, &PLQPDFViewerStepView::exitAnnotationsAction)},
        {pdfActionsView_->thumbnailActionButton(),
         pdfViewerPageAction("thumbnail", weak, &PLQPDFViewerStepView::thumbnailAction)},
        {pdfActionsView_->annotationActionButton(),
         pdfViewerPageAction("annotation", weak, &PLQPDFViewerStepView::annotationAction)},
        {pdfActionsView_->searchActionButton(),
         pdfViewerPageAction("search", weak, &PLQPDFViewerStepView::searchAction)},
        {pdfActionsView_->shareActionButton(), pdfViewerPageAction("share", weak, &PLQPDFViewerStepView::shareAction)},
    };
    for (const auto& [control, action] : targets) {
        control->addAction(action, ui::ControlEvents::touchUpInside);
    }
    constraints.push_back(pdfActionsView_->heightAnchor().constraintEqualToConstant(PLQPDFViewerActionsView::iconSize));
    parentStackView_->addArrangedSubview(pdfActionsView_);

    pdfView_ = pdf::View::create();
    pdfView_->setAutoScales(true);
    pdfView_->setDisplayMode(pdf::DisplayMode::singlePageContinuous);
    pdfThumbnailView_ = pdf::ThumbnailView::create();
    pdfThumbnailView_->setThumbnailSize({40, 40});
    pdfThumbnailView_->setLayoutMode(pdf::ThumbnailLayoutMode::vertical);
    // Ties the strip to the document view, so that it shows the same document and its current
    // page.
    pdfThumbnailView_->setPdfView(pdfView_);
    pdfThumbnailView_->setHidden(true);
    constraints.push_back(pdfThumbnailView_->widthAnchor().constraintEqualToConstant(60));
    // The strip has a fixed width of 60, so the document view takes what is left, or the full
    // width while the strip is hidden.
    pdfStackView_ = ui::StackView::create({pdfThumbnailView_, pdfView_});
    pdfStackView_->setAxis(ui::LayoutAxis::horizontal);
    pdfStackView_->setSpacing(10);
    pdfStackView_->setDistribution(ui::StackView::Distribution::fill);
    parentStackView_->addArrangedSubview(pdfStackView_);

    keyboardUnderlapView_ = std::make_shared<ui::View>();
    keyboardUnderlapView_->setHidden(true);
    keyboardUnderlapView_->setBackgroundColor(ui::Color::clear());
    // Kept in a member because keyboardWillShow changes its constant to suit the keyboard.
    keyboardUnderlapHeight_ = keyboardUnderlapView_->heightAnchor().constraintEqualToConstant(0);
    constraints.push_back(keyboardUnderlapHeight_);
    parentStackView_->addArrangedSubview(keyboardUnderlapView_);

    // Added to the page itself and not to the stack, so that it lies over the document area
    // without taking room from it.
    loadErrorLabel_ = ui::Label::create(PLQLocalizedString("PDF_LOAD_FAILED"));
    loadErrorLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    loadErrorLabel_->setTextAlignment(ui::TextAlignment::center);
    loadErrorLabel_->setNumberOfLines(0);
    loadErrorLabel_->setTextColor(ui::Color::secondaryLabel());
    loadErrorLabel_->setHidden(true);
    addSubview(loadErrorLabel_);
    constraints.push_back(loadErrorLabel_->centerYAnchor().constraintEqualTo(pdfStackView_->centerYAnchor()));
    constraints.push_back(loadErrorLabel_->leftAnchor().constraintEqualTo(pdfStackView_->leftAnchor(), 20));
    constraints.push_back(loadErrorLabel_->rightAnchor().constraintEqualTo(pdfStackView_->rightAnchor(), -20));

    ui::LayoutConstraint::activate(constraints);
    // There is no document yet to act on. This and the next call read the bar, the search bar and
    // the strip, so they come after those are made.
    setIconButtonsEnabled(false);
    updateButtonAppearance();
}

// --- Document

void PLQPDFViewerStepView::setPdfURL(std::optional<fnd::URL> url) {
    // Setting the same URL again reloads nothing, so drawings already applied to the shown
    // document stay.
    if (url == pdfURL_) {
        return;
    }
    pdfURL_ = std::move(url);
    // Removed before the new one is loaded, so a failed load leaves an empty view and not the old
    // document under the error text.
    pdfView_->setDocument(nullptr);
    // Drawings applied to the document shown before belong to it, not to the next one.
    annotationsAdded_ = false;
    ++drawingRevision_;
    auto document = pdfURL_ ? pdf::Document::create(*pdfURL_) : nullptr;
    // Only a URL that gives no document is an error. Clearing the URL also leaves the view empty,
    // but without the message.
    showLoadError(pdfURL_ && !document);
    if (!document) {
        setIconButtonsEnabled(false);
        return;
    }
    // Set before the document is shown, so that whatever it reports from then on reaches this
    // page.
    document->setDelegate(std::static_pointer_cast<PLQPDFViewerStepView>(shared_from_this()));
    pdfView_->setDocument(document);
    // A locked document keeps the icon buttons disabled until documentDidUnlock enables them.
    setIconButtonsEnabled(!document->isLocked());
}

void PLQPDFViewerStepView::documentDidUnlock(pdf::Document& document) {
    (void)document;
    setIconButtonsEnabled(true);
}

void PLQPDFViewerStepView::documentDidFail(pdf::Document& document) {
    // A document that has since been replaced may still report a failure. It is told apart by
    // address and must not take down the one now shown.
    if (pdfView_->document().get() != &document) {
        return;
    }
    // Leaving drawing mode asks the document view for its current page, so it is done while the
    // document is still there.
    if (isFreehandDrawingActive_) {
        exitAnnotationsAction();
    }
    // This may release the last reference to `document`, so the parameter is not used after it.
    pdfView_->setDocument(nullptr);
    annotationsAdded_ = false;
    ++drawingRevision_;
    setIconButtonsEnabled(false);
    showLoadError(true);
}

void PLQPDFViewerStepView::showLoadError(bool shown) {
    loadErrorLabel_->setHidden(!shown);
    // The drawing view is added to the page later than the label and would otherwise lie above it.
    bringSubviewToFront(loadErrorLabel_);
}

void PLQPDFViewerStepView::setIconButtonsEnabled(bool enabled) {
    for (const auto& button : pdfActionsView_->iconButtons()) {
        button->setEnabled(enabled);
    }
}

// --- Hidden actions

void PLQPDFViewerStepView::setHideThumbnailButton(bool hide) {
    hideThumbnailButton_ = hide;
    if (hide) {
        pdfActionsView_->thumbnailActionView()->setHidden(true);
        pdfThumbnailView_->setHidden(true);
    }
}

// Also hides the three drawing buttons, which make sense only in the mode this button opens.
void PLQPDFViewerStepView::setHideAnnotationButton(bool hide) {
    hideAnnotationButton_ = hide;
    if (hide) {
        for (const auto& container : {pdfActionsView_->annotationActionView(), pdfActionsView_->clearButtonView(),
                                      pdfActionsView_->applyButtonView(), pdfActionsView_->exitButtonView()}) {
            container->setHidden(true);
        }
    }
}

// Closes the search bar too, because the button that would close it is hidden.
void PLQPDFViewerStepView::setHideSearchButton(bool hide) {
    hideSearchButton_ = hide;
    if (hide) {
        pdfActionsView_->searchActionView()->setHidden(true);
        searchBar_->setHidden(true);
    }
}

void PLQPDFViewerStepView::setHideShareButton(bool hide) {
    hideShareButton_ = hide;
    pdfActionsView_->shareActionView()->setHidden(hide);
}

// --- Appearance

void PLQPDFViewerStepView::updateButtonAppearance() {
    const auto& bar = *pdfActionsView_;
    bar.thumbnailActionButton()->setAlpha(pdfThumbnailView_->isHidden() ? 0.5 : 1.0);
    bar.annotationActionButton()->setAlpha(isFreehandDrawingActive_ ? 1.0 : 0.5);
    bar.searchActionButton()->setAlpha(searchBar_->isHidden() ? 0.5 : 1.0);
    bar.shareActionButton()->setAlpha(0.5);

    bar.thumbnailActionButton()->setAccessibilityLabel(PLQLocalizedString(
        pdfThumbnailView_->isHidden() ? "AX_BUTTON_SHOW_PDF_THUMBNAIL" : "AX_BUTTON_HIDE_PDF_THUMBNAIL"));
    bar.annotationActionButton()->setAccessibilityLabel(PLQLocalizedString("AX_BUTTON_ANNOTATE"));
    bar.searchActionButton()->setAccessibilityLabel(
        PLQLocalizedString(searchBar_->isHidden() ? "AX_BUTTON_SHOW_SEARCH" : "AX_BUTTON_HIDE_SEARCH"));
    bar.shareActionButton()->setAccessibilityLabel(PLQLocalizedString("AX_BUTTON_SHARE"));
}

// Clearing and applying need at least one stroke. Outside drawing mode there is no drawing view,
// and both are disabled.
void PLQPDFViewerStepView::updateAnnotationButtons() {
    bool enabled = freehandDrawingView_ && freehandDrawingView_->freehandDrawingExists();
    pdfActionsView_->clearAnnotationsButton()->setEnabled(enabled);
    pdfActionsView_->applyAnnotationsButton()->setEnabled(enabled);
}

// The block captures its arguments by reference, so it has to run before this returns. Callers
// rely on that as well: they refresh the button appearance from isHidden() right afterwards.
void PLQPDFViewerStepView::setViewsHidden(const std::vector<std::shared_ptr<ui::View>>& views, bool hidden) {
    ui::View::animate(hidingDuration, [&] {
        for (const auto& view : views) {
            view->setHidden(hidden);
        }
    });
}

void PLQPDFViewerStepView::switchDisplayMode(pdf::DisplayMode mode) {
    // The fitting scale needs the view's size as it is now.
    layoutIfNeeded();
    // Remembered because changing the scale and the mode can move the view to another place. The
    // page is gone back to at the end.
    auto page = pdfView_->currentPage();
    pdfView_->setScaleFactor(pdfView_->minScaleFactor());
    pdfView_->setDisplayMode(mode);
    // Asked for only after the mode is set, as the fitting scale depends on how the pages are laid
    // out.
    pdfView_->setScaleFactor(pdfView_->scaleFactorForSizeToFit());
    if (page) {
        pdfView_->go(page);
    }
}

// --- Thumbnails and search

void PLQPDFViewerStepView::thumbnailAction() {
    setViewsHidden({pdfThumbnailView_}, !pdfThumbnailView_->isHidden());
    updateButtonAppearance();
    pdfView_->setAutoScales(true);
}

void PLQPDFViewerStepView::searchAction() {
    ui::View::animate(hidingDuration, [&] {
        // The field gives up the keyboard before the bar is hidden, so that no keyboard is left
        // for a field nobody can see.
        if (!searchBar_->isHidden()) {
            dismissSearchKeyboard();
        }
        searchBar_->setHidden(!searchBar_->isHidden());
    });
    updateButtonAppearance();
}

void PLQPDFViewerStepView::dismissSearchKeyboard() {
    searchBar_->searchTextField()->resignFirstResponder();
    // The spacer goes with the keyboard. It must be hidden again for the next keyboardWillShow to
    // size it, since that call skips a visible spacer.
    keyboardUnderlapView_->setHidden(true);
}

// Called for text changes and for the search button. Empty text cancels a running search, and
// matches come back through didMatchString.
void PLQPDFViewerStepView::find(const std::string& text) {
    auto document = pdfView_->document();
    if (!document) {
        return;
    }
    if (text.empty()) {
        document->cancelFindString();
        return;
    }
    document->beginFindString(text, pdf::FindOptions::caseInsensitive);
}

void PLQPDFViewerStepView::searchBarTextDidChange(ui::SearchBar& searchBar, const std::string& text) {
    (void)searchBar;
    find(text);
}

void PLQPDFViewerStepView::searchBarSearchButtonClicked(ui::SearchBar& searchBar) {
    find(searchBar.text().value_or(""));
    // Closing the keyboard uncovers the part of the document behind it, where a match may be.
    dismissSearchKeyboard();
}

void PLQPDFViewerStepView::didMatchString(pdf::Document& document, const pdf::Selection& selection) {
    (void)document;
    // The selection arrives as const, so the colour is set on a copy. Each match takes the place
    // of the selection before it.
    auto highlighted = selection;
    highlighted.color = ui::Color::yellow();
    pdfView_->setCurrentSelection(std::move(highlighted), true);
}

void PLQPDFViewerStepView::searchBarTextDidBeginEditing(ui::SearchBar& searchBar) {
    (void)searchBar;
    // The flag keeps repeated editing from registering the page again, which would deliver a
    // notification more than once. It also tells the destructor that there is an observer to
    // remove.
    if (!observesKeyboard_) {
        observesKeyboard_ = true;
        fnd::NotificationCenter::defaultCenter()->addObserver(
            std::static_pointer_cast<PLQPDFViewerStepView>(shared_from_this()), &PLQPDFViewerStepView::keyboardWillShow,
            ui::KeyboardNotifications::willShow);
    }
}

void PLQPDFViewerStepView::searchBarTextDidEndEditing(ui::SearchBar& searchBar) {
    (void)searchBar;
    keyboardUnderlapView_->setHidden(true);
}

// Grows the spacer below the document so that the keyboard does not cover its lower part. Nothing
// changes if the spacer is already visible or the notification carries no frame.
void PLQPDFViewerStepView::keyboardWillShow(const fnd::Notification& notification) {
    if (!keyboardUnderlapView_->isHidden()) {
        return;
    }
    const auto* frame = notification.userInfoValue<ui::Rect>(ui::KeyboardNotifications::frameEndUserInfoKey);
    if (!frame) {
        return;
    }
    // A keyboard lower than the allowance needs no room at all.
    keyboardUnderlapHeight_->setConstant(std::max(0.0, frame->size.height - keyboardUnderlapAllowance));
    keyboardUnderlapView_->setHidden(false);
    // Taking the spacer out and adding it again puts it last in the stack, below the document.
    parentStackView_->removeArrangedSubview(keyboardUnderlapView_);
    parentStackView_->addArrangedSubview(keyboardUnderlapView_);
}

// --- Annotation mode

void PLQPDFViewerStepView::annotationAction() {
    // Strokes are applied to the current page, so one page at a time is shown while drawing.
    switchDisplayMode(pdf::DisplayMode::singlePage);
    // An existing drawing view is kept, so entering the mode twice neither stacks a second one on
    // top nor loses strokes.
    if (!isFreehandDrawingActive_ && !freehandDrawingView_) {
        freehandDrawingView_ = PLQFreehandDrawingView::createWithPDFView(pdfView_);
        freehandDrawingView_->setBackgroundColor(ui::Color::clear());
        freehandDrawingView_->setOpaque(false);
        freehandDrawingView_->setDelegate(std::static_pointer_cast<PLQPDFViewerStepView>(shared_from_this()));
        freehandDrawingView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Must come before the constraints are activated: the drawing view and the document view
        // need a common ancestor by then. Being added last, it lies above the document and
        // receives the touches.
        addSubview(freehandDrawingView_);
        ui::LayoutConstraint::activate({
            freehandDrawingView_->topAnchor().constraintEqualTo(pdfView_->topAnchor()),
            freehandDrawingView_->leftAnchor().constraintEqualTo(pdfView_->leftAnchor()),
            freehandDrawingView_->rightAnchor().constraintEqualTo(pdfView_->rightAnchor()),
            freehandDrawingView_->bottomAnchor().constraintEqualTo(pdfView_->bottomAnchor()),
        });
    }
    isFreehandDrawingActive_ = true;
    dismissSearchKeyboard();
    const auto& bar = *pdfActionsView_;
    // Both the buttons and their wrappers are switched, here and in exitAnnotationsAction. The
    // wrappers are what the bar lays out, so hiding the buttons alone would leave gaps.
    for (const auto& button : bar.iconButtons()) {
        button->setHidden(true);
    }
    for (const auto& button : std::initializer_list<std::shared_ptr<ui::View>>{
             bar.clearAnnotationsButton(), bar.applyAnnotationsButton(), bar.exitAnnotationsButton()}) {
        button->setHidden(false);
    }
    // The thumbnail strip and the search bar are closed for drawing and stay closed after leaving
    // the mode.
    setViewsHidden({pdfThumbnailView_, bar.thumbnailActionView(), bar.annotationActionView(), bar.shareActionView(),
                    searchBar_, bar.searchActionView()},
                   true);
    setViewsHidden({bar.clearButtonView(), bar.applyButtonView(), bar.exitButtonView()}, false);
    updateAnnotationButtons();
    updateButtonAppearance();
}

void PLQPDFViewerStepView::applyAnnotationsAction() {
    auto page = pdfView_->currentPage();
    // Without strokes or a current page there is nothing to add, and only the button state is
    // brought up to date.
    if (!freehandDrawingView_ || !freehandDrawingView_->freehandDrawingExists() || !page) {
        updateAnnotationButtons();
        return;
    }
    auto annotation = pdf::Annotation::create(pdfView_->documentView()->bounds(), pdf::AnnotationSubtype::ink);
    annotation->setBorder(pdf::Border{2.0});
    // The strokes are copied into the annotation before clear() below empties the drawing view.
    for (const auto& path : freehandDrawingView_->freehandDrawingPath()) {
        annotation->add(*path);
    }
    page->addAnnotation(annotation);
    // The strokes now belong to the page, so they are removed from the overlay and it is redrawn.
    // Otherwise they would show twice and could be applied again.
    freehandDrawingView_->clear();
    freehandDrawingView_->setNeedsDisplay();
    annotationsAdded_ = true;
    // Goes up with each applied drawing, and also when the document is replaced or fails, so a
    // changed number means that the drawings may differ.
    ++drawingRevision_;
    updateAnnotationButtons();
}

// Discards only strokes not yet applied. Ink already added to the page stays, and so do
// annotationsAdded_ and the revision.
void PLQPDFViewerStepView::clearAnnotationsAction() {
    if (freehandDrawingView_ && freehandDrawingView_->freehandDrawingExists()) {
        freehandDrawingView_->clear();
        freehandDrawingView_->setNeedsDisplay();
    }
    updateAnnotationButtons();
}

// Undoes annotationAction, on the exit button or when the document fails. Strokes not applied by
// then are lost with the drawing view.
void PLQPDFViewerStepView::exitAnnotationsAction() {
    switchDisplayMode(pdf::DisplayMode::singlePageContinuous);
    if (freehandDrawingView_) {
        freehandDrawingView_->removeFromSuperview();
        freehandDrawingView_.reset();
    }
    isFreehandDrawingActive_ = false;
    const auto& bar = *pdfActionsView_;
    for (const auto& button :
         std::initializer_list<std::shared_ptr<ui::View>>{bar.thumbnailActionButton(), bar.annotationActionButton(),
                                                          bar.searchActionButton(), bar.shareActionButton()}) {
        button->setHidden(false);
    }
    for (const auto& button : std::initializer_list<std::shared_ptr<ui::View>>{
             bar.clearAnnotationsButton(), bar.applyAnnotationsButton(), bar.exitAnnotationsButton()}) {
        button->setHidden(true);
    }
    // Only the icons that the hide flags allow come back. With search hidden, for example, the
    // other three wrappers are shown and share the bar.
    std::vector<std::shared_ptr<ui::View>> shown;
    if (!hideThumbnailButton_) {
        shown.push_back(bar.thumbnailActionView());
    }
    if (!hideAnnotationButton_) {
        shown.push_back(bar.annotationActionView());
    }
    if (!hideSearchButton_) {
        shown.push_back(bar.searchActionView());
    }
    if (!hideShareButton_) {
        shown.push_back(bar.shareActionView());
    }
    setViewsHidden(shown, false);
    setViewsHidden({bar.clearButtonView(), bar.applyButtonView(), bar.exitButtonView()}, true);
    updateButtonAppearance();
}

void PLQPDFViewerStepView::freehandDrawingViewDidEditImage(PLQFreehandDrawingView& view) {
    (void)view;
    // The first stroke makes clear and apply available, so the buttons are checked after each
    // edit.
    updateAnnotationButtons();
}

// --- Share

void PLQPDFViewerStepView::shareAction() {
    if (!isShareActive_) {
        if (auto listener = delegate()) {
            listener->didSelectShareButton(pdfActionsView_->shareActionButton());
        }
    }
    isShareActive_ = !isShareActive_;
    updateButtonAppearance();
}

// Marks sharing as finished, so that the next press reaches the delegate again.
void PLQPDFViewerStepView::updateShareButton() {
    isShareActive_ = false;
    updateButtonAppearance();
}

} // namespace pollaris
