#pragma once

#include "Pollaris/Common/Views/PLQBorderedButton.h"
#include "Pollaris/Common/Views/PLQFreehandDrawingView.h"
#include "foundation/NotificationCenter.h"
#include "foundation/URL.h"
#include "pdf/Document.h"
#include "pdf/View.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/SearchBar.h"
#include "ui/StackView.h"
#include "ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pollaris {

// The base of custom step views.
class PLQActiveStepCustomView : public fnd::Subclass<PLQActiveStepCustomView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<PLQActiveStepCustomView>& builder) {
        builder.name("PLQActiveStepCustomView");
    }
    using Subclass::Subclass;
};

// The bar of a PDF page: thumbnails, annotate, search and share, and in annotation mode clear, apply and exit. Each
// control sits centred in a container of its own, and the containers share the bar's width equally.
class PLQPDFViewerActionsView : public fnd::Subclass<PLQPDFViewerActionsView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<PLQPDFViewerActionsView>& builder) {
        builder.name("PLQPDFViewerActionsView");
    }
    static std::shared_ptr<PLQPDFViewerActionsView> create();
    using Subclass::Subclass;

    static constexpr double iconSize = 25;

    const std::shared_ptr<ui::StackView>& stackView() const { return stackView_; }
    const std::shared_ptr<ui::Button>& thumbnailActionButton() const { return thumbnailActionButton_; }
    const std::shared_ptr<ui::View>& thumbnailActionView() const { return thumbnailActionView_; }
    const std::shared_ptr<ui::Button>& annotationActionButton() const { return annotationActionButton_; }
    const std::shared_ptr<ui::View>& annotationActionView() const { return annotationActionView_; }
    const std::shared_ptr<ui::Button>& searchActionButton() const { return searchActionButton_; }
    const std::shared_ptr<ui::View>& searchActionView() const { return searchActionView_; }
    const std::shared_ptr<ui::Button>& shareActionButton() const { return shareActionButton_; }
    const std::shared_ptr<ui::View>& shareActionView() const { return shareActionView_; }
    const std::shared_ptr<PLQBorderedButton>& clearAnnotationsButton() const { return clearAnnotationsButton_; }
    const std::shared_ptr<ui::View>& clearButtonView() const { return clearButtonView_; }
    const std::shared_ptr<PLQBorderedButton>& applyAnnotationsButton() const { return applyAnnotationsButton_; }
    const std::shared_ptr<ui::View>& applyButtonView() const { return applyButtonView_; }
    const std::shared_ptr<ui::Button>& exitAnnotationsButton() const { return exitAnnotationsButton_; }
    const std::shared_ptr<ui::View>& exitButtonView() const { return exitButtonView_; }

    // The four icon buttons, in bar order.
    std::vector<std::shared_ptr<ui::Button>> iconButtons() const;

private:
    void build();

    std::shared_ptr<ui::StackView> stackView_;
    std::shared_ptr<ui::Button> thumbnailActionButton_;
    std::shared_ptr<ui::View> thumbnailActionView_;
    std::shared_ptr<ui::Button> annotationActionButton_;
    std::shared_ptr<ui::View> annotationActionView_;
    std::shared_ptr<ui::Button> searchActionButton_;
    std::shared_ptr<ui::View> searchActionView_;
    std::shared_ptr<ui::Button> shareActionButton_;
    std::shared_ptr<ui::View> shareActionView_;
    std::shared_ptr<PLQBorderedButton> clearAnnotationsButton_;
    std::shared_ptr<ui::View> clearButtonView_;
    std::shared_ptr<PLQBorderedButton> applyAnnotationsButton_;
    std::shared_ptr<ui::View> applyButtonView_;
    std::shared_ptr<ui::Button> exitAnnotationsButton_;
    std::shared_ptr<ui::View> exitButtonView_;
};

class PLQPDFViewerStepViewDelegate {
public:
    virtual ~PLQPDFViewerStepViewDelegate() = default;
    // The share button, as the anchor of the share sheet.
    virtual void didSelectShareButton(const std::shared_ptr<ui::Button>& shareButton) = 0;
};

