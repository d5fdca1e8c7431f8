#pragma once

#include "ui/ListContentView.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {

class CollectionView;

// A view a collection view reuses by identifier (cells, and supplementary views such as section headers). Its
// height in a list comes from its constraints.
class CollectionReusableView : public fnd::Subclass<CollectionReusableView, View> {
public:
    static void describe(fnd::ClassBuilder<CollectionReusableView>& builder) { builder.name("CollectionReusableView"); }
    CollectionReusableView() = default;

    // The identifier it was registered under; set when the collection view makes it.
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    virtual void prepareForReuse() {}
    virtual double fittingHeight(double width);

private:
    friend class CollectionView;
    std::string reuseIdentifier_;
};

// A cell: a content view, and the selected and highlighted states.
class CollectionViewCell : public fnd::Subclass<CollectionViewCell, CollectionReusableView> {
public:
    static void describe(fnd::ClassBuilder<CollectionViewCell>& builder) { builder.name("CollectionViewCell"); }
    CollectionViewCell();

    // Installed once construction is over.
    const std::shared_ptr<View>& contentView();
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);

    void prepareForReuse() override;
    double fittingHeight(double width) override;
    void layoutSubviews() override;

private:
    std::shared_ptr<View> contentView_;
    bool selected_ = false;
    bool highlighted_ = false;
};

// A row of a list: shows a content configuration (image and texts) in its content view.
class CollectionViewListCell : public fnd::Subclass<CollectionViewListCell, CollectionViewCell> {
public:
    static void describe(fnd::ClassBuilder<CollectionViewListCell>& builder) { builder.name("CollectionViewListCell"); }
    CollectionViewListCell() = default;

    // A configuration in the cell's standard look, with no content.
    ListContentConfiguration defaultContentConfiguration() const { return ListContentConfiguration::cell(); }
    const std::optional<ListContentConfiguration>& contentConfiguration() const { return configuration_; }
    void setContentConfiguration(std::optional<ListContentConfiguration> configuration);
    // The view showing the configuration; none before one is set.
    const std::shared_ptr<ListContentView>& listContentView() const { return listContentView_; }

    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    std::optional<ListContentConfiguration> configuration_;
    std::shared_ptr<ListContentView> listContentView_;
};

} // namespace ui