// A PDF from a file URL with a strip of thumbnails, a search bar and the action bar. In annotation mode a drawing
// overlay lies on the document; applying it adds an ink annotation to the current page and marks the page
// modified. Main thread only.
class PLQPDFViewerStepView : public fnd::Subclass<PLQPDFViewerStepView, PLQActiveStepCustomView>,
                             public ui::SearchBarDelegate,
                             public pdf::DocumentDelegate,
                             public PLQFreehandDrawingViewDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQPDFViewerStepView>& builder) { builder.name("PLQPDFViewerStepView"); }
    static std::shared_ptr<PLQPDFViewerStepView> create();
    using Subclass::Subclass;
    ~PLQPDFViewerStepView() override;

    // How far the keyboard's top lies above the underlap's bottom: the underlap is the keyboard's height less this.
    static constexpr double keyboardUnderlapAllowance = 200;
    static constexpr double hidingDuration = 0.5;

    const std::shared_ptr<ui::StackView>& parentStackView() const { return parentStackView_; }
    const std::shared_ptr<ui::SearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<PLQPDFViewerActionsView>& pdfActionsView() const { return pdfActionsView_; }
    const std::shared_ptr<ui::StackView>& pdfStackView() const { return pdfStackView_; }
    const std::shared_ptr<pdf::View>& pdfView() const { return pdfView_; }
    const std::shared_ptr<pdf::ThumbnailView>& pdfThumbnailView() const { return pdfThumbnailView_; }
    const std::shared_ptr<ui::View>& keyboardUnderlapView() const { return keyboardUnderlapView_; }
    // Says that the document cannot be shown: it did not open, or its worker failed later. Hidden otherwise.
    const std::shared_ptr<ui::Label>& loadErrorLabel() const { return loadErrorLabel_; }
    // There only in annotation mode.
    const std::shared_ptr<PLQFreehandDrawingView>& freehandDrawingView() const { return freehandDrawingView_; }

    bool isFreehandDrawingActive() const { return isFreehandDrawingActive_; }
    bool isShareActive() const { return isShareActive_; }
    bool annotationsAdded() const { return annotationsAdded_; }

    bool hideThumbnailButton() const { return hideThumbnailButton_; }
    void setHideThumbnailButton(bool hide);
    bool hideAnnotationButton() const { return hideAnnotationButton_; }
    void setHideAnnotationButton(bool hide);
    bool hideSearchButton() const { return hideSearchButton_; }
    void setHideSearchButton(bool hide);
    bool hideShareButton() const { return hideShareButton_; }
    void setHideShareButton(bool hide);

    const std::optional<fnd::URL>& pdfURL() const { return pdfURL_; }
    // The URL already shown changes nothing, so applied drawings survive a return to the screen.
    void setPdfURL(std::optional<fnd::URL> url);

    std::shared_ptr<PLQPDFViewerStepViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PLQPDFViewerStepViewDelegate>& delegate) { delegate_ = delegate; }

    bool pdfModified() const { return annotationsAdded_; }
    // Counts up with every applied drawing and every change of document, so a saved copy can tell it is behind.
    std::uint64_t drawingRevision() const { return drawingRevision_; }
    // With the applied annotations.
    std::shared_ptr<pdf::Document> getDocument() const { return pdfView_->document(); }
    // The share sheet closed.
    void updateShareButton();

    // --- The actions' targets
    void thumbnailAction();
    void annotationAction();
    void searchAction();
    void shareAction();
    void clearAnnotationsAction();
    void applyAnnotationsAction();
    void exitAnnotationsAction();

    // --- Delegate calls
    void searchBarTextDidBeginEditing(ui::SearchBar& searchBar) override;
    void searchBarTextDidEndEditing(ui::SearchBar& searchBar) override;
    void searchBarTextDidChange(ui::SearchBar& searchBar, const std::string& text) override;
    void searchBarSearchButtonClicked(ui::SearchBar& searchBar) override;
    void documentDidUnlock(pdf::Document& document) override;
    // The document goes, its actions are disabled and the load error shows; drawings applied to it go with it.
    void documentDidFail(pdf::Document& document) override;
    void didMatchString(pdf::Document& document, const pdf::Selection& selection) override;
    void freehandDrawingViewDidEditImage(PLQFreehandDrawingView& view) override;

private:
    void build();
    void updateButtonAppearance();
    void updateAnnotationButtons();
    void setIconButtonsEnabled(bool enabled);
    void showLoadError(bool shown);
    void setViewsHidden(const std::vector<std::shared_ptr<ui::View>>& views, bool hidden);
    void switchDisplayMode(pdf::DisplayMode mode);
    void dismissSearchKeyboard();
    void find(const std::string& text);
    void keyboardWillShow(const fnd::Notification& notification);

    std::shared_ptr<ui::StackView> parentStackView_;
    std::shared_ptr<ui::SearchBar> searchBar_;
    std::shared_ptr<PLQPDFViewerActionsView> pdfActionsView_;
    std::shared_ptr<ui::StackView> pdfStackView_;
    std::shared_ptr<pdf::View> pdfView_;
    std::shared_ptr<pdf::ThumbnailView> pdfThumbnailView_;
    std::shared_ptr<ui::View> keyboardUnderlapView_;
    std::shared_ptr<ui::Label> loadErrorLabel_;
    ui::LayoutConstraintPtr keyboardUnderlapHeight_;
    std::shared_ptr<PLQFreehandDrawingView> freehandDrawingView_;

    bool isFreehandDrawingActive_ = false;
    bool isShareActive_ = false;
    bool annotationsAdded_ = false;
    bool hideThumbnailButton_ = false;
    bool hideAnnotationButton_ = false;
    bool hideSearchButton_ = false;
    bool hideShareButton_ = false;
    bool observesKeyboard_ = false;
    std::uint64_t drawingRevision_ = 0;
    std::optional<fnd::URL> pdfURL_;
    std::weak_ptr<PLQPDFViewerStepViewDelegate> delegate_;
};

} // namespace pollaris
